// The real wexmore, started with a private PATH whose regsvr32 is a script
// (or missing, or not a program), a chosen Windows version and a message-box
// log; what it leaves in the log is what a user would have seen.
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <cstring>
#include <string>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kCaption = "Norvik Malvora Register Tool";
const std::string kFirstNotFound = kCaption + "\tCan't find Orbisk.dll file.\\n\\nPlease check whether the file exists or not.\n";
const std::string kBothStarted = kCaption + "\tRegsvr Orbisk.dll & Fendral.dll successfully.\n";

enum class Regsvr32 { Script, Missing, NotExecutable, BadFormat };

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class WexmoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pellumo-wexmore-XXXXXX";
        FRoot = mkdtemp(pattern);
        FBin = FRoot / "bin";
        fs::create_directories(FBin);
        FLog = FRoot / "boxes.log";
        FCalls = FRoot / "calls";
    }
    // wexmore does not wait for the registrations it starts, so a script
    // may still be appending to its call list here: try again until the
    // folder is gone.
    void TearDown() override {
        pellumo::testing::WaitUntil([&] {
            std::error_code error;
            fs::remove_all(FRoot, error);
            return !error;
        });
        fs::remove_all(FRoot);
    }

    void install(Regsvr32 kind) {
        const fs::path exe = FBin / "regsvr32";
        // Each run appends its arguments as one line.
        const std::string script = "#!/bin/sh\necho \"$*\" >> '" + FCalls.string() + "'\n";
        switch (kind) {
        case Regsvr32::Script:
            std::ofstream(exe) << script;
            fs::permissions(exe, fs::perms::owner_all);
            break;
        case Regsvr32::NotExecutable:
            std::ofstream(exe) << script;
            fs::permissions(exe, fs::perms::owner_read | fs::perms::owner_write);
            break;
        case Regsvr32::BadFormat:
            std::ofstream(exe) << "MZ\x90 not a program for this system\n";
            fs::permissions(exe, fs::perms::owner_all);
            break;
        case Regsvr32::Missing:
            break;
        }
    }

    static pid_t start(std::vector<std::string> argvText, std::vector<std::string> env) {
        std::vector<char*> argv, envp;
        for (auto& a : argvText) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid;
        return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
    }

    static int exitCode(pid_t pid) {
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs wexmore to its end and returns its exit code.
    int run(const std::vector<std::string>& args, const std::string& winver) {
        std::vector<std::string> argv = {WEXMORE_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return exitCode(start(argv, {"PATH=" + FBin.string(), "PELLUMO_WINVER=" + winver,
                                     "PELLUMO_MESSAGEBOX_LOG=" + FLog.string(), "QT_QPA_PLATFORM=offscreen"}));
    }

    std::string log() { return fs::exists(FLog) ? readText(FLog) : std::string(); }

    // The two regsvr32 runs; wexmore does not wait for them, so we do.
    std::string calls() {
        pellumo::testing::WaitUntil([&] {
            const std::string text = fs::exists(FCalls) ? readText(FCalls) : "";
            return std::count(text.begin(), text.end(), '\n') >= 2;
        });
        return readText(FCalls);
    }

    fs::path FRoot, FBin, FLog, FCalls;
};

TEST_F(WexmoreTest, ReportsWhatTheStartsGave) {
    struct Case {
        Regsvr32 regsvr32;
        std::string winver;
        std::string expectedLog;
    };
    const Case cases[] = {
        {Regsvr32::Script, "nt:5.1", kBothStarted},
        {Regsvr32::Script, "nt:5.0", kBothStarted},
        {Regsvr32::Script, "nt:6.0", kBothStarted},
        {Regsvr32::Missing, "nt:5.1", kFirstNotFound},  // both 2: only the first message
        {Regsvr32::NotExecutable, "nt:5.1", ""},        // 11 and 11: no rule matches
        {Regsvr32::BadFormat, "nt:5.1", ""},
        // Unsupported systems: nothing runs, so not even the missing program is noticed.
        {Regsvr32::Missing, "nt:4.0", ""},
        {Regsvr32::Missing, "9x", ""},
        {Regsvr32::Script, "9x", ""},
        {Regsvr32::Missing, "fail", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.winver + " regsvr32 kind " + std::to_string(static_cast<int>(c.regsvr32)));
        fs::remove(FBin / "regsvr32");
        fs::remove(FLog);
        install(c.regsvr32);
        EXPECT_EQ(run({}, c.winver), 0);
        EXPECT_EQ(log(), c.expectedLog);
    }
}

TEST_F(WexmoreTest, StartsBothRegistrationsAlsoWhenSilent) {
    install(Regsvr32::Script);
    EXPECT_EQ(run({"1"}, "nt:5.1"), 0);
    // The two run side by side, so either may write first.
    const std::string text = calls();
    EXPECT_TRUE(text == "/s orbisk.dll\n/s Fendral.dll\n" || text == "/s Fendral.dll\n/s orbisk.dll\n") << text;
    EXPECT_EQ(log(), "");
}

TEST_F(WexmoreTest, TheArgumentOneSilencesEveryMessage) {
    struct Case {
        std::vector<std::string> args;
        bool silent;
    };
    const Case cases[] = {
        {{"1"}, true},
        {{"  1"}, true},  // the blanks after the program's name are skipped
        {{"1 "}, false},
        {{"1", ""}, false},
        {{"01"}, false},
        {{"/1"}, false},
        {{"2"}, false},
        {{}, false},
    };
    for (Regsvr32 kind : {Regsvr32::Missing, Regsvr32::Script}) {
        fs::remove(FBin / "regsvr32");
        install(kind);
        for (const Case& c : cases) {
            SCOPED_TRACE((c.args.empty() ? std::string("(none)") : "'" + c.args[0] + "'") + " of " + std::to_string(c.args.size()));
            fs::remove(FLog);
            EXPECT_EQ(run(c.args, "nt:5.1"), 0);
            EXPECT_EQ(log(), c.silent ? "" : (kind == Regsvr32::Missing ? kFirstNotFound : kBothStarted));
        }
    }
}

// Without the log, the message is a real box on the display, and wexmore
// ends only when it is answered.
TEST_F(WexmoreTest, OnADisplayTheBoxWaitsForItsAnswer) {
    if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "needs Xvfb and xdotool";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t xvfb = fork();
    if (xvfb == 0) {
        close(ready[0]);
        const std::string fd = std::to_string(ready[1]);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0", "800x600x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    // Stopped however the test ends; the pipe stays open, as Xvfb writes to it again.
    struct Stop {
        pid_t pid;
        int fd;
        ~Stop() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            close(fd);
        }
    } stop{xvfb, ready[0]};
    char number[16] = {};
    const ssize_t n = read(ready[0], number, sizeof number - 1);
    ASSERT_GT(n, 0) << "Xvfb did not start";
    const std::string display = ":" + std::string(number, std::strcspn(number, "\n"));

    const fs::path runtime = FRoot / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const std::vector<std::string> env = {"PATH=" + FBin.string(), "DISPLAY=" + display, "PELLUMO_WINVER=nt:5.1",
                                          "HOME=" + FRoot.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                                          // what D-Bus and fontconfig keep until exit is not ours to report
                                          "ASAN_OPTIONS=detect_leaks=0"};
    const pid_t wexmore = start({WEXMORE_PATH}, env);
    ASSERT_GT(wexmore, 0);

    // Found only once the box is mapped; then Enter answers OK.
    const std::vector<std::string> toolEnv = {"DISPLAY=" + display, "PATH=/usr/bin:/bin"};
    EXPECT_EQ(exitCode(start({"/usr/bin/timeout", "60", "/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name",
                              "^Norvik Malvora Register Tool$"}, toolEnv)), 0);
    EXPECT_EQ(waitpid(wexmore, nullptr, WNOHANG), 0) << "wexmore ended before its box was answered";
    // The desktop knows the box by the program's name.
    EXPECT_EQ(exitCode(start({"/usr/bin/sh", "-c", "W=$(xdotool search --name '^Norvik Malvora Register Tool$' | head -1) && "
                                                   "xprop -id \"$W\" WM_CLASS | grep -qF '\"wexmore\", \"Wexmore\"'"}, toolEnv)), 0);
    EXPECT_EQ(exitCode(start({"/usr/bin/sh", "-c", "W=$(xdotool search --name '^Norvik Malvora Register Tool$' | head -1) && "
                                                   "xdotool windowfocus --sync \"$W\" key Return"}, toolEnv)), 0);

    int status = -1;
    pellumo::testing::WaitUntil([&] { return waitpid(wexmore, &status, WNOHANG) != 0; }, std::chrono::seconds(30));
    if (status == -1) {
        kill(wexmore, SIGKILL);
        waitpid(wexmore, nullptr, 0);
        ADD_FAILURE() << "the box did not take its answer";
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

}  // namespace
