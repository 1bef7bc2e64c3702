// Keymentor's assistant as a real program on a private X screen: help mode
// brings the character in beside the panel and takes it away again, a real
// right-click on it opens its menu, and without "actor.aal" beside the
// program help mode and the menus still work.
#include "KeymentorSuite.h"
#include "tests/support/DamagedActor.h"
#include "tests/support/Processes.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace pellumo::programs;

namespace {

// XvfbScreen's default geometry, and our sample actor's frame.
constexpr int ScreenWidth = 1280, ScreenHeight = 800, Side = 128;
constexpr int BesideX = ScreenWidth - 220 - Side + 20, BesideY = (ScreenHeight - Side) / 2;

struct XWin {
    std::string id;
    int x = 0, y = 0, w = 0, h = 0;
};

// The top-level X windows that are mapped, with their geometry.
std::vector<XWin> MappedWindows() {
    std::string out;
    RunCommand({"xwininfo", "-root", "-children"}, &out);
    std::vector<XWin> result;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const auto id = line.find("0x");
        // Only the children's lines (the root's and parent's ids head the list).
        if (id == std::string::npos || line.find("window id:") != std::string::npos) continue;
        XWin win;
        win.id = line.substr(id, line.find(' ', id) - id);
        std::string info;
        RunCommand({"xwininfo", "-id", win.id}, &info);
        if (info.find("IsViewable") == std::string::npos) continue;
        auto field = [&](const std::string& name) {
            const auto at = info.find(name);
            return at == std::string::npos ? 0 : std::stoi(info.substr(at + name.size()));
        };
        win.x = field("Absolute upper-left X:");
        win.y = field("Absolute upper-left Y:");
        win.w = field("Width:");
        win.h = field("Height:");
        result.push_back(win);
    }
    return result;
}

// The character's window: mapped, of the actor's frame size.
bool Character(XWin* found = nullptr) {
    for (const XWin& w : MappedWindows())
        if (w.w == Side && w.h == Side) {
            if (found) *found = w;
            return true;
        }
    return false;
}

class KeymentorAssistant : public KeymentorSuite {
protected:
    // Starts the program and waits until the panel stands at the top right.
    std::unique_ptr<Program> StartPanel(const std::string& Path) {
        auto panel = std::make_unique<Program>(Path);
        EXPECT_TRUE(WaitUntil([] {
            int x = 0, y = 0, w = 0, h = 0;
            return XWindowGeometry("Norvik Keymentor", &x, &y, &w, &h) && x == ScreenWidth - 220 && y == 0;
        }, 30s));
        return panel;
    }
    static int Send(const std::vector<std::string>& args) { return SendToWindow(PELLUMO_SEND, "TfrmTunerPanel", args); }
    // The maker of the damage named what.
    static std::function<void(pellumo::testing::ActorImage&)> Damage(const std::string& what) {
        for (const auto& d : pellumo::testing::ActorDamages())
            if (d.what == what) return d.apply;
        throw std::runtime_error(what);
    }
    // A folder of its own holding a copy of the program (with the trial
    // helper beside it, or alone) and our sample actor with the damage
    // Apply; the copy's path.
    std::string ProgramBesideDamagedActor(const std::string& Name,
                                          const std::function<void(pellumo::testing::ActorImage&)>& Apply,
                                          bool WithHelper) const {
        const std::string program = KEYMENTOR_PROGRAM;
        const std::string built = program.substr(0, program.rfind('/'));
        const std::string bare = Folder + "/" + Name;
        RunCommand({"mkdir", "-p", bare});
        EXPECT_EQ(RunCommand({"cp", program, bare + "/keymentor"}), 0);
        if (WithHelper) {
            EXPECT_EQ(RunCommand({"cp", built + "/pellumo-library-trial", bare}), 0);
        }
        pellumo::testing::ActorImage actor(built + "/actor.aal");
        Apply(actor);
        actor.Save(bare + "/actor.aal");
        return bare + "/keymentor";
    }
    // How many boxes have reported a refused actor library.
    size_t RefusedActorBoxes() const {
        std::ifstream in(Folder + "/boxes.log");
        const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        size_t count = 0;
        for (size_t at = log.find("File is not a valid actor library"); at != std::string::npos;
             at = log.find("File is not a valid actor library", at + 1))
            ++count;
        return count;
    }
    QImage Screenshot(const std::string& Name) const {
        const std::string path = Folder + "/" + Name + ".png";
        RunCommand({PELLUMO_SHOT, path});
        return QImage(QString::fromStdString(path));
    }
    static void X(const std::vector<std::string>& Args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), Args.begin(), Args.end());
        RunCommand(argv);
    }
    // Right-clicks at (x, y) until a new window (the menu) is mapped. The
    // panel may be busy for seconds (the tour's start pauses it), so a menu
    // can open long after its click: the windows are compared with those
    // before the first click, and a click is repeated only after a long wait,
    // since a second one would land on the open menu.
    static bool MenuOpensAt(int x, int y) {
        std::set<std::string> before;
        for (const XWin& w : MappedWindows()) before.insert(w.id);
        auto opened = [&] {
            for (const XWin& w : MappedWindows())
                if (!before.count(w.id)) return true;
            return false;
        };
        return WaitUntil([&] {
            if (opened()) return true;
            X({"mousemove", std::to_string(x), std::to_string(y), "click", "3"});
            return WaitUntil(opened, 20s);
        }, 60s);
    }

};

