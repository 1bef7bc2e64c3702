// A program whose session folder changes under it (removed by a cleaner of
// old files, replaced by a new one, opened to others) registers again where
// it safely can, on the same slot, or says once that it can no longer be
// reached. The program is a session_peer in a folder of its own; the ones
// that reach it are pellumo-send and session_peer, started afresh as a
// program of the session would be.
#include "TestSession.h"
#include "session/Session.h"
#include "tests/support/Wait.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using pellumo::testing::WaitUntil;
using namespace sessiontest;
namespace session = pellumo::session;

namespace {

constexpr const char* kLost = "pellumo: other programs can no longer reach this one's windows (";

// A serving peer in the folder desktop, its error output in a file.
struct FolderPeer {
    explicit FolderPeer(const std::string& desktop)
        : desktop(desktop),
          errors(dir.path() + "/errors"),
          child({"/bin/sh", "-c", "exec \"$0\" serve FakeClass \"Fake Text\" \"$1\" 2>\"$2\"", SESSION_PEER,
                 dir.path() + "/calls.log", errors},
                {"PELLUMO_DESKTOP=" + desktop}) {
        const std::string line = child.readLine();
        EXPECT_EQ(line.rfind("ready ", 0), 0u) << line;
        slot = static_cast<uint32_t>(std::stoul(line.substr(6)));
        message = line.substr(line.rfind(' ') + 1);
        first = hexHandle((slot << session::kSlotShift) | 1);
    }
    // A program started now in the peer's session folder.
    Result tool(std::vector<std::string> args) const {
        args.insert(args.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", PELLUMO_SEND});
        return run(args, {"PELLUMO_DESKTOP=" + desktop});
    }
    Result peer(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{SESSION_PEER};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv, {"PELLUMO_DESKTOP=" + desktop});
    }
    // Its window answers a send by handle; the fake gives 2 * 5 + 1.
    bool reachable() const { return tool({"--hwnd", first, "WM_FMREMOTE", "5", "1"}).out == "11\n"; }
    // Reachable, with its slot file and published windows in the folder.
    bool registered() const {
        return reachable() && ::access(entry(".lock").c_str(), F_OK) == 0 &&
               ::access(entry(".windows").c_str(), F_OK) == 0;
    }
    std::string entry(const std::string& suffix) const {
        return desktop + "/slot-" + std::to_string(slot) + suffix;
    }

    TempDir dir;
    std::string desktop, errors;
    Child child;
    uint32_t slot = 0;
    std::string message, first;
};

std::string newDesktop(const TempDir& dir, const std::string& name) {
    const std::string path = dir.path() + "/" + name;
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    return path;
}

// Puts a new folder in the desktop's place in one step, as a program that
// makes its session folder afresh would find it, and throws the old away.
void replaceWith(const std::string& desktop, const std::string& fresh) {
    ASSERT_EQ(::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, desktop.c_str(), RENAME_EXCHANGE), 0);
    std::error_code ignored;
    std::filesystem::remove_all(fresh, ignored);
}

void removeAll(const std::string& path) {
    // The program may make its entries again while they go: what stays is its.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

int lostLines(const FolderPeer& peer) {
    const std::string errors = readFile(peer.errors);
    int lines = 0;
    for (size_t at = errors.find(kLost); at != std::string::npos; at = errors.find(kLost, at + 1)) ++lines;
    return lines;
}

}  // namespace

