// pellumo-send drives a fake program in another process as the card's
// remote-control software would.
#include "TestSession.h"
#include "session/Session.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

using namespace sessiontest;
namespace session = pellumo::session;

namespace {

// Starts a session peer serving two windows with the given class and text, which logs each call it
// gets to calls.log; once it prints "ready <slot>", the handles of its windows are built with the
// slot in the high bits and the window number 1 or 2 below kSlotShift.
struct ServedPeer {
    // Members are built in their declared order, dir, log, child, which this list relies on: log
    // needs dir's path and child needs log.
    ServedPeer() : log(dir.path() + "/calls.log"), child({SESSION_PEER, "serve", "FakeClass", "Fake Text", log}) {
        const std::string line = child.readLine();
        EXPECT_EQ(line.rfind("ready ", 0), 0u) << line;
        // substr(6) skips "ready "; rfind at 0 above is a prefix test.
        const uint32_t slot = static_cast<uint32_t>(std::stoul(line.substr(6)));
        first = hexHandle((slot << session::kSlotShift) | 1);
        second = hexHandle((slot << session::kSlotShift) | 2);
    }
    TempDir dir;
    std::string log;
    Child child;
    std::string first, second;
};

// Only the tool's exit status and captured output are checked here; where the error text matters,
// the tests run it under /bin/sh with 2>&1 instead.
Result sendTool(std::vector<std::string> args) {
    args.insert(args.begin(), PELLUMO_SEND);
    return run(args);
}

}  // namespace

