// What the programs say on their error output, as a terminal under ./run
// shows it (message boxes there too): each problem once, with its cause,
// and a second copy says why no new window appears.
#include "tests/support/ProgramHarness.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace pellumo;
using namespace pellumo::programs;

namespace {

std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ProgramMessages : public ProgramSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen->Ready());
        Folder = MakeTestFolder();
        UseRadioFiles(Folder, pellumo::testing::StandardCardLines);
        // As ./run without a display has them: on the terminal.
        setenv("PELLUMO_MESSAGEBOX_LOG", "/dev/stderr", 1);
        setenv("PELLUMO_SPEECH", "none", 1);
    }

    // The program with the extra environment (NAME=VALUE words) and its
    // error output in errFile; the process is the program itself.
    static std::unique_ptr<Program> Start(const std::string& errFile, const std::vector<std::string>& env,
                                          const std::string& program) {
        std::vector<std::string> args{"-c", "exec env \"$@\" 2>\"$0\"", errFile};
        args.insert(args.end(), env.begin(), env.end());
        args.push_back(program);
        return std::make_unique<Program>("/bin/sh", args);
    }

    // A second copy's exit status and everything it printed.
    static int StartSecondCopy(const std::string& program, std::string* said) {
        return RunCommand({"/bin/sh", "-c", "exec \"$0\" 2>&1", program}, said);
    }

    static bool ShowsWindow(const std::string& title) {
        std::string ids;
        return RunCommand({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, &ids) == 0 && !ids.empty();
    }

    std::string Folder;
};

