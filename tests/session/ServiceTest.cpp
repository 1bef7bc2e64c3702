// Windows of other processes: listed, sent to, posted to, shown; dead,
// stuck and misbehaving peers cannot hang or crash anyone.
#include "TestSession.h"
#include "session/Session.h"
#include "session/Wire.h"
#include "tests/support/Wait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <memory>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using pellumo::testing::WaitUntil;
using namespace sessiontest;
namespace session = pellumo::session;

namespace {

constexpr uint32_t kWM_FMREMOTE = 0x4A8;
constexpr int kSWHide = 0;

// A fake program with two top-level windows in a process of its own.
struct Peer {
    explicit Peer(const std::string& className = "PeerClass", const std::string& text = "Peer Text")
        : log(dir.path() + "/calls.log"), child({SESSION_PEER, "serve", className, text, log}) {
        const std::string line = child.readLine();
        EXPECT_EQ(line.rfind("ready ", 0), 0u) << line;
        slot = static_cast<uint32_t>(std::stoul(line.substr(6)));
        first = (slot << session::kSlotShift) | 1;
        second = (slot << session::kSlotShift) | 2;
    }
    std::string calls() const { return readFile(log); }
    std::string socketPath() const { return entry(".sock"); }
    std::string entry(const std::string& suffix) const {
        return PrivateWorld::desktop() + "/slot-" + std::to_string(slot) + suffix;
    }

    TempDir dir;
    std::string log;
    Child child;
    uint32_t slot = 0, first = 0, second = 0;
};

const session::WindowInfo* find(const std::vector<session::WindowInfo>& windows, uint32_t hwnd) {
    auto it = std::find_if(windows.begin(), windows.end(), [hwnd](const auto& w) { return w.hwnd == hwnd; });
    return it == windows.end() ? nullptr : &*it;
}

int connectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whatever the server answers until it closes (or 5 s pass).
std::string answerTo(const std::string& path, const std::string& bytes) {
    const int fd = connectTo(path);
    if (fd < 0) return "<no connection>";
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    pollfd p{fd, POLLIN, 0};
    char buffer[256];
    while (::poll(&p, 1, 5000) > 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer;
}

// A stopped program: its slot stays held and its socket takes connections
// (the kernel queues them) that nobody accepts or answers. With a full
// queue, as a program stopped long enough has, it takes none at all.
class StalledPeer {
public:
    explicit StalledPeer(bool full) {
        const std::string folder = session::folder();
        for (uint32_t slot = 4095; slot > 0 && FLock < 0; --slot) {
            const std::string lock = folder + "/slot-" + std::to_string(slot) + ".lock";
            const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::access(socketOf(slot).c_str(), F_OK) != 0) {
                FLock = fd;
                FLockPath = lock;
                FPath = socketOf(slot);
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
        FListen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", FPath.c_str());
        EXPECT_EQ(::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << FPath;
        EXPECT_EQ(::listen(FListen, full ? 0 : 64), 0);
        while (full) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                EXPECT_EQ(errno, EAGAIN);
                ::close(fd);
                break;
            }
            FQueued.push_back(fd);
        }
    }
    ~StalledPeer() {
        ::unlink((FPath.substr(0, FPath.size() - 5) + ".windows").c_str());
        for (int fd : FQueued) ::close(fd);
        ::close(FListen);
        ::unlink(FPath.c_str());
        ::unlink(FLockPath.c_str());
        ::close(FLock);
    }
    StalledPeer(const StalledPeer&) = delete;
    StalledPeer& operator=(const StalledPeer&) = delete;
    uint32_t slot() const { return static_cast<uint32_t>(std::stoul(FPath.substr(FPath.rfind('-') + 1))); }

private:
    static std::string socketOf(uint32_t slot) {
        return PrivateWorld::desktop() + "/slot-" + std::to_string(slot) + ".sock";
    }
    int FLock = -1, FListen = -1;
    std::string FLockPath, FPath;
    std::vector<int> FQueued;
};

// Sends SIGSTOP to a process, and SIGCONT when the test is done with it,
// whatever the test found.
class Stopped {
public:
    explicit Stopped(pid_t pid) : FPid(pid) { EXPECT_EQ(::kill(pid, SIGSTOP), 0); }
    ~Stopped() { resume(); }
    void resume() {
        if (FPid > 0) ::kill(FPid, SIGCONT);
        FPid = 0;
    }

private:
    pid_t FPid;
};

// Connections a stopped peer's backlog takes until it is full.
std::vector<int> fillBacklog(const std::string& path) {
    std::vector<int> queued;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            EXPECT_EQ(errno, EAGAIN);
            ::close(fd);
            return queued;
        }
        queued.push_back(fd);
    }
}

