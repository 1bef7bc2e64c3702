// Keymentor as a real program on a private X screen: the slide-in to the
// top right, the single instance, key messages, and help mode with the
// session mixer's master line, the tutorial bubbles and speech.
#include "KeymentorSuite.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/TestWorld.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace pellumo;
using namespace pellumo::programs;

namespace {

// The screen of XvfbScreen's default geometry.
constexpr int ScreenWidth = 1280;

class KeymentorProgram : public KeymentorSuite {
protected:
    static bool Window(const std::string& className, session::WindowInfo* info) {
        return FindSessionWindow(className, info);
    }
    static bool Shown(const std::string& className) {
        session::WindowInfo info;
        return Window(className, &info) && info.visible;
    }

    // Starts keymentor and waits until the panel has slid in and bounced:
    // mapped at the top right of the screen.
    std::unique_ptr<Program> StartPanel(const std::string& Path = KEYMENTOR_PROGRAM) {
        auto panel = std::make_unique<Program>(Path);
        EXPECT_TRUE(WaitUntil([] {
            int x = 0, y = 0, w = 0, h = 0;
            return Shown("TfrmTunerPanel") && XWindowGeometry("Norvik Keymentor", &x, &y, &w, &h) &&
                   x == ScreenWidth - 220 && y == 0;
        }, 30s));
        return panel;
    }

    static int Send(const std::vector<std::string>& args) {
        std::vector<std::string> argv{PELLUMO_SEND};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string printed;
        return RunCommand(argv, &printed);
    }

