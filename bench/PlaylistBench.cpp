// pellumo-bench-playlist: opening the radio's playlist page as the program
// opens it (the settings dialog made on its "PlayList" page, shown and
// painted) on record folders of 1,000, 5,000 and 20,000 recordings, each with
// a hide list of as many names, beside the empty folder; also 5,000
// recordings without a hide list and with one whose "Total" was damaged to
// 0x7fffffff.
//
// Each round is a new process that shows a window (the radio's, up before
// any dialog) and then opens the page six times: the first opening carries
// what a program loads only once (fonts, the style, the locale), the other
// five are later openings. The CPU time of the process (all its threads) and
// the wall time of each opening are taken; the figures are medians over the
// rounds, and the rounds of all folders take turns, so that the load of a
// shared machine falls on each alike. The empty folder's medians of the same
// run give the ratio of each folder to the empty page and its cost per
// recording. The floor is what reading the folder costs at all: every entry
// and its time.
//
// The goal: 20,000 recordings with 20,000 hidden names open in at most 3x the
// CPU time of the empty page, first and later openings.
//   cmake --build build --target pellumo-bench-playlist && build/bin/pellumo-bench-playlist [ROUNDS]
#include "fm/engine/MainInfo.h"
#include "fm/window/Setup.h"
#include "vcl/Forms.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int Openings = 6;  // the first and five later ones

struct Folder {
    int files;
    int hidden;
    unsigned total;  // "Total" of the hide list
    const char* note;
};

const Folder Folders[] = {
    {0, 0, 0, ""},
    {1000, 1000, 1000, ""},
    {5000, 5000, 5000, ""},
    {20000, 20000, 20000, ""},
    {5000, 0, 0, "no hide list"},
    {5000, 5000, 0x7fffffff, "Total damaged"},
};

std::string World() {
    const char* world = std::getenv("PELLUMO_TEST_WORLD");
    return world ? world : "/tmp";
}

std::string RecordFolder(const Folder& f) { return World() + "/records-" + std::to_string(f.files) + "/"; }
std::string RegistryFile(const Folder& f) {
    return World() + "/registry-" + std::to_string(f.files) + "-" + std::to_string(f.hidden) + "-" + std::to_string(f.total) + ".reg";
}

// The recordings; the radio's settings, and a hide list of names of
// recordings that are gone, so that every file is listed.
void Make(const Folder& f) {
    const std::string folder = RecordFolder(f);
    if (!fs::exists(folder)) {
        fs::create_directories(folder);
        for (int i = 0; i < f.files; ++i) std::ofstream(folder + "2004_03_05@14_07_09_" + std::to_string(i) + ".wav");
    }
    std::ofstream reg(RegistryFile(f));
    reg << "Windows Registry Editor Version 5.00\n\n"
        << "[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\n"
        << "\"AudioPath\"=\"" << folder << "\"\n";
    for (int i = 0; i < 10; ++i) reg << "\"M" << i << "\"=dword:05b8d800\n";
    reg << "\"LastChannel\"=dword:05b8d800\n\n";
    if (f.hidden == 0) return;
    char dword[16];
    std::snprintf(dword, sizeof dword, "dword:%08x", f.total);
    reg << "[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio\\DelFile]\n"
        << "\"Total\"=" << dword << "\n";
    for (int i = 1; i <= f.hidden; ++i) reg << "\"" << i << "\"=\"gone_" << i << ".wav\"\n";
}

double CpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double WallMs() { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Until the queue stays empty: the page shown and painted.
void Settle() {
    for (int i = 0; i < 5; ++i) vcl::Application->ProcessMessages();
}

// ---- one round: a process of its own -------------------------------------------------

// Reading the folder and each file's time, nothing else.
int ListFolder(const std::string& dir) {
    int listed = 0;
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return 0;
    while (const dirent* found = ::readdir(folder)) {
        struct stat info {};
        if (found->d_name[0] != '.' && ::fstatat(::dirfd(folder), found->d_name, &info, 0) == 0) ++listed;
    }
    ::closedir(folder);
    return listed;
}

// Prints one line per opening: CPU ms, wall ms, rows; then the floor's CPU ms.
int Round(const std::string& folder) {
    vcl::Application = new vcl::TApplication(nullptr);
    vcl::Application->Initialize();
    auto* owner = new vcl::TComponent(nullptr);
    TheMainInfo = new TMainInfo(owner);
    // The radio has read its registry file at its start, long before a
    // dialog opens; and its window is up.
    TheMainInfo->LoadSettings();
    auto* main = new vcl::TForm(owner);
    main->SetBounds(0, 0, 300, 200);
    main->Show();
    Settle();
    for (int i = 0; i < Openings; ++i) {
        const double cpu = CpuMs();
        const double wall = WallMs();
        TSetupDlg* dlg = vcl::Create<TSetupDlg>(owner);
        dlg->PageControl->SetTabIndex(1);
        dlg->Show();
        Settle();
        const double cpuTaken = CpuMs() - cpu;
        const double wallTaken = WallMs() - wall;
        std::printf("%.3f %.3f %d\n", cpuTaken, wallTaken, dlg->PlayListView->Items()->Count());
        vcl::TObject::Free(dlg);
        Settle();
    }
    double floor = 1e9;
    for (int i = 0; i < 3; ++i) {
        const double cpu = CpuMs();
        ListFolder(folder);
        floor = std::min(floor, CpuMs() - cpu);
    }
    std::printf("%.3f\n", floor);
    std::fflush(stdout);
    std::_Exit(0);
}

// ---- the run: rounds of every folder in turn ------------------------------------------

struct Figures {
    std::vector<double> firstCpu, laterCpu, firstWall, laterWall, floor;
    int rows = -1;
};

// Runs one round in a new process for the folder and takes its figures in.
bool RunRound(const char* self, const Folder& f, Figures& into) {
    int out[2];
    if (::pipe(out) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        // Qt's notes on the offscreen display are no figures.
        const int log = ::open((World() + "/round.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (log >= 0) ::dup2(log, 2);
        ::setenv("PELLUMO_REGISTRY", RegistryFile(f).c_str(), 1);
        ::execl(self, self, "--round", RecordFolder(f).c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::istringstream lines(text);
    for (int i = 0; i < Openings; ++i) {
        double cpu = 0, wall = 0;
        int rows = 0;
        if (!(lines >> cpu >> wall >> rows)) return false;
        (i == 0 ? into.firstCpu : into.laterCpu).push_back(cpu);
        (i == 0 ? into.firstWall : into.laterWall).push_back(wall);
        into.rows = rows;
    }
    double floor = 0;
    if (!(lines >> floor)) return false;
    into.floor.push_back(floor);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Load() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("PELLUMO_MIXER", "none", 1);
    if (argc == 3 && std::string(argv[1]) == "--round") return Round(argv[2]);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    fs::create_directories(World() + "/desktop");
    fs::permissions(World() + "/desktop", fs::perms::owner_all, fs::perm_options::replace);
    for (const Folder& f : Folders) Make(f);

    std::printf("pellumo-bench-playlist: %d rounds of %d openings each, %u cores, load %s\n", rounds, Openings,
                std::max(1u, static_cast<unsigned>(::sysconf(_SC_NPROCESSORS_ONLN))), Load().c_str());
    const std::string self = fs::read_symlink("/proc/self/exe");
    std::vector<Figures> figures(std::size(Folders));
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < std::size(Folders); ++i) {
            if (!RunRound(self.c_str(), Folders[i], figures[i])) {
                std::ifstream log(World() + "/round.log");
                std::fprintf(stderr, "a round of %d recordings failed:\n%s", Folders[i].files,
                             std::string(std::istreambuf_iterator<char>(log), {}).c_str());
                return 1;
            }
            // Figures of a page that listed other recordings than these
            // would measure nothing.
            if (figures[i].rows != Folders[i].files) {
                std::fprintf(stderr, "the page listed %d of %d recordings: the round read other settings\n",
                             figures[i].rows, Folders[i].files);
                return 1;
            }
        }
    }
    const Figures& empty = figures[0];
    const double emptyFirst = Median(empty.firstCpu);
    const double emptyLater = Median(empty.laterCpu);
    std::printf("\nmedians; CPU ms of the process, its ratio to the empty page and the cost per recording beyond it\n");
    std::printf("%-34s %5s | %8s %6s %7s | %8s %6s %7s | %9s %9s | %8s\n", "folder", "rows", "first", "x", "us/rec", "later", "x",
                "us/rec", "wall 1st", "wall lat", "floor");
    for (size_t i = 0; i < std::size(Folders); ++i) {
        const Folder& f = Folders[i];
        const Figures& g = figures[i];
        const double first = Median(g.firstCpu);
        const double later = Median(g.laterCpu);
        char name[64];
        std::snprintf(name, sizeof name, "%d + %d hidden%s%s", f.files, f.hidden, *f.note ? ", " : "", f.note);
        auto perRecording = [&](double ms, double base) { return f.files ? (ms - base) / f.files * 1e3 : 0.0; };
        std::printf("%-34s %5d | %8.1f %6.2f %7.2f | %8.1f %6.2f %7.2f | %9.1f %9.1f | %8.1f\n", name, g.rows, first,
                    first / emptyFirst, perRecording(first, emptyFirst), later, later / emptyLater, perRecording(later, emptyLater),
                    Median(g.firstWall), Median(g.laterWall), Median(g.floor));
    }
    const Figures& largest = figures[3];
    const double floor = Median(largest.floor);
    std::printf("\n20,000 + 20,000 hidden against the empty page: first %.2fx, later %.2fx (goal: at most 3x);\n"
                "without the floor (what reading the folder costs at all): first %.2fx, later %.2fx; load %s\n",
                Median(largest.firstCpu) / emptyFirst, Median(largest.laterCpu) / emptyLater,
                (Median(largest.firstCpu) - floor) / emptyFirst, (Median(largest.laterCpu) - floor) / emptyLater, Load().c_str());
    return 0;
}