std::string frame(const std::string& body) {
    const uint32_t size = static_cast<uint32_t>(body.size());
    return std::string(reinterpret_cast<const char*>(&size), 4) + body;
}

}  // namespace

TEST(SessionService, WindowsOfAnotherProcessAreListedSentPostedAndShown) {
    Peer peer("TMainForm", "FM Form");
    std::vector<session::WindowInfo> windows = session::listWindows();
    const session::WindowInfo* main = find(windows, peer.first);
    const session::WindowInfo* hidden = find(windows, peer.second);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(main->className, "TMainForm");
    EXPECT_EQ(main->text, "FM Form");
    EXPECT_TRUE(main->visible);
    EXPECT_EQ(main->pid, peer.child.pid());
    EXPECT_FALSE(hidden->visible);

    intptr_t result = 0;
    ASSERT_TRUE(session::sendRemote(peer.first, kWM_FMREMOTE, 5, -3, &result, 5000));
    EXPECT_EQ(result, 7);  // the fake answers 2 * WParam + LParam
    ASSERT_TRUE(session::postRemote(peer.second, 0xC123, 0xFFFFFFFFFFFFFFFFull, 1));
    ASSERT_TRUE(session::showWindowRemote(peer.first, kSWHide));
    EXPECT_EQ(peer.calls(), "send " + hexHandle(peer.first) + " 1192 5 -3\n" +
                                "post " + hexHandle(peer.second) + " 49443 18446744073709551615 1\n" +
                                "show " + hexHandle(peer.first) + " 0\n");
    windows = session::listWindows();
    ASSERT_NE(find(windows, peer.first), nullptr);
    EXPECT_FALSE(find(windows, peer.first)->visible);

    // Handles the process does not know, and handles of no process, fail.
    const uint32_t unknown = (peer.slot << session::kSlotShift) | 9;
    EXPECT_FALSE(session::sendRemote(unknown, 0, 0, 0, &result, 5000));
    EXPECT_FALSE(session::postRemote(unknown, 0, 0, 0));
    EXPECT_FALSE(session::showWindowRemote(unknown, kSWHide));
    for (uint32_t none : {0u, 0xFFFFu, (4095u << session::kSlotShift) | 1}) {
        if (none >> session::kSlotShift == peer.slot) continue;
        EXPECT_FALSE(session::sendRemote(none, 0, 0, 0, &result, 5000)) << none;
    }
}

TEST(SessionService, OwnWindowsComeFromTheLocalHost) {
    const uint32_t mine = (session::processSlot() << session::kSlotShift) | 1;
    session::LocalHost host;
    host.listTopLevel = [mine] {
        session::WindowInfo w;
        w.hwnd = mine;
        w.className = "TfrmTunerPanel";
        w.text = "Norvik Keymentor";
        w.visible = true;
        return std::vector<session::WindowInfo>{w};
    };
    host.send = [](const session::RemoteMessage& m, std::string&) -> intptr_t { return m.msg + 1; };
    session::serve(host);
    const std::vector<session::WindowInfo> windows = session::listWindows();
    ASSERT_NE(find(windows, mine), nullptr);
    EXPECT_EQ(find(windows, mine)->pid, ::getpid());
    intptr_t result = 0;
    EXPECT_TRUE(session::sendRemote(mine, 41, 0, 0, &result, 1000));
    EXPECT_EQ(result, 42);

    // Another process sees them through the socket.
    const Result listed = run({PELLUMO_SEND, "--list"});
    EXPECT_NE(listed.out.find(hexHandle(mine) + "\tTfrmTunerPanel\tNorvik Keymentor\tvisible\t" +
                              std::to_string(::getpid())),
              std::string::npos)
        << listed.out;

    session::stopServing();
    EXPECT_EQ(find(session::listWindows(), mine), nullptr);
    EXPECT_NE(::access((session::folder() + "/slot-" + std::to_string(session::processSlot()) + ".sock").c_str(), F_OK), 0);
}