TEST(SessionFolderChange, AProgramRegistersAgainOnItsSlotWhereverItsEntryWent) {
    const struct {
        const char* what;
        std::function<void(const FolderPeer&, const TempDir&)> change;
    } cases[] = {
        {"the folder removed", [](const FolderPeer& p, const TempDir&) { removeAll(p.desktop); }},
        {"the folder moved away",
         [](const FolderPeer& p, const TempDir&) { ASSERT_EQ(::rename(p.desktop.c_str(), (p.desktop + ".old").c_str()), 0); }},
        {"the folder replaced by a new one",
         [](const FolderPeer& p, const TempDir& d) { replaceWith(p.desktop, newDesktop(d, "fresh")); }},
        {"its socket removed", [](const FolderPeer& p, const TempDir&) { ::unlink(p.entry(".sock").c_str()); }},
        {"its slot file removed", [](const FolderPeer& p, const TempDir&) { ::unlink(p.entry(".lock").c_str()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FolderPeer peer(newDesktop(dir, "desktop"));
        ASSERT_TRUE(peer.reachable());
        c.change(peer, dir);
        EXPECT_TRUE(WaitUntil([&] { return peer.registered(); }, std::chrono::seconds(20)));
        // The same handles, listed once; its registered message and its
        // mutex mean the same to a program that starts now.
        const Result list = peer.tool({"--list"});
        EXPECT_EQ(list.out.find(peer.first + "\tFakeClass\tFake Text\tvisible\t"), 0u) << list.out;
        EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2) << list.out;
        EXPECT_EQ(peer.peer({"atoms", "PeerMessage"}).out, peer.message + "\n");
        EXPECT_EQ(peer.peer({"mutex", "PeerMutex"}).out, "held\n");
        EXPECT_EQ(readFile(peer.errors), "");
        // A folder moved away keeps none of its entries.
        for (const char* suffix : {".sock", ".lock", ".windows"})
            EXPECT_NE(::access((peer.desktop + ".old/slot-" + std::to_string(peer.slot) + suffix).c_str(), F_OK), 0);
    }
}

// Where the folder's path no longer leads to a folder it may use, or its
// slot is another's there, nobody can reach the program: it says so once,
// however often that changes, and is reached again once it can register.
TEST(SessionFolderChange, WhereItCannotRegisterAgainItSaysSoOnce) {
    int held = -1;
    const struct {
        const char* what;
        std::function<void(const FolderPeer&, const TempDir&)> change;
        const char* reason;
    } cases[] = {
        {"the folder opened to others",
         [](const FolderPeer& p, const TempDir&) { ASSERT_EQ(::chmod(p.desktop.c_str(), 0777), 0); },
         "refused: its mode is 0777, so other users can reach it; it must be 0700)"},
        {"its slot held by another process in the folder that replaced it",
         [&held](const FolderPeer& p, const TempDir& d) {
             const std::string fresh = newDesktop(d, "fresh");
             held = ::open((fresh + "/slot-" + std::to_string(p.slot) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                           0600);
             ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
             replaceWith(p.desktop, fresh);
         },
         "is held by another process)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FolderPeer peer(newDesktop(dir, "desktop"));
        ASSERT_TRUE(peer.reachable());
        c.change(peer, dir);
        ASSERT_TRUE(WaitUntil([&] { return lostLines(peer) == 1; }, std::chrono::seconds(20))) << readFile(peer.errors);
        EXPECT_NE(readFile(peer.errors).find(c.reason), std::string::npos) << readFile(peer.errors);
        EXPECT_FALSE(peer.reachable());
        if (held >= 0) ::close(held);
        held = -1;
    }

    // Opened further, then closed again: it is reached again once it has
    // made its socket anew, and said nothing more meanwhile.
    TempDir dir;
    FolderPeer peer(newDesktop(dir, "desktop"));
    ASSERT_EQ(::chmod(peer.desktop.c_str(), 0777), 0);
    ASSERT_TRUE(WaitUntil([&] { return lostLines(peer) == 1; }, std::chrono::seconds(20))) << readFile(peer.errors);
    ASSERT_EQ(::chmod(peer.desktop.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(peer.desktop.c_str(), 0700), 0);
    ASSERT_EQ(::unlink(peer.entry(".sock").c_str()), 0);
    EXPECT_TRUE(WaitUntil([&] { return peer.reachable(); }, std::chrono::seconds(20)));
    EXPECT_EQ(lostLines(peer), 1) << readFile(peer.errors);
}

// A link, a file or a pipe in the folder's place gives no event when a
// folder takes the place again: the program still finds its way back.
TEST(SessionFolderChange, AProgramIsReachedAgainOnceAFolderTakesThePlaceOfWhatWasThere) {
    const struct {
        const char* what;
        std::function<void(const std::string& path, const TempDir&)> put;
        const char* reason;
    } cases[] = {
        {"a symbolic link",
         [](const std::string& path, const TempDir& d) {
             ASSERT_EQ(::symlink(newDesktop(d, "elsewhere").c_str(), path.c_str()), 0);
         },
         "refused: it is a symbolic link)"},
        {"a file",
         [](const std::string& path, const TempDir&) {
             const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
             ASSERT_GE(fd, 0);
             ::close(fd);
         },
         "refused: it is not a folder)"},
        {"a pipe", [](const std::string& path, const TempDir&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "refused: it is not a folder)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FolderPeer peer(newDesktop(dir, "desktop"));
        ASSERT_TRUE(peer.reachable());
        // Each in one step, so that the program never meets the place empty.
        const std::string thing = dir.path() + "/thing";
        c.put(thing, dir);
        replaceWith(peer.desktop, thing);
        ASSERT_TRUE(WaitUntil([&] { return lostLines(peer) == 1; }, std::chrono::seconds(20))) << readFile(peer.errors);
        EXPECT_NE(readFile(peer.errors).find(c.reason), std::string::npos) << readFile(peer.errors);
        EXPECT_FALSE(peer.reachable());
        replaceWith(peer.desktop, newDesktop(dir, "fresh"));
        EXPECT_TRUE(WaitUntil([&] { return peer.registered(); }, std::chrono::seconds(20)));
        EXPECT_EQ(lostLines(peer), 1) << readFile(peer.errors);
    }
}

// Every round changes the folder while programs look it up and call.
TEST(SessionFolderChange, AProgramStaysReachableThroughManyChangesOfItsFolder) {
    TempDir dir;
    FolderPeer peer(newDesktop(dir, "desktop"));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        if (round % 2 == 0) removeAll(peer.desktop);
        else replaceWith(peer.desktop, newDesktop(dir, "fresh" + std::to_string(round)));
        ASSERT_TRUE(WaitUntil([&] { return peer.reachable(); }, std::chrono::seconds(20)));
    }
    EXPECT_EQ(readFile(peer.errors), "");
    EXPECT_EQ(peer.peer({"atoms", "PeerMessage"}).out, peer.message + "\n");
}

// The folder is replaced under a serving process again and again while its
// other threads go on with the session: registered messages, mutexes, its
// windows' changes and look-ups. Each round it is reached again.
TEST(SessionFolderChange, ThreadsOfAServingProcessGoOnWhileItsFolderIsReplaced) {
    const uint32_t mine = (session::processSlot() << session::kSlotShift) | 1;
    session::LocalHost host;
    host.listTopLevel = [mine] {
        session::WindowInfo w;
        w.hwnd = mine;
        w.className = "TRaceForm";
        return std::vector<session::WindowInfo>{w};
    };
    host.send = [](const session::RemoteMessage& m, std::string&) -> intptr_t { return m.msg + 1; };
    session::serve(host);
    const std::string desktop = session::folder();
    auto reached = [&] {
        return run({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>/dev/null", PELLUMO_SEND, "--hwnd", hexHandle(mine), "41"})
                   .out == "42\n";
    };
    ASSERT_TRUE(reached());

    std::atomic<bool> done{false};
    std::thread others([&] {
        for (int n = 0; !done; ++n) {
            session::windowsChanged();
            session::registerMessage("RaceMessage" + std::to_string(n % 64));
            session::MutexToken token;
            bool existed = false;
            if (session::openMutex("RaceMutex", token, existed)) session::closeMutex(token);
            session::listWindows();
        }
    });
    TempDir dir;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        if (round % 2 == 0) removeAll(desktop);
        else replaceWith(desktop, newDesktop(dir, "fresh" + std::to_string(round)));
        EXPECT_TRUE(WaitUntil(reached, std::chrono::seconds(20)));
    }
    done = true;
    others.join();
    session::stopServing();
}
