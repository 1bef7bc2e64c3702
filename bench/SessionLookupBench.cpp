// A window list (what FindWindow, a broadcast and pellumo-send --list ask)
// with one live process beside 0, 1 and 20 stalled ones: sockets that take
// connections and never answer, as a stopped program's does. The processes
// are asked side by side, so the stalled ones cost one deadline (a second)
// in all, not one each.
//   cmake --build build --target bench && build/bin/pellumo-session-bench
#include "session/Session.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace session = pellumo::session;

namespace {

std::string Folder;

// A stopped program's slot: held, with a socket nobody accepts on.
class StalledPeer {
public:
    StalledPeer() {
        for (uint32_t slot = 4095; slot > 0 && FLock < 0; --slot) {
            const std::string lock = Folder + "/slot-" + std::to_string(slot) + ".lock";
            FPath = Folder + "/slot-" + std::to_string(slot) + ".sock";
            const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::access(FPath.c_str(), F_OK) != 0) FLock = fd;
            else if (fd >= 0) ::close(fd);
        }
        FListen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", FPath.c_str());
        if (::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(FListen, 4096) != 0)
            std::perror("stalled peer");
    }
    ~StalledPeer() {
        ::close(FListen);
        ::unlink(FPath.c_str());
        ::close(FLock);
    }

private:
    int FLock = -1, FListen = -1;
    std::string FPath;
};

// A live program with one window, in a process of its own.
pid_t StartLivePeer() {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const uint32_t hwnd = (session::processSlot() << session::kSlotShift) | 1;
        session::LocalHost host;
        host.listTopLevel = [hwnd] {
            session::WindowInfo w;
            w.hwnd = hwnd;
            w.className = "TMainForm";
            return std::vector<session::WindowInfo>{w};
        };
        session::serve(host);
        (void)!::write(ready[1], "r", 1);
        for (;;) ::pause();
    }
    char c = 0;
    ::close(ready[1]);
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    return pid;
}

void BM_ListWithStalledPeers(benchmark::State& state) {
    std::vector<std::unique_ptr<StalledPeer>> stalled;
    for (int64_t i = 0; i < state.range(0); ++i) stalled.push_back(std::make_unique<StalledPeer>());
    for (auto _ : state) {
        const auto windows = session::listWindows();
        if (windows.size() != 1) state.SkipWithError("the live window is not listed");
        benchmark::DoNotOptimize(windows);
    }
}
BENCHMARK(BM_ListWithStalledPeers)->Arg(0)->Arg(1)->Arg(20)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/pellumo-session-bench-XXXXXX";
    Folder = ::mkdtemp(pattern);
    ::setenv("PELLUMO_DESKTOP", Folder.c_str(), 1);
    const pid_t live = StartLivePeer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);
    std::filesystem::remove_all(Folder);
    return 0;
}
