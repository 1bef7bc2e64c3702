// keymentor-bench: Keymentor on a private Xvfb screen beside a bare Qt
// window: the time from start to the first mapped window, the resident
// memory once it shows (before any tutorial page), and the CPU the panel
// uses while it tours, averaged over 20 s (first run). Median of three runs.
//   cmake --build build --target bench && build/bin/keymentor-bench
#include "tests/support/Processes.h"
#include "tests/support/ProgramHarness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace pellumo::programs;
using Clock = std::chrono::steady_clock;

namespace {

// User and system time of the process so far, in clock ticks.
long CpuTicks(int pid) {
    const auto stat = pellumo::testing::StatOf(pid);
    return stat ? stat->CpuTicks : 0;
}

struct Run {
    double startMs = -1;
    long rssKiB = -1;
    double cpuPercent = -1;
};

Run Measure(const std::string& exe, const std::string& title, bool tour) {
    Run run;
    const auto start = Clock::now();
    Program program(exe);
    int x, y, w, h;
    if (!WaitUntil([&] { return XWindowGeometry(title, &x, &y, &w, &h); }, std::chrono::seconds(30))) return run;
    run.startMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    run.rssKiB = ProcStatusKiB(program.Pid(), "VmRSS:");
    if (tour) {
        // Slide-in, bounce and the pause before the first key: about 4 s.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const long before = CpuTicks(program.Pid());
        std::this_thread::sleep_for(std::chrono::seconds(20));
        const long used = CpuTicks(program.Pid()) - before;
        run.cpuPercent = 100.0 * static_cast<double>(used) / static_cast<double>(sysconf(_SC_CLK_TCK)) / 20.0;
    }
    program.Kill();
    return run;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Report(const char* name, const std::vector<Run>& runs) {
    std::vector<double> start, rss;
    double cpu = -1;
    for (const Run& r : runs) {
        start.push_back(r.startMs);
        rss.push_back(static_cast<double>(r.rssKiB) / 1024.0);
        cpu = std::max(cpu, r.cpuPercent);
    }
    std::printf("%-16s start %7.1f ms   resident %6.1f MiB", name, Median(start), Median(rss));
    if (cpu >= 0) std::printf("   touring CPU %5.2f %% of a core (goal below 2)", cpu);
    std::printf("\n");
}

}  // namespace

int main() {
    XvfbScreen screen;
    if (!screen.Ready()) {
        std::fprintf(stderr, "keymentor-bench: Xvfb did not start\n");
        return 1;
    }
    PrivateWorld world;
    setenv("PELLUMO_MIXER", "session", 1);
    setenv("PELLUMO_SPEECH", ("log:" + world.Folder() + "/speech.log").c_str(), 1);
    setenv("PELLUMO_SPEECH_VOICES", "Alpha,Beta", 1);
    std::vector<Run> bare, panel;
    for (int i = 0; i < 3; ++i) {
        bare.push_back(Measure(BARE_QT_WINDOW, "Bare Qt Window", false));
        panel.push_back(Measure(KEYMENTOR_PROGRAM, "Norvik Keymentor", i == 0));
    }
    Report("bare Qt window", bare);
    Report("keymentor", panel);
    return 0;
}
