// The radio in its desktop session as pellumo-send meets it: reached again
// after its session folder changed under it, and told from a missing window
// while it is stopped. Each test has a session folder of its own, which it
// changes; only the programs it starts use it.
#include "tests/support/ProgramHarness.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellumo::programs;

namespace {

constexpr const char* kLost = "pellumo: other programs can no longer reach this one's windows (";

class FmSession : public ProgramSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen->Ready());
        folder = MakeTestFolder();
        UseRadioFiles(folder, pellumo::testing::StandardCardLines);
        desktop = folder + "/desktop";
        ASSERT_EQ(::mkdir(desktop.c_str(), 0700), 0);
        ::setenv("PELLUMO_DESKTOP", desktop.c_str(), 1);
    }

    // fm with its error output in a file, once pellumo-send reaches it.
    std::unique_ptr<Program> StartRadio() {
        auto fm = std::make_unique<Program>(
            "/bin/sh", std::vector<std::string>{"-c", "exec \"$0\" 2>\"$1\"", FM_PROGRAM, folder + "/errors"});
        EXPECT_TRUE(WaitUntil([&] { return Reached(); }, 20s));
        return fm;
    }

    // pellumo-send with args: its status, and what it printed on both outputs.
    int Send(const std::vector<std::string>& args, std::string* said = nullptr) {
        std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", PELLUMO_SEND};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        const int status = RunCommand(argv, &out);
        if (said) *said = out;
        return status;
    }

    bool Reached() { return Send({"--class", "TMainForm", "WM_NULL", "0", "0"}) == 0; }

    std::string Errors() const {
        std::ifstream in(folder + "/errors");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string folder, desktop;
};

// A folder put in the place of dir in one step; the old entry is thrown away.
void ReplaceWithFolder(const std::string& d) {
    ASSERT_EQ(::mkdir((d + ".new").c_str(), 0700), 0);
    ASSERT_EQ(::renameat2(AT_FDCWD, (d + ".new").c_str(), AT_FDCWD, d.c_str(), RENAME_EXCHANGE), 0);
    std::filesystem::remove_all(d + ".new");
}

TEST_F(FmSession, AfterItsSessionFolderChangesTheRadioIsReachedAgainOrSaysItCannotBe) {
    const struct {
        const char* what;
        std::function<void(const std::string& desktop)> change;
        // Where nobody can reach it: what makes the folder usable again.
        std::function<void(const std::string& desktop)> restore;
    } cases[] = {
        // As a cleaner of old files in /tmp does.
        {"removed",
         [](const std::string& d) {
             // The radio may make its entries again while they go: what stays is its.
             std::error_code ignored;
             std::filesystem::remove_all(d, ignored);
         },
         nullptr},
        {"replaced by a new one", ReplaceWithFolder, nullptr},
        {"made 0777", [](const std::string& d) { ASSERT_EQ(::chmod(d.c_str(), 0777), 0); },
         [](const std::string& d) { ASSERT_EQ(::chmod(d.c_str(), 0700), 0); }},
        // A link in its place sends no event when a folder comes back.
        {"replaced by a symbolic link",
         [](const std::string& d) {
             ASSERT_EQ(::mkdir((d + ".elsewhere").c_str(), 0700), 0);
             ASSERT_EQ(::symlink((d + ".elsewhere").c_str(), (d + ".link").c_str()), 0);
             ASSERT_EQ(::renameat2(AT_FDCWD, (d + ".link").c_str(), AT_FDCWD, d.c_str(), RENAME_EXCHANGE), 0);
             std::filesystem::remove_all(d + ".link");
         },
         ReplaceWithFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder + "/errors");
        auto fm = StartRadio();
        c.change(desktop);
        if (!c.restore) {
            EXPECT_TRUE(WaitUntil([&] { return Reached(); }, 20s));
            EXPECT_EQ(Errors().find(kLost), std::string::npos) << Errors();
        } else {
            // Nobody can reach it now: it says so once, and is reached
            // again once the folder is usable.
            EXPECT_TRUE(WaitUntil([&] { return Errors().find(kLost) != std::string::npos; }, 20s));
            EXPECT_EQ(Send({"--list"}), 3);
            c.restore(desktop);
            EXPECT_TRUE(WaitUntil([&] { return Reached(); }, 20s));
            EXPECT_EQ(Errors().find(kLost), Errors().rfind(kLost)) << Errors();
        }
        EXPECT_EQ(Send({"--class", "TMainForm", "WM_CLOSE"}), 0);
        EXPECT_EQ(fm->WaitForExit(20s), 0);
    }
}

// A program stopped in the middle of adding a name to the session's table
// of registered messages holds its lock: a radio started meanwhile waits for
// it only briefly, comes up, and ends with the end of the session.
TEST_F(FmSession, ARadioStartedWhileAStoppedProgramHoldsTheSessionsTableComesUpAndEnds) {
    const int held = ::open((desktop + "/atoms").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    struct Release {
        int fd;
        ~Release() { ::close(fd); }
    } release{held};
    auto fm = StartRadio();
    ASSERT_EQ(::kill(fm->Pid(), SIGTERM), 0);
    EXPECT_EQ(fm->WaitForExit(30s), 0);
}

TEST_F(FmSession, AStoppedRadioIsListedAsNotAnsweringAndWhatItDidNotTakeIsNotCarriedOutLater) {
    auto fm = StartRadio();
    ASSERT_EQ(::kill(fm->Pid(), SIGSTOP), 0);
    struct Resume {
        int pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{fm->Pid()};

    std::string said;
    EXPECT_EQ(Send({"--class", "TMainForm", "WM_NULL", "0", "0"}, &said), 1);
    EXPECT_EQ(said, "pellumo-send: the window did not answer within 5 s\n");

    EXPECT_EQ(Send({"--list"}, &said), 0);
    const std::string pid = std::to_string(fm->Pid());
    EXPECT_NE(said.find("\tTMainForm\tFM Form\tnot answering\t" + pid + "\n"), std::string::npos) << said;
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);)
        if (line.ends_with("\t" + pid)) {
            EXPECT_NE(line.find("\tnot answering\t"), std::string::npos) << line;
        }

    // A close that the radio did not take while stopped is not carried out
    // once it goes on: its sender was told that it did not arrive.
    EXPECT_EQ(Send({"--class", "TMainForm", "WM_CLOSE", "0", "0", "--post"}, &said), 1);
    EXPECT_EQ(said, "pellumo-send: the window did not answer within 2 s\n");
    EXPECT_EQ(Send({"--class", "TMainForm", "WM_CLOSE", "0", "0"}, &said), 1);
    EXPECT_EQ(said, "pellumo-send: the window did not answer within 5 s\n");

    ::kill(fm->Pid(), SIGCONT);
    EXPECT_TRUE(WaitUntil([&] { return Reached(); }, 20s));
    EXPECT_TRUE(Reached());
    EXPECT_TRUE(fm->Running());
    EXPECT_EQ(Send({"--class", "TMainForm", "WM_CLOSE"}), 0);
    EXPECT_EQ(fm->WaitForExit(20s), 0);
}

}  // namespace