TEST(SessionService, DeadAndStuckProcessesDoNotHoldUpTheList) {
    Peer alive;
    Peer killed;
    killed.child.kill();
    ASSERT_EQ(::access(killed.socketPath().c_str(), F_OK), 0) << "the killed peer's socket stays behind";

    // This process's slot gets a socket that accepts but never answers.
    const std::string stuckPath =
        PrivateWorld::desktop() + "/slot-" + std::to_string(session::processSlot()) + ".sock";
    ::unlink(stuckPath.c_str());
    const int stuck = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", stuckPath.c_str());
    ASSERT_EQ(::bind(stuck, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(stuck, 8), 0);

    const std::vector<session::WindowInfo> windows = session::listWindows();
    EXPECT_NE(find(windows, alive.first), nullptr);
    EXPECT_EQ(find(windows, killed.first), nullptr);
    intptr_t result = 0;
    EXPECT_FALSE(session::sendRemote(killed.first, 0, 0, 0, &result, 5000));
    EXPECT_FALSE(session::postRemote(killed.first, 0, 0, 0));
    EXPECT_FALSE(session::sendRemote((session::processSlot() << session::kSlotShift) | 1, 0, 0, 0, &result, 300));
    ::close(stuck);
    ::unlink(stuckPath.c_str());
}

// A look-up asks the peers side by side: stalled ones hold it up by one
// deadline in all (a second), where asked one after another each would add
// its own. The bound below is far from both, so load cannot decide it.
TEST(SessionService, StalledPeersHoldUpALookUpByOneDeadlineInAll) {
    Peer live("LiveClass", "Live Text");
    std::vector<std::unique_ptr<StalledPeer>> stalled;
    for (int i = 0; i < 20; ++i) stalled.push_back(std::make_unique<StalledPeer>(i % 4 == 3));
    constexpr int kBoundMs = 10000;  // 20 peers asked in turn: 20 s

    std::atomic<bool> listed{false};
    std::vector<session::WindowInfo> windows;
    std::thread lookUp([&] {
        windows = session::listWindows();
        listed = true;
    });
    const bool inTime = WaitUntil([&] { return listed.load(); }, std::chrono::milliseconds(kBoundMs));
    lookUp.join();
    EXPECT_TRUE(inTime);
    ASSERT_NE(find(windows, live.first), nullptr);
    EXPECT_EQ(find(windows, live.first)->className, "LiveClass");
    for (const session::WindowInfo& w : windows) EXPECT_EQ(session::slotOfHandle(w.hwnd), live.slot) << w.className;

    // The tool's find, broadcast and list, in processes of their own.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--class", "LiveClass", "WM_FMREMOTE", "5", "1"}, "11\n"},
        {{"--broadcast", "--post", "WM_NULL"}, ""},
        {{"--list"}, hexHandle(live.first) + "\tLiveClass\tLive Text\tvisible\t" + std::to_string(live.child.pid()) + "\n" +
                         hexHandle(live.second) + "\tPeerHidden\t\thidden\t" + std::to_string(live.child.pid()) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> argv{PELLUMO_SEND};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Child tool(argv);
        EXPECT_TRUE(tool.endsWithin(kBoundMs));
        EXPECT_EQ(tool.readRest(), c.out);
        EXPECT_EQ(tool.wait(), 0);
    }
    EXPECT_NE(live.calls().find("post " + hexHandle(live.first) + " 0 0 0\n"), std::string::npos) << live.calls();
}

// A stopped program holds its slot and its socket takes connections, but
// nothing answers: it is listed from what it last published, as not
// answering, and a call to it says that it did not answer, also once its
// backlog is full and it lets nobody in.
TEST(SessionService, AStoppedProcessIsListedAsNotAnsweringAndACallSaysSo) {
    Peer live("LiveClass", "Live Text");
    Peer peer("TMainForm", "FM Form");
    Stopped stopped(peer.child.pid());
    std::vector<int> queued;
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "its backlog full" : "its backlog open");
        if (full) queued = fillBacklog(peer.socketPath());
        const std::vector<session::WindowInfo> windows = session::listWindows();
        ASSERT_NE(find(windows, live.first), nullptr);
        EXPECT_TRUE(find(windows, live.first)->answering);
        const session::WindowInfo* main = find(windows, peer.first);
        ASSERT_NE(main, nullptr);
        EXPECT_FALSE(main->answering);
        EXPECT_EQ(main->className, "TMainForm");
        EXPECT_EQ(main->text, "FM Form");
        EXPECT_EQ(main->pid, peer.child.pid());
        ASSERT_NE(find(windows, peer.second), nullptr);
        EXPECT_FALSE(find(windows, peer.second)->answering);

        session::CallFailure failure = session::CallFailure::None;
        const session::RemoteMessage message{peer.first, kWM_FMREMOTE, 5, 1, false, {}};
        EXPECT_FALSE(session::sendRemote(message, nullptr, nullptr, 300, &failure));
        EXPECT_EQ(failure, session::CallFailure::NoAnswer);
        failure = session::CallFailure::None;
        EXPECT_FALSE(session::postRemote(peer.first, kWM_FMREMOTE, 5, 1, &failure));
        EXPECT_EQ(failure, session::CallFailure::NoAnswer);
    }
    for (int fd : queued) ::close(fd);
    stopped.resume();
    // Going on, it answers for itself again.
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<session::WindowInfo> windows = session::listWindows();
        const session::WindowInfo* main = find(windows, peer.first);
        return main && main->answering && main->visible;
    }));
}