// Each problem the radio meets is named once in the whole run, start to end
// (the settings are read at start and saved at exit).
TEST_F(ProgramMessages, TheRadioNamesEachProblemOnceWithItsCause) {
    const std::string registry = Folder + "/registry.reg";
    const std::string refused = Folder + "/read-only-desktop";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> env;
        std::string said;    // the whole output, or its start where a time follows
        bool wholeOutput;
        bool endsByItself;   // else it runs until the end of the session (SIGTERM)
    };
    const std::vector<Case> cases = {
        {"damaged registry", [&] { std::ofstream(registry) << "not a registry\n"; }, {},
         "Pellumo FM Radio\tThe registry file " + registry + " is damaged (line 1: ", false, false},
        {"unreadable registry", [&] { ASSERT_EQ(::mkdir(registry.c_str(), 0700), 0); }, {},
         "pellumo: Cannot read the registry file " + registry + ": it is not a regular file\n", true, false},
        {"session folder not writable", [&] { ASSERT_EQ(::mkdir(refused.c_str(), 0500), 0); },
         {"PELLUMO_DESKTOP=" + refused},
         "pellumo: no desktop session (session folder \"" + refused +
             "\" refused: its mode is 0500, so you cannot write in it; it must be 0700); windows stay private to "
             "this process\n",
         true, false},
        {"missing card file", [] {}, {"PELLUMO_CARD=" + Folder + "/missing.card"},
         "pellumo: card file " + Folder + "/missing.card cannot be read: No such file or directory; no card installed\n"
         "Pellumo FM Radio\tCouldn't find Pellumo FM Radio hardware, please check your tuner card\n",
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::rmdir(registry.c_str());
        ::unlink(registry.c_str());
        c.arrange();
        const std::string err = Folder + "/" + c.name + ".err";
        auto fm = Start(err, c.env, FM_PROGRAM);
        if (!c.endsByItself) {
            ASSERT_TRUE(WaitUntil([&] { return ShowsWindow("FM Form") && !ReadText(err).empty(); }, 20s))
                << ReadText(err);
            ::kill(fm->Pid(), SIGTERM);
        }
        EXPECT_EQ(fm->WaitForExit(20s), 0);
        const std::string said = ReadText(err);
        if (c.wholeOutput) {
            EXPECT_EQ(said, c.said);
        } else {
            EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
    }
}

TEST_F(ProgramMessages, ASecondCopySaysWhyNoNewWindowAppears) {
    const struct {
        const char* program;
        const char* windowClass;
        const char* said;
    } cases[] = {
        {FM_PROGRAM, "TMainForm",
         "fm: already running in this session; this copy ends (pellumo-send --class TMainForm --registered "
         "Norvik_FM brings the running one to the front)\n"},
        {KEYMENTOR_PROGRAM, "TfrmTunerPanel",
         "keymentor: already running in this session; the running panel comes to the front and this copy ends\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string err = Folder + "/first.err";
        auto first = Start(err, {}, c.program);
        ASSERT_TRUE(WaitUntil([&] {
            session::WindowInfo info;
            return FindSessionWindow(c.windowClass, &info) && info.visible;
        }, 20s));
        std::string said;
        EXPECT_EQ(StartSecondCopy(c.program, &said), 0);
        EXPECT_EQ(said, c.said);
        EXPECT_TRUE(first->Running());
        EXPECT_EQ(SendToWindow(PELLUMO_SEND, c.windowClass, {"WM_CLOSE", "0", "0", "--post"}), 0);
        EXPECT_EQ(first->WaitForExit(20s), 0);
        EXPECT_EQ(ReadText(err), "");
    }
}

// The radio asks for the notification area when it goes to the tray.
TEST_F(ProgramMessages, AnUnknownTrayChoiceIsNamedOnce) {
    const std::string err = Folder + "/fm.err";
    auto fm = Start(err, {"PELLUMO_TRAY=bogus"}, FM_PROGRAM);
    ASSERT_TRUE(WaitUntil([] { return ShowsWindow("FM Form"); }, 20s));
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(SendToWindow(PELLUMO_SEND, "TMainForm", {"WM_SYSCOMMAND", "0xF020"}), 0);  // SC_MINIMIZE
        EXPECT_EQ(SendToWindow(PELLUMO_SEND, "TMainForm", {"--registered", "Norvik_FM"}), 0);  // back again
    }
    EXPECT_EQ(SendToWindow(PELLUMO_SEND, "TMainForm", {"WM_CLOSE", "0", "0", "--post"}), 0);
    EXPECT_EQ(fm->WaitForExit(20s), 0);
    // Without a desktop area, auto has none: each minimize meets the icon's own error box.
    const std::string box = "Pellumo FM Radio\tCannot create shell notification icon.\n";
    EXPECT_EQ(ReadText(err), "pellumo: PELLUMO_TRAY=bogus is not one of auto, yes, no; auto is used\n" + box + box);
}

TEST_F(ProgramMessages, AnUnknownSpeechEngineIsNamedOnce) {
    const std::string err = Folder + "/keymentor.err";
    auto panel = Start(err, {"PELLUMO_SPEECH=bogus"}, KEYMENTOR_PROGRAM);
    ASSERT_TRUE(WaitUntil([] {
        session::WindowInfo info;
        return FindSessionWindow("TfrmTunerPanel", &info) && info.visible;
    }, 20s));
    // Help mode and keys, which would speak.
    for (const std::vector<std::string>& message :
         {std::vector<std::string>{"WM_HELPMODE", "1", "1"}, {"WM_REMOTEKEY", "1", "18"}, {"WM_REMOTEKEY", "1", "1"},
          {"WM_HELPMODE", "1", "0"}})
        EXPECT_EQ(SendToWindow(PELLUMO_SEND, "TfrmTunerPanel", message), 0);
    EXPECT_EQ(SendToWindow(PELLUMO_SEND, "TfrmTunerPanel", {"WM_CLOSE", "0", "0", "--post"}), 0);
    EXPECT_EQ(panel->WaitForExit(20s), 0);
    EXPECT_EQ(ReadText(err), "pellumo: PELLUMO_SPEECH=bogus is not one of espeak, none, log:FILE; no speech\n");
}

}  // namespace