// Messages are named by constant in any case, by number in hex or decimal, or by registered name,
// whose number is taken from session::registerMessage.
TEST(PellumoSend, MessagesByNameNumberAndRegisteredNameArrive) {
    ServedPeer peer;
    const std::string keymentor = std::to_string(session::registerMessage("NorvikKeymentor"));
    const std::string& h = peer.first;
    // The fake answers a plain send with 2 * WParam + LParam: WM_FMREMOTE 5 0x10 gives 10 + 16 =
    // 26, a missing LParam counts as 0, and 3 with 0xFFFFFFFF gives 6 + 4294967295 = 4294967301; a
    // post prints nothing, and WM_COPYDATA's 0x41 travels as eight bytes, 0x41 first, ahead of
    // xyz.
    const struct {
        std::vector<std::string> args;
        std::string out;   // what the tool prints
        std::string call;  // what the fake window receives
    } cases[] = {
        {{"--class", "FakeClass", "WM_FMREMOTE", "5", "0x10"}, "26\n", "send " + h + " 1192 5 16"},
        {{"--text", "Fake Text", "0x4a8", "7"}, "14\n", "send " + h + " 1192 7 0"},
        {{"--class", "FakeClass", "--text", "Fake Text", "1025", "1", "-1"}, "1\n", "send " + h + " 1025 1 -1"},
        {{"--class", "FakeClass", "wm_remotekey", "3", "0xFFFFFFFF"}, "4294967301\n", "send " + h + " 2024 3 4294967295"},
        {{"--hwnd", h, "WM_CLOSE"}, "0\n", "send " + h + " 16 0 0"},
        {{"--text", "Fake Text", "--registered", "NorvikKeymentor", "--post"}, "", "post " + h + " " + keymentor + " 0 0"},
        {{"--class", "FakeClass", "--post", "WM_HELPMODE", "1"}, "", "post " + h + " 2025 1 0"},
        // Pointers never cross: text and data travel as bytes, and the fake
        // answers a marshalled message with its window's text.
        {{"--class", "FakeClass", "WM_SETTEXT", "0", "1"}, "9\n", "send " + h + " 12 0 0 data 1"},
        {{"--class", "FakeClass", "WM_SETTEXT", "0", "new text"}, "9\n", "send " + h + " 12 0 0 data new text"},
        {{"--class", "FakeClass", "WM_GETTEXT", "100"}, "9\tFake Text\n", "send " + h + " 13 100 0 data "},
        {{"--class", "FakeClass", "WM_COPYDATA", "0x41", "xyz"}, "9\n",
         "send " + h + " 74 0 0 data A\\x00\\x00\\x00\\x00\\x00\\x00\\x00xyz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        // The log only grows, so its size before the run lets each case compare just the line it
        // added.
        const size_t before = readFile(peer.log).size();
        const Result r = sendTool(c.args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, c.out);
        // Exactly one call line per run: a message sent twice, or not at all, fails here.
        EXPECT_EQ(readFile(peer.log).substr(before), c.call + "\n");
    }
}

// Both windows answer WM_NULL 1 2 with 2 * 1 + 2 = 4, and each is printed as its handle, a tab and
// that result.
TEST(PellumoSend, BroadcastReachesEveryWindow) {
    ServedPeer peer;
    const Result r = sendTool({"--broadcast", "WM_NULL", "1", "2"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find(peer.first + "\t4\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(peer.second + "\t4\n"), std::string::npos) << r.out;
    const std::string calls = readFile(peer.log);
    EXPECT_NE(calls.find("send " + peer.first + " 0 1 2\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("send " + peer.second + " 0 1 2\n"), std::string::npos) << calls;
}

// Each line holds handle, class, text, visibility and pid, tab-separated; the second window has
// class PeerHidden and empty text.
TEST(PellumoSend, ListsTheWindowsOfTheSession) {
    ServedPeer peer;
    const Result r = sendTool({"--list"});
    EXPECT_EQ(r.code, 0);
    const std::string pid = std::to_string(peer.child.pid());
    EXPECT_NE(r.out.find(peer.first + "\tFakeClass\tFake Text\tvisible\t" + pid + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(peer.second + "\tPeerHidden\t\thidden\t" + pid + "\n"), std::string::npos) << r.out;
}

// Status 1 means no window matched, 2 a usage error: a bad number such as 12x, too many arguments,
// --broadcast or --list mixed with a target, a zero handle, a refused message by name or number,
// WM_TIMER with an LParam of 0x401000, a marshalled message posted, WM_GETTEXT without exactly one
// size, or a registered name that is empty or longer than kMaxMessageName.
TEST(PellumoSend, NothingFoundAndUsageErrors) {
    ServedPeer peer;
    const struct {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"--class", "Nope", "WM_NULL"}, 1},
        {{"--class", "FakeClass", "--text", "Other Text", "WM_NULL"}, 1},
        {{"--hwnd", "0x7ff00001", "WM_NULL"}, 1},
        {{"--class", "Nope", "--post", "WM_NULL"}, 1},
        {{}, 2},
        {{"WM_NULL"}, 2},
        {{"--class", "FakeClass"}, 2},
        {{"--class", "FakeClass", "WM_BOGUS"}, 2},
        {{"--class", "FakeClass", "WM_NULL", "12x"}, 2},
        {{"--class", "FakeClass", "WM_NULL", "1", "2", "3"}, 2},
        {{"--class", "FakeClass", "--broadcast", "WM_NULL"}, 2},
        {{"--class"}, 2},
        {{"--hwnd", "0", "WM_NULL"}, 2},
        {{"--frobnicate"}, 2},
        {{"--list", "--class", "FakeClass"}, 2},
        {{"--class", "FakeClass", "WM_WINDOWPOSCHANGED", "0", "1"}, 2},
        {{"--class", "FakeClass", "0x24", "0", "1"}, 2},
        {{"--class", "FakeClass", "WM_TIMER", "1", "0x401000"}, 2},
        {{"--class", "FakeClass", "WM_SETTEXT", "0", "1", "--post"}, 2},
        {{"--class", "FakeClass", "WM_GETTEXT", "100", "1"}, 2},
        {{"--class", "FakeClass", "WM_GETTEXT"}, 2},
        {{"--class", "FakeClass", "--registered", ""}, 2},
        {{"--class", "FakeClass", "--registered", std::string(session::kMaxMessageName + 1, 'x')}, 2},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(sendTool(c.args).code, c.code);
    }
    // Checked once after every case: none of them, not even one whose window was found, may reach
    // it.
    EXPECT_EQ(readFile(peer.log), "") << "nothing reached the window";
}

// A refused message is refused for its own reason.
TEST(PellumoSend, ARefusedMessageSaysWhy) {
    ServedPeer peer;
    const struct {
        const char* message;
        std::string said;
    } cases[] = {
        {"WM_WINDOWPOSCHANGED", "WM_WINDOWPOSCHANGED carries a pointer, which cannot reach another process"},
        {"WM_DESTROY", "WM_DESTROY is the window's own end, which only its program reports"},
        // Not "no window found": the window is there.
        {"0xBF00", "0xBF00 is private to the programs' own windows and cannot come from another process"},
        {"0xBFFF", "0xBFFF is private to the programs' own windows and cannot come from another process"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The shell makes the tool's stderr part of the captured output; exec keeps the exit
        // status the tool's own, with $0 as the tool and $@ as its arguments.
        const Result r = run({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", PELLUMO_SEND, "--class", "FakeClass",
                              c.message, "0", "1"});
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    }
    EXPECT_EQ(readFile(peer.log), "") << "nothing reached the window";
}

// A name the session's table cannot take (no file may grow here, as on a
// full disk) would be a number no window agrees on: nothing is sent, the
// reason is given, and the status is the session folder's.
TEST(PellumoSend, ARegisteredNameTheTableCannotTakeFailsWithTheSystemsReason) {
    ServedPeer peer;
    const std::string atoms = session::folder() + "/atoms";
    const std::string before = readFile(atoms);
    // ulimit -f 0 makes any write that grows a file fail with EFBIG; ignoring SIGXFSZ, which exec
    // keeps, turns the signal that would kill the tool into that error.
    const Result r = run({"/bin/sh", "-c", "ulimit -f 0 && trap '' XFSZ && exec \"$0\" \"$@\" 2>&1", PELLUMO_SEND,
                          "--class", "FakeClass", "--registered", "NotOnAFullDisk"});
    // Status 3 is the one the session folder's refusals use; the message ends with the system's
    // text for EFBIG.
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out, "pellumo-send: cannot register the message NotOnAFullDisk in the session folder " +
                         session::folder() + ": " + std::strerror(EFBIG) + "\n");
    // The table is byte for byte as before: no part of the new name was written.
    EXPECT_EQ(readFile(atoms), before);
    EXPECT_EQ(readFile(peer.log), "") << "nothing reached the window";
}

// A table with a name for every number takes no new name: that is said as
// it is, not as a disk that is full; a name it holds is still sent.
TEST(PellumoSend, ARegisteredNameATableWithoutAFreeNumberCannotTakeSaysSo) {
    ServedPeer peer;
    const std::string atoms = session::folder() + "/atoms";
    {
        // Appending keeps the existing entries; the stream closes at the end of the block, so the
        // tool reads a flushed table.
        std::ofstream table(atoms, std::ios::app);
        // Every number from 0xC000 to 0xFFFF, 16384 in all, gets a line: the number as four hex
        // digits, a space, and the name's bytes as hex pairs, so 0xC000 is named name49152.
        for (unsigned n = 0xC000; n <= 0xFFFF; ++n) {
            char line[32];
            std::snprintf(line, sizeof line, "%04x ", n);
            table << line;
            for (unsigned char c : "name" + std::to_string(n)) {
                std::snprintf(line, sizeof line, "%02x", c);
                table << line;
            }
            table << "\n";
        }
    }
    const std::string before = readFile(atoms);
    const Result r = run({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", PELLUMO_SEND, "--class", "FakeClass",
                          "--registered", "OneTooMany"});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out, "pellumo-send: cannot register the message OneTooMany in the session folder " +
                         session::folder() + ": every number from 0xC000 to 0xFFFF has a name already\n");
    EXPECT_EQ(readFile(atoms), before);
    EXPECT_EQ(readFile(peer.log), "") << "nothing reached the window";
}

// All end with status 1; the fake does not answer 0x7FFE or 0x7FFF, reports itself ending on
// 0x7FFD and its queue full on a posted 0x7FFC, while a class that matches nothing is reported as
// not found even with 0x7FFF, naming the session folder.
TEST(PellumoSend, AWindowThatDoesNotAnswerIsToldFromOneThatIsNotThereEndingOrFull) {
    ServedPeer peer;
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"--class", "FakeClass", "0x7FFE"}, "pellumo-send: the window did not answer within 5 s\n"},
        {{"--class", "FakeClass", "0x7FFF"}, "pellumo-send: the window did not answer within 5 s\n"},
        {{"--class", "Nope", "0x7FFF"}, "pellumo-send: no window found in the session folder " + session::folder() + "\n"},
        {{"--class", "FakeClass", "0x7FFD"}, "pellumo-send: the window's program is ending\n"},
        {{"--class", "FakeClass", "0x7FFD", "--post"}, "pellumo-send: the window's program is ending\n"},
        {{"--class", "FakeClass", "0x7FFC", "--post"}, "pellumo-send: the window's message queue is full\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", PELLUMO_SEND};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Result r = run(argv);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, c.said);
    }
}