// What a slot's file lists stands for its process only where that process
// wrote it: a dead holder's list, or a damaged one, is no list.
TEST(SessionService, APublishedListCountsOnlyForTheProcessThatHoldsTheSocket) {
    StalledPeer stalled(false);  // its socket is this process's
    const uint32_t slot = stalled.slot();
    const uint32_t own = (slot << session::kSlotShift) | 1, foreign = ((slot % 4095 + 1) << session::kSlotShift) | 1;
    const std::vector<session::WindowInfo> published{{own, "TMainForm", "FM Form", true, false, 0},
                                                     {foreign, "TOther", "", true, false, 0}};
    const struct {
        const char* what;
        std::string bytes;
        bool listed;
    } cases[] = {
        {"its own", session::detail::encodePublished(::getpid(), published), true},
        {"another process's", session::detail::encodePublished(::getppid(), published), false},
        {"damaged", session::detail::encodePublished(::getpid(), published).substr(0, 20), false},
        {"empty", "", false},
    };
    const std::string path = PrivateWorld::desktop() + "/slot-" + std::to_string(slot) + ".windows";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        const std::vector<session::WindowInfo> windows = session::listWindows();
        const session::WindowInfo* main = find(windows, own);
        EXPECT_EQ(main != nullptr, c.listed);
        if (main) {
            EXPECT_EQ(main->className, "TMainForm");
            EXPECT_FALSE(main->answering);
            EXPECT_FALSE(main->visible);
            EXPECT_EQ(main->pid, ::getpid());
        }
        // A window of another slot is not its to list.
        EXPECT_EQ(find(windows, foreign), nullptr);
    }
}