    // A picture of the X screen.
    QImage Screenshot() const {
        const std::string path = Folder + "/screen.png";
        std::remove(path.c_str());  // a failed shot reads as none, not as the last one
        RunCommand({PELLUMO_SHOT, path});
        return QImage(QString::fromStdString(path));
    }
    // A pixel of the panel at the top right, in the panel's own coordinates.
    // A picture that could not be taken is taken again: black would pass
    // for a dimmed key.
    QRgb PanelPixel(int x, int y) const {
        QImage screen;
        EXPECT_TRUE(WaitUntil([&] { return !(screen = Screenshot()).isNull(); }, 30s));
        return screen.isNull() ? 0 : screen.pixel(ScreenWidth - 220 + x, y);
    }
    // A text scrolls in the marquee (white on black at 24, 480, 169 x 41):
    // a key's name once the tour has begun, or help mode's prompt; before
    // either the marquee is empty. The panel must stand at rest at the top:
    // while it slides in or bounces, its white key labels pass through the
    // marquee's band too.
    bool MarqueeShowsText() const { return MarqueeColumnsWithText() > 0; }
    // How many of the marquee's pixel columns show text; 0 while the panel
    // is not at rest.
    int MarqueeColumnsWithText() const {
        const QImage screen = Screenshot();
        if (screen.isNull()) return 0;
        const QRgb power = screen.pixel(ScreenWidth - 220 + 40, 46);  // the red power key
        const QRgb body = screen.pixel(ScreenWidth - 220 + 48, 26);   // the dark case above it
        if (!(qRed(power) > 150 && qGreen(power) < 90 && qBlue(power) < 90)) return 0;
        if (!(qRed(body) > 30 && qRed(body) < 90 && qBlue(body) > 40 && qBlue(body) < 100)) return 0;
        int columns = 0;
        for (int x = 28; x < 189; ++x)
            for (int y = 484; y < 517; ++y) {
                const QRgb p = screen.pixel(ScreenWidth - 220 + x, y);
                if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) {
                    ++columns;
                    break;
                }
            }
        return columns;
    }
    static bool MasterMuted() {
        std::string out;
        RunCommand({PELLUMO_MIXER_TOOL, "get"}, &out);
        return out.find("[off]") != std::string::npos;
    }
    std::string Speech() const {
        std::ifstream in(Folder + "/speech.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

};


// A screen so tall that the slide-in takes seconds, so that a message sent
// as soon as the panel is there surely comes during it.
class KeymentorTallScreen : public KeymentorProgram {
protected:
    static constexpr int Height = 4000;
    static void SetUpTestSuite() {
        screen = new XvfbScreen("1280x" + std::to_string(Height) + "x24");
        world = new PrivateWorld;
    }
};

// Help mode entered while the panel slides in: its prompt scrolls in the
// marquee once the panel stands at the top, without waiting for a key.
TEST_F(KeymentorTallScreen, HelpModeDuringTheSlideInShowsItsPrompt) {
    Program panel(KEYMENTOR_PROGRAM);
    ASSERT_TRUE(WaitUntil([] { return Shown("TfrmTunerPanel"); }, 30s));
    ASSERT_EQ(Send({"--class", "TfrmTunerPanel", "WM_HELPMODE", "1", "1"}), 0);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(XWindowGeometry("Norvik Keymentor", &x, &y, &w, &h));
    EXPECT_GT(y, 0) << "help mode came after the slide-in";
    EXPECT_TRUE(WaitUntil([&] { return MarqueeShowsText(); }, 40s)) << "the marquee stays blank";
    ASSERT_EQ(Send({"--class", "TfrmTunerPanel", "WM_HELPMODE", "1", "0"}), 0);
    EXPECT_EQ(Send({"--class", "TfrmTunerPanel", "WM_CLOSE"}), 0);
    EXPECT_EQ(panel.WaitForExit(20s), 0);
}

TEST_F(KeymentorProgram, SecondStartBringsTheFirstForwardAndEnds) {
    auto first = StartPanel();
    Program second(KEYMENTOR_PROGRAM);
    EXPECT_EQ(second.WaitForExit(20s), 0);
    std::string list;
    RunCommand({PELLUMO_SEND, "--list"}, &list);
    size_t panels = 0;
    for (size_t at = list.find("TfrmTunerPanel"); at != std::string::npos; at = list.find("TfrmTunerPanel", at + 1))
        ++panels;
    EXPECT_EQ(panels, 1u);
    EXPECT_TRUE(first->Running());
    // Both ways of finding the panel reach it; the desktop knows it by the program's name.
    EXPECT_EQ(Send({"--class", "TfrmTunerPanel", "WM_NULL"}), 0);
    EXPECT_EQ(Send({"--text", "Norvik Keymentor", "WM_NULL"}), 0);
    int x = 0, y = 0, w = 0, h = 0;
    std::string xid;
    ASSERT_TRUE(XWindowGeometry("Norvik Keymentor", &x, &y, &w, &h, &xid));
    EXPECT_EQ(XWindowClass(xid), "\"keymentor\", \"Keymentor\"");
}

TEST_F(KeymentorProgram, HelpModeOpensBubblesSpeaksAndRestoresTheMasterLine) {
    RunCommand({PELLUMO_MIXER_TOOL, "set", "mute"});
    ASSERT_TRUE(MasterMuted());
    auto panel = StartPanel();
    ASSERT_TRUE(WaitUntil([&] { return MarqueeShowsText(); }, 40s));

    ASSERT_EQ(Send({"--class", "TfrmTunerPanel", "WM_HELPMODE", "1", "1"}), 0);
    EXPECT_TRUE(WaitUntil([] { return !MasterMuted(); }, 10s));

    // Power (position 1) near the top of the screen: the bubble below it.
    ASSERT_EQ(Send({"--class", "TfrmTunerPanel", "WM_REMOTEKEY", "1", "18"}), 0);
    EXPECT_TRUE(WaitUntil([] { return Shown("TfrmShowHint"); }, 20s));
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(XWindowGeometry("frmShowHint", &x, &y, &w, &h));
    EXPECT_EQ(x, ScreenWidth - 220 + 32 - 800);
    EXPECT_EQ(y, 30 + 5);
    EXPECT_TRUE(WaitUntil([&] { return Speech().find("Starts the video recorder") != std::string::npos; }, 10s))
        << Speech();

    // Home (position 45) near the bottom of the 800-pixel screen: the bubble above.
    ASSERT_EQ(Send({"--text", "Norvik Keymentor", "WM_REMOTEKEY", "1", "17"}), 0);
    EXPECT_TRUE(WaitUntil([] { return Shown("TfrmShowHint2") && !Shown("TfrmShowHint"); }, 20s));
    EXPECT_TRUE(XWindowGeometry("frmShowHint2", &x, &y, &w, &h));
    EXPECT_EQ(y, 422 - 357 + 10);
    EXPECT_TRUE(WaitUntil([&] { return Speech().find("recorder's window to the front") != std::string::npos; }, 10s));

    ASSERT_EQ(Send({"--class", "TfrmTunerPanel", "WM_HELPMODE", "1", "0"}), 0);
    EXPECT_TRUE(WaitUntil([] { return MasterMuted() && !Shown("TfrmShowHint2"); }, 10s));

    // Odd numbers change nothing of that and end nothing.
    EXPECT_EQ(Send({"--class", "TfrmTunerPanel", "WM_REMOTEKEY", "-7", "0x7fffffff"}), 0);
    EXPECT_EQ(Send({"--class", "TfrmTunerPanel", "WM_HELPMODE", "-1", "-1"}), 0);
    EXPECT_TRUE(panel->Running());
    EXPECT_EQ(Send({"--class", "TfrmTunerPanel", "WM_CLOSE"}), 0);
    EXPECT_EQ(panel->WaitForExit(20s), 0);
}

// A key text whose name runs for 5000 bytes before its "#": the name keeps
// its first 4096, a row of "L"s that fills the marquee (not the key's
// number), and in help mode the key speaks the text after the "#".
TEST_F(KeymentorProgram, AKeyWithALongNameSpeaksTheTextAfterIt) {
    const std::string bare = Folder + "/longname";
    RunCommand({"mkdir", "-p", bare});
    ASSERT_EQ(RunCommand({"cp", KEYMENTOR_PROGRAM, bare + "/keymentor"}), 0);
    std::ofstream(bare + "/Tessivar.log", std::ios::binary) << std::string(5000, 'L') << "#long name text\r\n";
    auto panel = StartPanel(bare + "/keymentor");
    // The tour begins with the power key, position 1.
    EXPECT_TRUE(WaitUntil([&] { return MarqueeColumnsWithText() > 100; }, 40s)) << MarqueeColumnsWithText();

    EXPECT_EQ(Send({"--class", "TfrmTunerPanel", "WM_HELPMODE", "1", "1", "--post"}), 0);
    EXPECT_EQ(Send({"--class", "TfrmTunerPanel", "WM_REMOTEKEY", "1", "18", "--post"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return Speech().find("long name text") != std::string::npos; }, 20s))
        << Speech().substr(0, 80);
    EXPECT_EQ(Speech().find("LLLL"), std::string::npos);
    EXPECT_TRUE(panel->Running());
    EXPECT_EQ(Send({"--class", "TfrmTunerPanel", "WM_CLOSE", "--post"}), 0);
    EXPECT_EQ(panel->WaitForExit(30s), 0);
}

TEST_F(KeymentorProgram, KeyAfterTheTourBeganSwitchesToTheCarduloPicture) {
    auto panel = StartPanel();
    ASSERT_TRUE(WaitUntil([&] { return MarqueeShowsText(); }, 40s));
    // Pause (position 8) is not Cardulo's: dimmed on its picture.
    auto pauseDimmed = [&] { return qBlue(PanelPixel(158, 85)) < 0x50; };
    EXPECT_FALSE(pauseDimmed());
    EXPECT_EQ(Send({"--class", "TfrmTunerPanel", "WM_REMOTEKEY", "3", "17", "--post"}), 0);
    EXPECT_TRUE(WaitUntil(pauseDimmed, 30s));
    EXPECT_TRUE(panel->Running());
    // Posted: a sent message gives up when a loaded panel answers late.
    EXPECT_EQ(Send({"--class", "TfrmTunerPanel", "WM_CLOSE", "--post"}), 0);
    EXPECT_EQ(panel->WaitForExit(30s), 0);
}

TEST_F(KeymentorProgram, ExitFromThePanelsMenuEndsTheProgram) {
    auto panel = StartPanel();
    const std::string x = std::to_string(ScreenWidth - 220 + 110), y = std::to_string(300);
    // The menu opens under the pointer: About, then Exit.
    EXPECT_TRUE(WaitUntil([&] {
        RunCommand({"xdotool", "mousemove", x, y, "click", "3"});
        RunCommand({"xdotool", "key", "Down", "Down", "Return"});
        return panel->WaitForExit(2s) == 0;
    }, 30s));
}

// A quit that a loop inside a handler takes ends the panel once the handler
// returns: help mode waits for the character (our sample actor beside the
// program) to come or go, and the message that enters or leaves it may come
// sent from another process, handled while the panel at rest looks for its
// own messages, or posted. A panel that is ending opens no menu for a click
// still queued.
TEST_F(KeymentorProgram, AnEndAskedForWhileTheCharacterComesOrGoesEndsThePanel) {
    // Entering help mode shows the character's window as its wait begins;
    // leaving hides the open tutorial just before the character's wait. The
    // sent message is answered once the wait is over.
    std::vector<std::thread> senders;
    const auto sendHelpMode = [&](const std::string& mode) {
        senders.emplace_back([mode] { Send({"--class", "TfrmTunerPanel", "WM_HELPMODE", "1", mode}); });
        EXPECT_TRUE(WaitUntil([&] { return mode == "1" ? Shown("TAssistantStage") : !Shown("TfrmShowHint"); }, 20s))
            << "help mode " << mode;
    };
    // In help mode, the character there and a key's tutorial open, and the
    // panel back at rest: the entering was sent, so it is over.
    const auto inHelpMode = [&] {
        ASSERT_EQ(Send({"--class", "TfrmTunerPanel", "WM_HELPMODE", "1", "1"}), 0);
        ASSERT_EQ(Send({"--class", "TfrmTunerPanel", "WM_REMOTEKEY", "1", "18"}), 0);
        ASSERT_TRUE(WaitUntil([&] { return Shown("TAssistantStage") && Shown("TfrmShowHint"); }, 20s));
    };
    const auto post = [](const std::string& className, const std::vector<std::string>& message) {
        std::vector<std::string> args{"--class", className};
        args.insert(args.end(), message.begin(), message.end());
        args.push_back("--post");
        return Send(args);
    };
    const struct {
        const char* name;
        std::function<void(Program&)> act;
    } cases[] = {
        {"entering sent, WM_CLOSE posted", [&](Program&) {
             sendHelpMode("1");
             EXPECT_EQ(post("TfrmTunerPanel", {"WM_CLOSE"}), 0);
         }},
        {"entering sent, WM_CLOSE sent", [&](Program&) {
             sendHelpMode("1");
             EXPECT_EQ(Send({"--class", "TfrmTunerPanel", "WM_CLOSE"}), 0);
         }},
        {"entering sent, SIGINT", [&](Program& panel) {
             sendHelpMode("1");
             EXPECT_EQ(kill(panel.Pid(), SIGINT), 0);
         }},
        {"entering sent, SIGTERM", [&](Program& panel) {
             sendHelpMode("1");
             EXPECT_EQ(kill(panel.Pid(), SIGTERM), 0);
         }},
        {"leaving sent, WM_CLOSE posted", [&](Program&) {
             inHelpMode();
             sendHelpMode("0");
             EXPECT_EQ(post("TfrmTunerPanel", {"WM_CLOSE"}), 0);
         }},
        {"entering and WM_QUIT posted", [&](Program&) {
             EXPECT_EQ(post("TfrmTunerPanel", {"WM_HELPMODE", "1", "1"}), 0);
             EXPECT_EQ(post("TfrmTunerPanel", {"WM_QUIT"}), 0);
         }},
        {"in help mode, 20 keys and a right-click on the character posted, SIGTERM", [&](Program& panel) {
             inHelpMode();
             for (int key = 1; key <= 20; ++key)
                 EXPECT_EQ(post("TfrmTunerPanel", {"WM_REMOTEKEY", "1", std::to_string(key)}), 0);
             const std::string at = std::to_string(64 << 16 | 64);  // y, x: inside the character
             EXPECT_EQ(post("TAssistantStage", {"WM_RBUTTONDOWN", "2", at}), 0);
             EXPECT_EQ(post("TAssistantStage", {"WM_RBUTTONUP", "0", at}), 0);
             EXPECT_EQ(kill(panel.Pid(), SIGTERM), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = StartPanel();
        ASSERT_TRUE(WaitUntil([&] { return MarqueeShowsText(); }, 40s));
        c.act(*panel);
        EXPECT_EQ(panel->WaitForExit(60s), 0);
        for (std::thread& t : senders) t.join();
        senders.clear();
    }
}

// The end of the session reaches the panel while its menu is open.
TEST_F(KeymentorProgram, SigtermWithThePanelsMenuOpenEndsTheProgram) {
    auto panel = StartPanel();
    auto mapped = [&] {
        std::string ids;
        RunCommand({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(panel->Pid())}, &ids);
        return std::count(ids.begin(), ids.end(), '\n');
    };
    const auto before = mapped();
    const std::string x = std::to_string(ScreenWidth - 220 + 110), y = std::to_string(300);
    RunCommand({"xdotool", "mousemove", x, y, "click", "3"});
    ASSERT_TRUE(WaitUntil([&] { return mapped() > before; })) << "the menu did not open";
    ASSERT_EQ(kill(panel->Pid(), SIGTERM), 0);
    EXPECT_EQ(panel->WaitForExit(60s), 0);
}

// The real voice: espeak-ng's samples reach ALSA, here its file plugin in a
// private configuration; and the page's text shows in the bubble.
TEST_F(KeymentorProgram, HelpModeSpeaksAloudAndShowsThePage) {
    const std::string sound = Folder + "/sound.raw";
    std::ofstream(Folder + "/asound.conf") << "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"|cat >> "
                                           << sound << "\"\n  format \"raw\"\n}\n";
    setenv("ALSA_CONFIG_PATH", (Folder + "/asound.conf").c_str(), 1);
    setenv("PELLUMO_SPEECH", "espeak", 1);
    unsetenv("PELLUMO_SPEECH_VOICES");
    setenv("LANG", "C", 1);
    auto panel = StartPanel();
    ASSERT_TRUE(WaitUntil([&] { return MarqueeShowsText(); }, 40s));

    ASSERT_EQ(Send({"--class", "TfrmTunerPanel", "WM_HELPMODE", "1", "1"}), 0);
    ASSERT_EQ(Send({"--class", "TfrmTunerPanel", "WM_REMOTEKEY", "1", "18"}), 0);
    auto loudSamples = [&] {
        std::ifstream in(sound, std::ios::binary);
        int16_t sample = 0;
        int loud = 0;
        while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
            if (sample > 1000 || sample < -1000) ++loud;
        return loud;
    };
    EXPECT_TRUE(WaitUntil([&] { return loudSamples() > 1000; }, 20s));

    // The page inside the bubble (its browser at 22, 22 of the window below
    // the power key) carries dark text on white.
    EXPECT_TRUE(WaitUntil([] { return Shown("TfrmShowHint"); }, 20s));
    auto pageHasText = [&] {
        const QImage screen = Screenshot();
        if (screen.isNull()) return false;
        int dark = 0, white = 0;
        for (int y = 35 + 22; y < 35 + 22 + 310; ++y)
            for (int x = 292 + 22; x < 292 + 22 + 499; ++x) {
                const int gray = qGray(screen.pixel(x, y));
                dark += gray < 100;
                white += gray > 240;
            }
        return dark > 100 && white > 100000;
    };
    EXPECT_TRUE(WaitUntil(pageHasText, 20s));

    ASSERT_EQ(Send({"--class", "TfrmTunerPanel", "WM_HELPMODE", "1", "0"}), 0);
    EXPECT_EQ(Send({"--class", "TfrmTunerPanel", "WM_CLOSE"}), 0);
    EXPECT_EQ(panel->WaitForExit(20s), 0);
    unsetenv("ALSA_CONFIG_PATH");
}

}  // namespace
