// The real wexmore, started with a private PATH whose regsvr32 is a script
// (or missing, or not a program), a chosen Windows version and a message-box
// log; what it leaves in the log is what a user would have seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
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
    void TearDown() override { fs::remove_all(FRoot); }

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

    // Runs wexmore to its end and returns its exit code.
    int run(const std::vector<std::string>& args, const std::string& winver) {
        std::vector<std::string> env = {
            "PATH=" + FBin.string(),
            "PELLUMO_WINVER=" + winver,
            "PELLUMO_MESSAGEBOX_LOG=" + FLog.string(),
            "QT_QPA_PLATFORM=offscreen",
        };
        std::vector<std::string> argvText = {WEXMORE_PATH};
        argvText.insert(argvText.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (auto& a : argvText) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid;
        if (posix_spawn(&pid, WEXMORE_PATH, nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string log() { return fs::exists(FLog) ? readText(FLog) : std::string(); }

    // The two regsvr32 runs; wexmore does not wait for them, so we do.
    std::string calls() {
        for (int i = 0; i < 1000; ++i) {
            const std::string text = fs::exists(FCalls) ? readText(FCalls) : "";
            if (std::count(text.begin(), text.end(), '\n') >= 2) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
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

}  // namespace