TEST(SessionService, SendGivesUpAfterItsTimeout) {
    Peer peer;
    intptr_t result = 12345;
    EXPECT_FALSE(session::sendRemote(peer.first, 0x7FFF, 0, 0, &result, 300));  // the fake hangs on 0x7FFF
    EXPECT_EQ(result, 12345);
}

TEST(SessionService, MalformedRequestsAreDroppedAndTheServerGoesOn) {
    Peer peer;
    const std::string send25 = std::string(1, '\x02') + std::string(24, '\0');
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty frame", frame("")},
        {"huge length", std::string("\xff\xff\xff\x7f", 4) + "x"},
        {"just over the limit", frame("\x05" + std::string(64 + session::kMaxMessageData, '\0'))},
        {"data longer than its frame", frame("\x05" + std::string(24, '\0') + std::string("\x09\0\0\0" "abc", 7))},
        {"data over its limit", frame("\x05" + std::string(24, '\0') + std::string("\x01\0\x01\0", 4) +
                                      std::string(0x10001, 'x'))},
        {"unknown type", frame("\x09")},
        {"list with extra bytes", frame(std::string("\x01\x00", 2))},
        {"send cut short", frame(send25.substr(0, 10))},
        {"send with a byte too many", frame(send25 + "x")},
        {"frame shorter than its length", std::string("\x19\x00\x00\x00\x02\x01", 6)},
        {"length cut short", std::string("\x01\x00", 2)},
        {"text protocol", "GET / HTTP/1.0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answerTo(peer.socketPath(), c.bytes), "");
        EXPECT_NE(find(session::listWindows(), peer.first), nullptr);
    }
    // A well-formed request on the same raw road is answered.
    EXPECT_EQ(answerTo(peer.socketPath(), frame("\x04" + std::string(8, '\0'))), frame(std::string(1, '\0')));
    intptr_t result = 0;
    EXPECT_TRUE(session::sendRemote(peer.first, 1, 2, 3, &result, 5000));
    EXPECT_EQ(result, 7);
    EXPECT_EQ(::waitpid(peer.child.pid(), nullptr, WNOHANG), 0) << "the peer died";
}

