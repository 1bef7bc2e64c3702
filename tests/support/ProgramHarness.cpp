/*
 * Starts and watches real processes for whole-program tests. Spawn and RunCommand start commands
 * found on PATH, and RunCommand collects standard output through a pipe before reaping the child.
 * XvfbScreen starts a private X server and publishes its display in DISPLAY, while Program owns
 * one spawned program, reaps it through WaitForExit and kills it when destroyed. The xdotool and
 * xprop helpers parse those tools' printed text. ProgramSuite's helpers set environment variables
 * that a child takes at spawn time, so they must run before the Program they should affect is
 * made.
 */
#include "tests/support/ProgramHarness.h"

#include "tests/support/Processes.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pellumo::programs {
namespace {

// outFd, when given, becomes the child's stdout; errorFile, when given, is opened truncated as its
// stderr. The result is the pid, or -1 when the spawn fails.
int Spawn(const std::vector<std::string>& argv, int outFd = -1, const std::string& errorFile = "") {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // environ is read now, so every setenv made earlier by the test reaches the child.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace

XvfbScreen::XvfbScreen(const std::string& geometry) {
    // Xvfb picks a free display itself and writes its number to the pipe once
    // it accepts clients, so tests running side by side never race for one.
    // Both ends close on exec; only the copy made at descriptor 3 reaches
    // Xvfb (a copy onto itself is made inheritable by posix_spawn).
    int ready[2];
    // Without the pipe FPid stays -1 and Ready() is false.
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    std::vector<std::string> argv{"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", geometry, "-nolisten", "tcp"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    std::string number;
    if (rc == 0) {
        FPid = pid;
        ::fcntl(ready[0], F_SETFL, O_NONBLOCK);
        WaitUntil([&] {
            char c;
            ssize_t n;
            while ((n = ::read(ready[0], &c, 1)) == 1) number += c;
            // A read of 0 means Xvfb closed its end before completing the line.
            return n == 0 || number.find('\n') != std::string::npos;
        });
    }
    ::close(ready[0]);
    // No complete line means a failed spawn, an early exit or the deadline passed; a started
    // server is stopped and reaped, and Ready() stays false.
    if (number.find('\n') == std::string::npos) {
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            ::waitpid(FPid, nullptr, 0);
        }
        FPid = -1;
        return;
    }
    // For instance "99\n" gives ":99".
    FDisplay = ":" + number.substr(0, number.find('\n'));
    ::setenv("DISPLAY", FDisplay.c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
}

// waitpid after SIGTERM reaps the server, so no zombie remains.
XvfbScreen::~XvfbScreen() {
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
    }
}

PrivateWorld::PrivateWorld() : TestWorld("program-test") {
    MakeDesktop();
    ::setenv("PELLUMO_CARD", "none", 1);
}

// A log that cannot be opened reads as an empty string.
std::string PrivateWorld::ReadMessageBoxLog() const {
    std::ifstream in(MessageBoxLog());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Program::Program(const std::string& path, const std::vector<std::string>& args, const std::string& errorFile) {
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    // A failed spawn leaves FPid at -1, so Running is false and WaitForExit returns -2.
    FPid = Spawn(argv, -1, errorFile);
}

Program::~Program() {
    if (Running()) Kill();
}

// The zero deadline lets WaitForExit poll without waiting for the exit; the FPid check keeps the
// -2 of a failed spawn from reading as running.
bool Program::Running() { return WaitForExit(0ms) == -1 && FPid > 0; }

int Program::WaitForExit(std::chrono::milliseconds deadline) {
    if (FPid <= 0) return -2;
    const bool ended = WaitUntil([&] {
        int status = 0;
        // FEnded keeps a reaped pid from being waited for again, and FStatus keeps its exit code
        // for later calls.
        if (!FEnded && ::waitpid(FPid, &status, WNOHANG) == FPid) {
            FEnded = true;
            // A death by signal is stored as -2, which cannot collide with a real exit code (0 to
            // 255).
            FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        }
        return FEnded;
    }, deadline, 20ms);
    return ended ? FStatus : -1;
}

void Program::Kill() {
    if (FPid > 0 && !FEnded) {
        ::kill(FPid, SIGKILL);
        // SIGKILL cannot be caught; the wait reaps the child and records its -2.
        WaitForExit(30s);
    }
}

bool FindSessionWindow(const std::string& className, session::WindowInfo* info) {
    // The first window in listWindows order whose class matches exactly.
    for (const auto& w : session::listWindows()) {
        if (w.className == className) {
            if (info) *info = w;
            return true;
        }
    }
    return false;
}

int RunCommand(const std::vector<std::string>& argv, std::string* out) {
    int fds[2] = {-1, -1};
    // Without out, no pipe is made and the child writes to this process's stdout.
    if (out && ::pipe(fds) != 0) return -1;
    const int pid = Spawn(argv, out ? fds[1] : -1);
    if (out) {
        ::close(fds[1]);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) out->append(buffer, static_cast<size_t>(n));
        ::close(fds[0]);
    }
    // A failed spawn still passes the read loop above, which ends at once with the write end
    // closed.
    if (pid <= 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ClickAt(int x, int y) {
    // Two separate runs; their exit codes are not checked.
    RunCommand({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    RunCommand({"xdotool", "click", "1"});
}

bool XWindowGeometry(const std::string& title, int* x, int* y, int* w, int* h, std::string* xid) {
    std::string ids;
    // The anchors make the pattern match the whole name, so "Radio" misses "Radio Settings". The
    // first id printed is used.
    if (RunCommand({"xdotool", "search", "--name", "^" + title + "$"}, &ids) != 0 || ids.empty()) return false;
    const std::string id = ids.substr(0, ids.find('\n'));
    std::string geometry;
    RunCommand({"xdotool", "getwindowgeometry", "--shell", id}, &geometry);
    auto value = [&](const std::string& key) {
        const size_t at = geometry.find(key + "=");
        // "WIDTH=640" gives 640, and a key that is missing gives -1.
        return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + key.size() + 1);
    };
    *x = value("X");
    *y = value("Y");
    *w = value("WIDTH");
    *h = value("HEIGHT");
    if (xid) *xid = id;
    return true;
}

std::string XWindowClass(const std::string& xid) {
    std::string out;
    RunCommand({"xprop", "-id", xid, "WM_CLASS"}, &out);
    // The value is kept as printed after " = ", quotes and comma included.
    const size_t at = out.find(" = ");
    if (at == std::string::npos) return "";
    out = out.substr(at + 3);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

long ProcStatusKiB(int pid, const std::string& field) {
    const auto value = pellumo::testing::StatusField(pid, field);
    // atol skips the leading blanks and stops at " kB", so "\t  1234 kB" gives 1234.
    return value ? std::atol(value->c_str()) : -1;
}

bool SignalPending(int pid, int sig) {
    const auto pending = pellumo::testing::StatusField(pid, "ShdPnd:");
    // ShdPnd is a hex mask with bit sig-1 set for signal sig; SIGTERM (15) is bit 14, 0x4000.
    return pending && (std::stoull(*pending, nullptr, 16) >> (sig - 1)) & 1;
}

int SendToWindow(const std::string& sendTool, const std::string& className,
                 const std::vector<std::string>& message, std::string* printed) {
    std::vector<std::string> argv{sendTool, "--class", className};
    argv.insert(argv.end(), message.begin(), message.end());
    std::string out;
    const int status = RunCommand(argv, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (printed) *printed = out;
    return status;
}

std::string ProgramSuite::MakeTestFolder() {
    const std::string folder = TestFolder();
    // mkdir -p makes the test folder and Music together and succeeds when they exist.
    RunCommand({"mkdir", "-p", folder + "/Music"});
    setenv("PELLUMO_MESSAGEBOX_LOG", (folder + "/boxes.log").c_str(), 1);
    setenv("PELLUMO_MIXER", "session", 1);
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    return folder;
}

void ProgramSuite::UseRadioFiles(const std::string& folder, const std::string& cardText) {
    // The temporary stream writes and closes the file before PELLUMO_CARD names it.
    std::ofstream(folder + "/card.txt") << cardText;
    setenv("PELLUMO_CARD", (folder + "/card.txt").c_str(), 1);
    setenv("PELLUMO_REGISTRY", (folder + "/registry.reg").c_str(), 1);
    setenv("PELLUMO_TRAY", "yes", 1);
}

}  // namespace pellumo::programs
