// keymentor-hostile-bench: Keymentor on a private Xvfb screen with damaged
// data beside it: a key text file of one line of a gigabyte, and tutorial
// pages that nest tables through self-closed tags, show a pipe, /dev/zero or
// a file of /proc as a picture, name one picture of 2048 x 2048 pixels under
// 300 names, or name it 2,000 times under one. Prints how long the panel
// takes to answer a message after each, its peak resident memory, and the
// message boxes. Goals: every answer within 2 s, peak memory below 128 MB
// (the panel's own 45 MB, and the 64 MB a page's pictures may take).
//   cmake --build build --target bench && build/bin/keymentor-hostile-bench
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace pellumo::programs;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Sends a message and waits for its answer: false when none came.
bool Send(const std::vector<std::string>& args) { return SendToWindow(PELLUMO_SEND, "TfrmTunerPanel", args) == 0; }

// The time until the panel has handled Args and then answers a message of
// no meaning (what the first left to do meanwhile included), or -1.
double AnswerMs(const std::vector<std::string>& Args = {"WM_NULL"}) {
    const auto start = Clock::now();
    if (!Send(Args) || !Send({"WM_NULL"})) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A copy of the program's folder with the damaged files in it.
std::string PrepareProgram(const std::string& folder) {
    const fs::path source = fs::path(KEYMENTOR_PROGRAM).parent_path();
    const fs::path program = fs::path(folder) / "program";
    fs::create_directories(program);
    fs::copy_file(KEYMENTOR_PROGRAM, program / "keymentor");
    fs::copy_file(source / "actor.aal", program / "actor.aal");
    fs::copy(source / "tutorial", program / "tutorial", fs::copy_options::recursive);
    {
        std::ofstream huge(program / "Tessivar.log", std::ios::binary);
        const std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 1024; ++i) huge << chunk;
    }
    const fs::path pages = program / "tutorial" / "Tessivar";
    ::mkfifo((pages / "fifo.png").c_str(), 0600);
    std::string nested = "<html><body>";
    for (int i = 0; i < 22; ++i) nested += "<table/><tr/><td/>";
    std::ofstream(pages / "1.htm") << nested << "</body></html>";
    std::ofstream(pages / "2.htm") << "<html><body><p>pipe</p><img src=\"fifo.png\"></body></html>";
    std::ofstream(pages / "3.htm") << "<html><body><p>zero</p><img src=\"/dev/zero\"></body></html>";
    std::ofstream(pages / "4.htm") << "<html><body><p>proc</p><img src=\"/proc/self/pagemap\"></body></html>";
    // 16 MB decoded from a file of a few kilobytes.
    QImage large(2048, 2048, QImage::Format_RGB32);
    large.fill(Qt::darkBlue);
    for (int i = 0; i < 2048; i += 7) large.setPixel(i, i, qRgb(255, 255, 0));
    large.save(QString::fromStdString((pages / "large.png").string()));
    std::string names = "<html><body><p>300 names</p>", repeated = "<html><body><p>2000 times</p>";
    for (int i = 0; i < 300; ++i) names += "<img src=\"large.png?" + std::to_string(i) + "\">";
    for (int i = 0; i < 2000; ++i) repeated += "<img src=\"large.png\">";
    std::ofstream(pages / "5.htm") << names << "</body></html>";
    std::ofstream(pages / "9.htm") << repeated << "</body></html>";
    return (program / "keymentor").string();
}

}  // namespace

int main() {
    XvfbScreen screen;
    if (!screen.Ready()) {
        std::fprintf(stderr, "keymentor-hostile-bench: Xvfb did not start\n");
        return 1;
    }
    PrivateWorld world;
    setenv("PELLUMO_MIXER", "session", 1);
    setenv("PELLUMO_SPEECH", ("log:" + world.Folder() + "/speech.log").c_str(), 1);
    const std::string exe = PrepareProgram(world.Folder());
    Program panel(exe);
    if (!WaitUntil([] {
            pellumo::session::WindowInfo info;
            return FindSessionWindow("TfrmTunerPanel", &info);
        }, std::chrono::seconds(30))) {
        std::fprintf(stderr, "keymentor-hostile-bench: the panel did not come up\n");
        return 1;
    }
    std::printf("%-44s answered in %8.1f ms\n", "start with a key text of one 1 GB line", AnswerMs());
    Send({"WM_REMOTEKEY", "1", "3"});  // a first key: the keys after it are shown
    Send({"WM_HELPMODE", "1", "1"});
    const struct {
        const char* code;
        const char* page;
    } keys[] = {{"18", "427-byte page of self-closed table tags"}, {"1", "picture that is a pipe"},
                {"21", "picture /dev/zero"}, {"23", "picture /proc/self/pagemap"},
                {"27", "one 2048x2048 picture under 300 names"}, {"28", "one picture 2,000 times under one name"}};
    double worst = 0;
    for (const auto& k : keys) {
        const double ms = AnswerMs({"WM_REMOTEKEY", "1", k.code});
        worst = ms < 0 || worst < 0 ? -1 : std::max(worst, ms);
        std::printf("%-44s answered in %8.1f ms\n", k.page, ms);
    }
    const long peak = ProcStatusKiB(panel.Pid(), "VmHWM:");
    Send({"WM_HELPMODE", "1", "0"});
    std::printf("slowest answer %.1f ms (goal below 2000), peak resident %.1f MiB (goal below 128)\n", worst,
                static_cast<double>(peak) / 1024.0);
    std::printf("message boxes:\n%s", world.ReadMessageBoxLog().c_str());
    Send({"WM_CLOSE"});
    panel.WaitForExit(std::chrono::seconds(20));
    return 0;
}