// A stopped program is found by what it last published, listed as not
// answering, and a send to it says that it did not answer; a broadcast
// names each of its windows, waiting for the program once.
TEST(PellumoSend, AStoppedProgramIsListedFoundAndSaidNotToAnswer) {
    ServedPeer peer;
    ASSERT_EQ(::kill(peer.child.pid(), SIGSTOP), 0);
    // The destructor sends SIGCONT on every way out of the test, an early return from a failed
    // ASSERT included, so the peer is never left stopped.
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{peer.child.pid()};
    const std::string pid = std::to_string(peer.child.pid());
    // A post waits 2 s where a send waits 5 s, and the broadcast reports each window of the
    // stopped program on a line of its own.
    const struct {
        std::vector<std::string> args;
        int code;
        std::string said;
    } cases[] = {
        {{"--list"}, 0,
         peer.first + "\tFakeClass\tFake Text\tnot answering\t" + pid + "\n" + peer.second +
             "\tPeerHidden\t\tnot answering\t" + pid + "\n"},
        {{"--class", "FakeClass", "WM_NULL", "0", "0"}, 1, "pellumo-send: the window did not answer within 5 s\n"},
        {{"--class", "FakeClass", "WM_NULL", "0", "0", "--post"}, 1,
         "pellumo-send: the window did not answer within 2 s\n"},
        {{"--broadcast", "WM_NULL"}, 1,
         "pellumo-send: the window " + peer.first + " did not answer within 5 s\n" + "pellumo-send: the window " +
             peer.second + " did not answer within 5 s\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", PELLUMO_SEND};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Result r = run(argv);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.said);
    }
}

// A session folder open to others is refused before anything is listed: nothing on stdout and
// status 3.
TEST(PellumoSend, AnUnsafeSessionFolderIsNamed) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    std::vector<std::string> argv = {PELLUMO_SEND, "--list"};
    Child child(argv, {"PELLUMO_DESKTOP=" + dir.path()});
    EXPECT_EQ(child.readRest(), "");
    EXPECT_EQ(child.wait(), 3);
}
