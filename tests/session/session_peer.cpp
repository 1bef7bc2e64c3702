// A process of the session for the tests: reports the folder, registers
// messages, says whether a named mutex is held, or serves two fake windows
// and logs every call it receives. A serving peer registers the message
// PeerMessage and holds the mutex PeerMutex, as a program does.
//   session_peer folder
//   session_peer atoms NAME...
//   session_peer mutex NAME
//   session_peer serve CLASS TEXT LOGFILE
#include "session/Session.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace session = pellumo::session;

namespace {

// The message that makes the fake window hang, for the time-out test, the
// one it says it did not take in its time (as a busy program does), and the
// one it refuses as a program that is ending does, and the post it refuses
// as a window whose queue is full does.
constexpr uint32_t kHangMessage = 0x7FFF;
constexpr uint32_t kBusyMessage = 0x7FFE;
constexpr uint32_t kEndingMessage = 0x7FFD;
constexpr uint32_t kFullMessage = 0x7FFC;

FILE* logFile = nullptr;
std::atomic<bool> firstVisible{true};

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(logFile, format, args);
    va_end(args);
    std::fputc('\n', logFile);
    std::fflush(logFile);
}

// Bytes as the log shows them: printable ASCII as it is, the rest as \\xNN.
std::string escaped(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F && c != '\\' ? "%c" : "\\x%02x", c);
        out += hex;
    }
    return out;
}

int serveFake(const std::string& className, const std::string& text, const char* logPath) {
    logFile = std::fopen(logPath, "a");
    if (!logFile) return 4;
    const uint32_t slot = session::processSlot();
    const uint32_t first = (slot << session::kSlotShift) | 1;
    const uint32_t second = (slot << session::kSlotShift) | 2;
    auto known = [=](uint32_t hwnd) { return hwnd == first || hwnd == second; };

    session::LocalHost host;
    host.listTopLevel = [=] {
        std::vector<session::WindowInfo> windows(2);
        windows[0].hwnd = first;
        windows[0].className = className;
        windows[0].text = text;
        windows[0].visible = firstVisible;
        windows[1].hwnd = second;
        windows[1].className = "PeerHidden";
        return windows;
    };
    // A marshalled send logs its bytes and gets the window's text back.
    host.send = [=](const session::RemoteMessage& m, std::string& reply) -> intptr_t {
        if (!known(m.hwnd)) throw std::runtime_error("no such window");
        logLine("send 0x%08x %u %ju %jd%s%s", m.hwnd, m.msg, static_cast<uintmax_t>(m.wParam),
                static_cast<intmax_t>(m.lParam), m.marshalled ? " data " : "", escaped(m.data).c_str());
        if (m.msg == kHangMessage) ::sleep(60);  // a peer that never answers: the delay is the point
        if (m.msg == kBusyMessage) throw session::NoAnswer("busy");
        if (m.msg == kEndingMessage) throw session::Ending("ending");
        if (m.marshalled) {
            reply = text;
            return static_cast<intptr_t>(reply.size());
        }
        return static_cast<intptr_t>(m.wParam * 2 + static_cast<uintptr_t>(m.lParam));
    };
    host.post = [=](const session::RemoteMessage& m) {
        if (!known(m.hwnd)) return false;
        logLine("post 0x%08x %u %ju %jd", m.hwnd, m.msg, static_cast<uintmax_t>(m.wParam),
                static_cast<intmax_t>(m.lParam));
        if (m.msg == kEndingMessage) throw session::Ending("ending");
        if (m.msg == kFullMessage) throw session::QueueFull("full");
        return true;
    };
    host.showWindow = [=](uint32_t hwnd, int cmd) {
        if (!known(hwnd)) return false;
        logLine("show 0x%08x %d", hwnd, cmd);
        if (hwnd == first) firstVisible = cmd != 0;
        return true;
    };
    // SIGTERM ends the fake cleanly, as the end of the session ends a
    // program; blocked first, so that the service's threads never take it.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, nullptr);
    session::MutexToken mutex;
    bool existed = false;
    if (!session::openMutex("PeerMutex", mutex, existed)) return 4;
    const uint32_t message = session::registerMessage("PeerMessage");
    session::serve(host);
    std::printf("ready %u %x\n", slot, message);
    std::fflush(stdout);
    int signal = 0;
    sigwait(&term, &signal);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "folder" && argc == 2) {
            std::printf("%s\n", session::folder().c_str());
            return 0;
        }
        if (mode == "mutex" && argc == 3) {
            session::MutexToken token;
            bool existed = false;
            if (!session::openMutex(argv[2], token, existed)) return 4;
            std::printf("%s\n", existed ? "held" : "free");
            return 0;
        }
        if (mode == "atoms") {
            for (int i = 2; i < argc; ++i) std::printf("%x\n", session::registerMessage(argv[i]));
            return 0;
        }
        if (mode == "serve" && argc == 5) return serveFake(argv[2], argv[3], argv[4]);
    } catch (const session::SessionError& e) {
        std::printf("error: %s\n", e.what());
        return 3;
    }
    std::fprintf(stderr, "usage: session_peer folder | atoms NAME... | mutex NAME | serve CLASS TEXT LOGFILE\n");
    return 2;
}