// The library's trial that Parent runs: its helper, or a fork of it where
// it was copied alone (other children come and go: a bus launcher); or 0.
pid_t TrialOf(pid_t Parent) {
    for (const auto& process : pellumo::testing::Processes()) {
        if (process.Parent == Parent && (process.Command == "pellumo-library" || process.Command == "keymentor"))
            return process.Pid;
    }
    return 0;
}

TEST_F(KeymentorAssistant, HelpModeBringsTheCharacterBesideThePanelAndItsMenuCentresIt) {
    auto panel = StartPanel(KEYMENTOR_PROGRAM);
    const QImage before = Screenshot("before");
    EXPECT_FALSE(Character());

    ASSERT_EQ(Send({"WM_HELPMODE", "1", "1"}), 0);
    XWin stage;
    ASSERT_TRUE(WaitUntil([&] { return Character(&stage); }, 20s));
    EXPECT_EQ(stage.x, BesideX);
    EXPECT_EQ(stage.y, BesideY);
    // Its pixels on the screen: in its square, over the panel's left edge,
    // and nothing new left of it.
    QImage shown;
    int changed = 0, leftOfIt = 0;
    ASSERT_TRUE(WaitUntil([&] {
        shown = Screenshot("helpmode");
        changed = leftOfIt = 0;
        for (int y = BesideY; y < BesideY + Side; ++y) {
            for (int x = BesideX; x < BesideX + Side; ++x) changed += shown.pixel(x, y) != before.pixel(x, y);
            for (int x = BesideX - 40; x < BesideX; ++x) leftOfIt += shown.pixel(x, y) != before.pixel(x, y);
        }
        return changed > Side * Side / 5;
    }, 20s));
    EXPECT_EQ(leftOfIt, 0);

    // A real right-click on the character opens its menu; its first item
    // sends the character to the middle of the screen.
    ASSERT_TRUE(MenuOpensAt(BesideX + Side / 2, BesideY + Side / 2));
    Screenshot("menu");
    X({"key", "Down", "Return"});
    EXPECT_TRUE(WaitUntil([&] {
        return Character(&stage) && stage.x == (ScreenWidth - Side) / 2 && stage.y == (ScreenHeight - Side) / 2;
    }, 20s)) << stage.x << "," << stage.y;
    Screenshot("centred");

    ASSERT_EQ(Send({"WM_HELPMODE", "1", "0"}), 0);
    EXPECT_TRUE(WaitUntil([] { return !Character(); }, 20s));
    Screenshot("left");
    EXPECT_TRUE(panel->Running());
    EXPECT_EQ(Send({"WM_CLOSE"}), 0);
    EXPECT_EQ(panel->WaitForExit(20s), 0);
}

TEST_F(KeymentorAssistant, WithoutAnActorHelpModeAndTheMenusStillWork) {
    // The program alone in a folder of its own: no "actor.aal" beside it.
    const std::string bare = Folder + "/bare";
    RunCommand({"mkdir", "-p", bare});
    ASSERT_EQ(RunCommand({"cp", KEYMENTOR_PROGRAM, bare + "/keymentor"}), 0);
    auto panel = StartPanel(bare + "/keymentor");

    // Posted: the panel may be busy for longer than a sent message waits.
    ASSERT_EQ(Send({"WM_HELPMODE", "1", "1", "--post"}), 0);
    EXPECT_TRUE(panel->Running());
    EXPECT_FALSE(Character());
    // The panel's menu opens and closes.
    ASSERT_TRUE(MenuOpensAt(ScreenWidth - 110, 300));
    Screenshot("menu");
    X({"key", "Escape"});
    ASSERT_EQ(Send({"WM_HELPMODE", "1", "0", "--post"}), 0);
    EXPECT_TRUE(panel->Running());
    EXPECT_EQ(Send({"WM_CLOSE", "--post"}), 0);
    EXPECT_EQ(panel->WaitForExit(30s), 0);
}