TEST(SessionService, PeersOfAnotherUserAreRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    Peer peer;
    // Let the other user reach the socket, so that only the peer check stands.
    const std::string world = PrivateWorld::desktop().substr(0, PrivateWorld::desktop().rfind('/'));
    ASSERT_EQ(::chmod(world.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(PrivateWorld::desktop().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(peer.socketPath().c_str(), 0777), 0);
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const std::string path = peer.socketPath();
    const std::string list = frame("\x01");
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(10);
        const std::string answer = answerTo(path, list);
        ::_exit(answer == "<no connection>" ? 11 : (answer.empty() ? 0 : 12));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::chmod(PrivateWorld::desktop().c_str(), 0700);
    ::chmod(world.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no user switch, 11: no connection, 12: answered";
    // The same request from our own user is answered.
    EXPECT_NE(answerTo(path, list), "");
}

TEST(SessionService, MarshalledMessagesCarryTheirBytesBothWays) {
    Peer peer("PeerClass", "Peer Text");
    const struct {
        session::RemoteMessage message;
        std::string call;  // what the fake logs
    } cases[] = {
        {{peer.first, 0x000C, 0, 0, true, std::string("new\x01text\0rest", 13)},
         "send " + hexHandle(peer.first) + " 12 0 0 data new\\x01text\\x00rest"},
        {{peer.first, 0x000D, 100, 0, true, ""}, "send " + hexHandle(peer.first) + " 13 100 0 data "},
        {{peer.second, 0x004A, 0, 0, true, std::string(8, '\0') + "block"},
         "send " + hexHandle(peer.second) + " 74 0 0 data \\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00block"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const size_t before = peer.calls().size();
        intptr_t result = 0;
        std::string reply;
        ASSERT_TRUE(session::sendRemote(c.message, &result, &reply, 5000));
        EXPECT_EQ(reply, "Peer Text");  // the fake gives back its window's text
        EXPECT_EQ(result, 9);
        EXPECT_EQ(peer.calls().substr(before), c.call + "\n");
    }
    // Data beyond the limit never leaves.
    session::RemoteMessage big{peer.first, 0x000C, 0, 0, true, std::string(session::kMaxMessageData + 1, 'x')};
    EXPECT_FALSE(session::sendRemote(big, nullptr, nullptr, 5000));
}

TEST(SessionService, ALongCallOrAStalledPeerHoldsUpNobody) {
    Peer peer;
    // One peer stops in the middle of its frame and keeps the connection.
    const int stalled = connectTo(peer.socketPath());
    ASSERT_GE(stalled, 0);
    ASSERT_EQ(::send(stalled, "\x19\x00", 2, MSG_NOSIGNAL), 2);
    // Another sends a message the window takes a minute over (the fake hangs on 0x7FFF).
    std::thread longCall([&] { session::sendRemote(peer.first, 0x7FFF, 0, 0, nullptr, 3000); });
    ASSERT_TRUE(WaitUntil([&] { return peer.calls().find(" 32767 0 0") != std::string::npos; }));

    // Meanwhile the window is listed, sent to and posted to as ever.
    EXPECT_NE(find(session::listWindows(), peer.first), nullptr);
    intptr_t result = 0;
    EXPECT_TRUE(session::sendRemote(peer.first, 1, 2, 3, &result, 5000));
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(session::postRemote(peer.second, 2, 0, 0));
    longCall.join();
    ::close(stalled);
}

TEST(SessionService, NoSocketIsLeftBehind) {
    // A killed process leaves its socket; the next process to serve removes it.
    // Its published windows go with it.
    auto killed = std::make_unique<Peer>();
    const std::string stale = killed->socketPath(), staleWindows = killed->entry(".windows");
    ASSERT_TRUE(WaitUntil([&] { return ::access(staleWindows.c_str(), F_OK) == 0; }));
    killed->child.kill();
    ASSERT_EQ(::access(stale.c_str(), F_OK), 0);
    Peer next;
    EXPECT_NE(::access(stale.c_str(), F_OK), 0) << stale;
    EXPECT_NE(::access(staleWindows.c_str(), F_OK), 0) << staleWindows;
    EXPECT_EQ(::access(next.socketPath().c_str(), F_OK), 0);
    EXPECT_NE(find(session::listWindows(), next.first), nullptr);

    // A process that ends cleanly removes its own.
    ASSERT_TRUE(WaitUntil([&] { return ::access(next.entry(".windows").c_str(), F_OK) == 0; }));
    ASSERT_EQ(::kill(next.child.pid(), SIGTERM), 0);
    EXPECT_EQ(next.child.wait(), 0);
    EXPECT_NE(::access(next.socketPath().c_str(), F_OK), 0);
    EXPECT_NE(::access(next.entry(".windows").c_str(), F_OK), 0);
}

TEST(SessionService, ProgramRunsLeaveOneLockFilePerLiveProcess) {
    // A run that ends cleanly takes its slot's file with it; a killed one's
    // goes when the next process starts.
    const uint32_t own = session::processSlot();
    for (int run = 0; run < 20; ++run) {
        Peer peer;
        if (run % 5 == 4) {
            peer.child.kill();
        } else {
            ASSERT_EQ(::kill(peer.child.pid(), SIGTERM), 0);
            EXPECT_EQ(peer.child.wait(), 0);
        }
    }
    Peer last;
    std::set<std::string> locks;
    for (const auto& entry : std::filesystem::directory_iterator(PrivateWorld::desktop())) {
        const std::string name = entry.path().filename();
        if (name.starts_with("slot-") && name.ends_with(".lock")) locks.insert(name);
    }
    const std::set<std::string> live{"slot-" + std::to_string(own) + ".lock",
                                      "slot-" + std::to_string(last.slot) + ".lock"};
    EXPECT_EQ(locks, live);
}