// The tutorial bubble of a key beside the character opens below it: the
// character stays on top of the program's other windows.
TEST_F(KeymentorAssistant, TheCharacterStaysAboveTheTutorialBubble) {
    auto panel = StartPanel(KEYMENTOR_PROGRAM);
    // Posted: the panel may be busy for longer than a sent message waits.
    ASSERT_EQ(Send({"WM_HELPMODE", "1", "1", "--post"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return Character(); }, 20s));
    // xwininfo lists the root's children from the top of the stack down.
    int stage = -1, bubble = -1;
    auto bothShown = [&] {
        const auto windows = MappedWindows();
        stage = bubble = -1;
        for (int i = 0; i < int(windows.size()); ++i) {
            if (windows[i].w == Side && windows[i].h == Side) stage = i;
            if (windows[i].w == 800 && windows[i].h == 357) bubble = i;
        }
        return stage >= 0 && bubble >= 0;
    };
    // Mute: its bubble reaches over the character. A key that comes while
    // help mode is still being entered may show nothing: it is sent again.
    ASSERT_TRUE(WaitUntil([&] {
        Send({"WM_REMOTEKEY", "1", "24"});
        return WaitUntil(bothShown, 3s);
    }, 30s));
    Screenshot("bubble");
    EXPECT_LT(stage, bubble) << "the character above the bubble";
    EXPECT_EQ(Send({"WM_CLOSE", "--post"}), 0);
    EXPECT_EQ(panel->WaitForExit(30s), 0);
}

// A damaged actor.aal beside the program: a broken copy cut short, or a
// library whose own code faults as it loads or unloads. Each time the error
// box, then a panel without a character that runs on and ends well. The
// program is tried with its helper beside it, and copied alone.
TEST_F(KeymentorAssistant, ADamagedActorIsReportedAndThePanelRuns) {
    using pellumo::testing::ActorImage;
    const struct {
        const char* what;
        std::function<void(ActorImage&)> apply;
        bool withHelper;
    } cases[] = {
        {"cut short", [](ActorImage& a) { a.Bytes.resize(120000); }, true},
        {"ud2 in the start-up code", Damage("ud2 in the start-up code"), true},
        {"start-up function at 0", Damage("start-up function at 0"), true},
        {"string table outside the image", Damage("string table outside the image"), true},
        {"end function far away (unloading)", Damage("end function far away (unloading)"), true},
        {"ud2 in the start-up code, the program copied alone", Damage("ud2 in the start-up code"), false},
    };
    size_t reported = 0;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.what);
        auto panel = StartPanel(ProgramBesideDamagedActor("case" + std::to_string(k), c.apply, c.withHelper));
        EXPECT_TRUE(WaitUntil([&] { return RefusedActorBoxes() == reported + 1; }, 20s)) << RefusedActorBoxes();
        reported = RefusedActorBoxes();
        ASSERT_EQ(Send({"WM_HELPMODE", "1", "1"}), 0);
        EXPECT_TRUE(panel->Running());
        EXPECT_FALSE(Character());
        ASSERT_EQ(Send({"WM_HELPMODE", "1", "0"}), 0);
        EXPECT_EQ(Send({"WM_CLOSE"}), 0);
        EXPECT_EQ(panel->WaitForExit(20s), 0);
    }
}

// An actor library whose own code never returns, as it loads or in
// GetActorInfo: the panel waits for its trial only briefly, so messages sent
// as soon as the panel's window is there are answered within the sender's
// wait, and the library is refused with the usual box. A panel killed
// meanwhile leaves no trial looping behind it.
TEST_F(KeymentorAssistant, AHangingActorIsRefusedAndThePanelAnswersMeanwhile) {
    using pellumo::testing::ActorImage;
    const struct {
        const char* what;
        std::function<void(ActorImage&)> apply;
    } cases[] = {
        {"start-up code that never returns", [](ActorImage& a) { a.Poke(a.Section(".init").sh_offset, {0xeb, 0xfe}); }},
        {"GetActorInfo never returns", Damage("GetActorInfo never returns")},
    };
    size_t reported = 0;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.what);
        Program panel(ProgramBesideDamagedActor("hang" + std::to_string(k), c.apply, true));
        pellumo::session::WindowInfo window;
        // Looked for often: the first message should come before the trial.
        ASSERT_TRUE(WaitUntil([&] {
            return FindSessionWindow("TfrmTunerPanel", &window) && window.pid == panel.Pid();
        }, 30s, 1ms));
        // Sent, not posted: each waits for the panel's answer.
        EXPECT_EQ(Send({"WM_NULL"}), 0);
        EXPECT_EQ(Send({"WM_REMOTEKEY", "1", "3"}), 0);
        EXPECT_TRUE(WaitUntil([&] { return RefusedActorBoxes() == reported + 1; }, 20s)) << RefusedActorBoxes();
        reported = RefusedActorBoxes();
        EXPECT_TRUE(panel.Running());
        EXPECT_EQ(Send({"WM_CLOSE"}), 0);
        EXPECT_EQ(panel.WaitForExit(20s), 0);
    }
    for (bool withHelper : {true, false}) {
        SCOPED_TRACE(withHelper ? "the panel killed during the trial" : "the panel copied alone killed during the trial");
        Program panel(ProgramBesideDamagedActor("hang-killed" + std::to_string(withHelper), cases[1].apply, withHelper));
        pid_t trial = 0;
        ASSERT_TRUE(WaitUntil([&] { return (trial = TrialOf(panel.Pid())) > 0; }, 30s, 1ms));
        ASSERT_EQ(::kill(panel.Pid(), SIGKILL), 0);
        // It ends by itself: it does not go on looping in the library for ever.
        EXPECT_TRUE(WaitUntil([&] { return !pellumo::testing::Running(trial); }, 20s));
        if (pellumo::testing::Running(trial)) ::kill(trial, SIGKILL);
    }
}

// While the character plays its show animation, entering help mode waits
// and the panel handles what else arrives: whatever that is, the panel ends
// up as the last message leaves it, and nothing asks the user anything.
TEST_F(KeymentorAssistant, MessagesDuringTheShowEndInTheStateOfTheLast) {
    using Messages = std::vector<std::vector<std::string>>;
    const Messages on{{"WM_HELPMODE", "1", "1"}}, off{{"WM_HELPMODE", "1", "0"}}, key{{"WM_REMOTEKEY", "1", "3"}};
    Messages rounds;
    for (int round = 0; round < 100; ++round)
        for (const Messages* m : {&on, &key, &off}) rounds.push_back(m->front());
    const struct {
        const char* name;
        Messages posted;
        bool mutedAtEnd;
    } cases[] = {
        {"on", on, false},
        {"on, off", {on[0], off[0]}, true},
        {"on, key", {on[0], key[0]}, false},
        {"100 x on, key, off", rounds, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunCommand({PELLUMO_MIXER_TOOL, "set", "mute"});
        auto panel = StartPanel(KEYMENTOR_PROGRAM);
        // A key first, so that the panel shows the keys that follow also
        // when the tour has not begun yet.
        ASSERT_EQ(Send({"WM_REMOTEKEY", "1", "4", "--post"}), 0);
        for (auto message : c.posted) {
            message.push_back("--post");
            ASSERT_EQ(Send(message), 0);
        }
        // The close comes while the panel is still at the messages: the
        // quit it leads to must end the program wherever it is taken.
        ASSERT_EQ(Send({"WM_CLOSE", "--post"}), 0);
        EXPECT_EQ(panel->WaitForExit(20s), 0);
        std::string mixer;
        RunCommand({PELLUMO_MIXER_TOOL, "get"}, &mixer);
        EXPECT_EQ(mixer.find("[off]") != std::string::npos, c.mutedAtEnd) << mixer;
        std::ifstream boxes(Folder + "/boxes.log");
        std::stringstream shown;
        shown << boxes.rdbuf();
        EXPECT_EQ(shown.str(), "");
    }
}

// A close that another program posts while a menu is open (the panel's, or
// the character's in help mode) reaches the panel, as Windows' menu loops
// dispatch posted messages: the close ends the program, and the menu with it.
TEST_F(KeymentorAssistant, ACloseOrQuitPostedWhileAMenuIsOpenEndsTheProgram) {
    const struct {
        const char* name;
        bool character;
        const char* message;
        int y = 300;  // where the panel is right-clicked
    } cases[] = {
        {"the panel's menu, WM_CLOSE", false, "WM_CLOSE"},
        {"the panel's menu from the key-name strip, WM_CLOSE", false, "WM_CLOSE", 500},
        {"the character's menu, WM_CLOSE", true, "WM_CLOSE"},
        {"the character's menu, WM_QUIT", true, "WM_QUIT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = StartPanel(KEYMENTOR_PROGRAM);
        if (c.character) {
            // Posted: the panel may be busy for longer than a sent message waits.
            ASSERT_EQ(Send({"WM_HELPMODE", "1", "1", "--post"}), 0);
            ASSERT_TRUE(WaitUntil([&] { return Character(); }, 20s));
            ASSERT_TRUE(MenuOpensAt(BesideX + Side / 2, BesideY + Side / 2));
        } else {
            ASSERT_TRUE(MenuOpensAt(ScreenWidth - 110, c.y));
        }
        Screenshot("menu");
        ASSERT_EQ(Send({c.message, "--post"}), 0);
        EXPECT_EQ(panel->WaitForExit(20s), 0);
    }
}

}  // namespace
