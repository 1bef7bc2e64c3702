// The FM radio as a real program on a private X screen: single instance,
// the restore message, typing and clicking with real X input, seek, the
// remote control, the last channel written at exit, and a missing card.
#include "tests/support/ProgramHarness.h"
#include "tests/support/TestWorld.h"

#include <QImage>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace pellumo;
using namespace pellumo::programs;

namespace {

const std::string CardText = std::string(pellumo::testing::StandardCardLines) + R"(station 103.3 sweep
station 106.9 drone
)";

// The form's place on the screen (it is created at 403, 163).
constexpr int FormLeft = 403;
constexpr int FormTop = 163;

// One screen and one session for the suite (this process joins the session
// once); each test has its own registry file, message-box log and home.
class FmProgram : public ProgramSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen->Ready());
        Folder = MakeTestFolder();
        UseRadioFiles(Folder, CardText);
    }
    std::string Boxes() const {
        std::ifstream in(Folder + "/boxes.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Starts fm and waits until its window is shown with the radio tuned and
    // mapped on the X screen, so that the first click lands on it.
    std::unique_ptr<Program> StartRadio(const std::string& errorFile = "") {
        auto fm = std::make_unique<Program>(FM_PROGRAM, std::vector<std::string>{}, errorFile);
        EXPECT_TRUE(WaitUntil([] {
            session::WindowInfo info;
            return FindSessionWindow("TMainForm", &info) && info.visible && !MappedRadio().empty();
        }, 20s));
        return fm;
    }

    // The X window of the radio while it is mapped, else "".
    static std::string MappedRadio() {
        std::string ids;
        if (RunCommand({"xdotool", "search", "--onlyvisible", "--name", "^FM Form$"}, &ids) != 0) return "";
        return ids.substr(0, ids.find('\n'));
    }

    // A click on a place of the display without a button makes the radio the
    // window with the keyboard (there is no window manager); wait for that.
    static void Focus() {
        const std::string radio = MappedRadio();
        EXPECT_TRUE(WaitUntil([&] {
            ClickAt(FormLeft + 240, FormTop + 25);
            std::string focus;
            RunCommand({"xdotool", "getwindowfocus"}, &focus);
            return !radio.empty() && focus.substr(0, focus.find('\n')) == radio;
        }));
    }

    // pellumo-send to the radio's window; its printed result, or "" when it failed.
    static std::string Send(const std::vector<std::string>& message) {
        std::string out;
        return SendToWindow(PELLUMO_SEND, "TMainForm", message, &out) == 0 ? out : "";
    }

    static session::WindowInfo Window() {
        session::WindowInfo info;
        FindSessionWindow("TMainForm", &info);
        return info;
    }

    // The keyboard given to the radio's window as a window manager gives it,
    // without a click.
    static void FocusWithoutAClick() {
        const std::string radio = MappedRadio();
        ASSERT_FALSE(radio.empty());
        ASSERT_TRUE(WaitUntil([&] {
            RunCommand({"xdotool", "windowfocus", radio});
            std::string focus;
            RunCommand({"xdotool", "getwindowfocus"}, &focus);
            return focus.substr(0, focus.find('\n')) == radio;
        }));
    }

    // A part of the radio's skin as the X screen shows it (form coordinates).
    QImage OnScreen(int left, int top, int right, int bottom) const {
        const std::string path = Folder + "/screen.png";
        RunCommand({PELLUMO_SHOT, path});
        const QImage screen(QString::fromStdString(path));
        return screen.isNull() ? QImage() : screen.copy(FormLeft + left, FormTop + top, right - left, bottom - top);
    }

    // Real keys into the radio's window.
    static void Type(const std::string& text) {
        Focus();
        RunCommand({"xdotool", "type", "--delay", "50", text});
    }
    static void Key(const std::string& key) {
        Focus();
        RunCommand({"xdotool", "key", key});
    }

    // Ends the radio with its close mark and waits for its end.
    static void CloseByMark(Program& fm) {
        ClickAt(FormLeft + 16, FormTop + 8);
        EXPECT_EQ(fm.WaitForExit(20s), 0);
    }

    // A picture of the size of Image filled with its first pixel's colour.
    static QImage SolidLike(const QImage& Image) {
        QImage solid(Image.size(), QImage::Format_RGB32);
        solid.fill(Image.pixel(0, 0));
        return solid;
    }

    // The state icon of the skin: the search sign while a seek runs.
    QImage StateIcon() const { return OnScreen(147, 69, 158, 80); }

    // The recording's file once it holds more than Bytes, else "".
    std::string RecordingOver(uintmax_t Bytes) const {
        for (const auto& e : std::filesystem::recursive_directory_iterator(Folder))
            if (e.path().extension() == ".wav" && e.file_size() > Bytes) return e.path();
        return "";
    }

    std::string Registry() const {
        std::ifstream in(Folder + "/registry.reg");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The settings dialog is shown.
    static bool SettingsShown() {
        session::WindowInfo info;
        return FindSessionWindow("TSetupDlg", &info) && info.visible;
    }

    // Runs pellumo-send on a thread of its own: a sent message that opens a
    // dialog is answered only once the dialog has closed.
    static std::thread SendMeanwhile(const std::vector<std::string>& message) {
        return std::thread([message] { SendToWindow(PELLUMO_SEND, "TMainForm", message); });
    }

    // Starts a recording and waits until its file holds some sound; "" when none came.
    std::string StartRecording() {
        ClickAt(FormLeft + 219, FormTop + 104);  // the record button
        std::string wav;
        EXPECT_TRUE(WaitUntil([&] { return !(wav = RecordingOver(8192)).empty(); }, 20s));
        return wav;
    }

    // The WAV file's header states exactly the bytes it holds.
    static void ExpectWholeWav(const std::string& wav) {
        std::ifstream in(wav, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto u32 = [&](size_t at) {
            uint32_t v = 0;
            std::memcpy(&v, bytes.data() + at, 4);
            return v;
        };
        ASSERT_GE(bytes.size(), 44u) << wav;
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(u32(4), bytes.size() - 8);
        const size_t data = bytes.find("data", 12);
        ASSERT_NE(data, std::string::npos);
        EXPECT_EQ(u32(data + 4), bytes.size() - data - 8);
    }

    static int MixerVolume() {
        std::string out;
        RunCommand({PELLUMO_MIXER_TOOL, "get"}, &out);
        const auto at = out.find("Front Left: ");
        return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 12);
    }

    // The folder chooser is mapped on the screen.
    static bool ChooserShown() {
        std::string ids;
        return RunCommand({"xdotool", "search", "--onlyvisible", "--name", "^Find Directory$"}, &ids) == 0 && !ids.empty();
    }

    // The record folder's "..." button on the playlist page of the dialog
    // whose client area starts at (left, top), in the screen's coordinates,
    // or (0, 0) when it is not there. The page's place in the dialog is the
    // display's: the button is found beside the folder's field, the first
    // rows below the tabs that are mostly white (the field's text is not).
    std::pair<int, int> FolderButton(int left, int top) const {
        const std::string path = Folder + "/settings.png";
        RunCommand({PELLUMO_SHOT, path});
        const QImage screen(QString::fromStdString(path));
        if (screen.isNull()) return {0, 0};
        auto whiteRow = [&](int y) {
            int white = 0;
            for (int x = left + 40; x < left + 360; ++x) {
                const QRgb p = screen.pixel(x, y);
                white += qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245;
            }
            return white > 320 * 6 / 10;
        };
        for (int y = top + 10; y < top + 150; ++y) {
            int run = 0;
            while (whiteRow(y + run)) ++run;
            if (run >= 15) return {left + 10 + 362 + 14, y + run / 2};
            y += run;
        }
        return {0, 0};
    }

    std::string Folder;
};


TEST_F(FmProgram, ASecondStartEndsAtOnceAndLeavesTheFirstAlone) {
    auto first = StartRadio();
    int x0, y0, w, h;
    ASSERT_TRUE(XWindowGeometry("FM Form", &x0, &y0, &w, &h));
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 120);
    const uint32_t hwnd = Window().hwnd;

    Program second(FM_PROGRAM);
    EXPECT_EQ(second.WaitForExit(20s), 0);
    EXPECT_TRUE(first->Running());
    int count = 0;
    for (const auto& win : session::listWindows()) count += win.className == "TMainForm";
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Window().hwnd, hwnd);
    int x1, y1;
    ASSERT_TRUE(XWindowGeometry("FM Form", &x1, &y1, &w, &h));
    EXPECT_EQ(x1, x0);
    EXPECT_EQ(y1, y0);
    EXPECT_FALSE(Window().iconic);
    EXPECT_EQ(Boxes(), "");
}

TEST_F(FmProgram, NorvikFmBringsTheRadioBackFromTheTrayAndWhileOpenOnlyAnswers) {
    auto fm = StartRadio();
    ClickAt(FormLeft + 29, FormTop + 8);  // the minimize mark: into the tray
    ASSERT_TRUE(WaitUntil([] { return Window().iconic; }));
    EXPECT_EQ(Send({"--registered", "Norvik_FM"}), "0");
    EXPECT_TRUE(WaitUntil([] { return Window().visible && !Window().iconic; }));
    EXPECT_EQ(Send({"--registered", "Norvik_FM"}), "0");
    EXPECT_TRUE(Window().visible);
    EXPECT_TRUE(fm->Running());
}

// A mapped window of the program: its place, and whether it is a tip.
struct MappedWindow {
    int x = 0, y = 0, w = 0, h = 0;
    bool tip = false;
};

std::vector<MappedWindow> MappedWindows() {
    std::vector<MappedWindow> windows;
    std::string ids;
    RunCommand({"xdotool", "search", "--onlyvisible", "--classname", "fm"}, &ids);
    std::istringstream lines(ids);
    for (std::string id; std::getline(lines, id);) {
        std::string geometry, type;
        if (RunCommand({"xdotool", "getwindowgeometry", "--shell", id}, &geometry) != 0) continue;
        RunCommand({"xprop", "-id", id, "_NET_WM_WINDOW_TYPE"}, &type);
        auto value = [&](const std::string& key) {
            const size_t at = geometry.find(key + "=");
            return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + key.size() + 1);
        };
        windows.push_back({value("X"), value("Y"), value("WIDTH"), value("HEIGHT"),
                           type.find("_NET_WM_WINDOW_TYPE_TOOLTIP") != std::string::npos});
    }
    return windows;
}

// Where the desktop has no notification area, the strip of our own takes
// the radio's icon; the mouse resting on it shows the radio's tip, a line
// of text beside the pointer, as the shell's area shows it.
TEST_F(FmProgram, TheTrayStripShowsTheRadiosTipWhereTheMouseRests) {
    auto fm = StartRadio();
    ClickAt(FormLeft + 29, FormTop + 8);  // the minimize mark: into the tray
    ASSERT_TRUE(WaitUntil([] { return Window().iconic; }));
    MappedWindow strip;
    ASSERT_TRUE(WaitUntil([&] {
        for (const MappedWindow& w : MappedWindows())
            if (!w.tip && w.h == 24) strip = w;
        return strip.h == 24;
    }));
    // The pointer comes over the icon and rests.
    RunCommand({"xdotool", "mousemove", std::to_string(strip.x + 4), std::to_string(strip.y + 12)});
    RunCommand({"xdotool", "mousemove", std::to_string(strip.x + 12), std::to_string(strip.y + 12)});
    MappedWindow tip;
    ASSERT_TRUE(WaitUntil([&] {
        for (const MappedWindow& w : MappedWindows())
            if (w.tip) tip = w;
        return tip.tip;
    }));
    EXPECT_LT(std::abs(tip.x + tip.w - (strip.x + 12)), 200);
    EXPECT_LT(std::abs(tip.y - (strip.y + 12)), 60);
    // Text runs over most of its width: "Pellumo FM Radio", not an empty tip.
    const std::string path = Folder + "/tip.png";
    RunCommand({PELLUMO_SHOT, path});
    const QImage shot = QImage(QString::fromStdString(path)).copy(tip.x, tip.y, tip.w, tip.h);
    int inked = 0;
    for (int x = 0; x < shot.width(); ++x) {
        bool dark = false;
        for (int y = 2; y < shot.height() - 2; ++y) dark = dark || qGray(shot.pixel(x, y)) < 96;
        inked += dark;
    }
    EXPECT_GT(inked, tip.w / 2) << tip.w << "x" << tip.h;
    EXPECT_GT(tip.w, 60);

    EXPECT_EQ(Send({"--registered", "Norvik_FM"}), "0");  // back from the tray, then closed
    ASSERT_TRUE(WaitUntil([] { return Window().visible && !Window().iconic; }));
    Send({"WM_CLOSE", "0", "0", "--post"});
    EXPECT_EQ(fm->WaitForExit(20s), 0);
}

// Without a notification area the minimize is refused with a message, and
// on a screen without a window manager the window stays where it was: what
// the keys change there shows at once, as a full redraw would show it.
TEST_F(FmProgram, AfterARefusedMinimizeTheWindowStillShowsWhatTheKeysChange) {
    setenv("PELLUMO_TRAY", "no", 1);
    auto fm = StartRadio();
    ClickAt(FormLeft + 29, FormTop + 8);  // the minimize mark
    ASSERT_TRUE(WaitUntil([this] { return Boxes().find("Cannot create shell notification icon") != std::string::npos; }))
        << Boxes();
    ASSERT_TRUE(Window().iconic);
    struct Case {
        const char* key;
        int left, top, right, bottom;  // where the key's change shows on the skin
    };
    const char* volumeKey = MixerVolume() > 0 ? "minus" : "plus";
    for (const Case& c :
         {Case{"u", 193, 55, 263, 83}, Case{"asterisk", 273, 66, 290, 81}, Case{volumeKey, 273, 22, 289, 64}}) {
        const QImage before = OnScreen(c.left, c.top, c.right, c.bottom);
        ASSERT_FALSE(before.isNull());
        FocusWithoutAClick();
        RunCommand({"xdotool", "key", c.key});
        EXPECT_TRUE(WaitUntil([&] { return OnScreen(c.left, c.top, c.right, c.bottom) != before; })) << c.key;
    }
    EXPECT_EQ(Send({"WM_NULL"}), "0");
    const QImage shown = OnScreen(0, 0, 400, 120);
    EXPECT_EQ(Send({"--registered", "Norvik_FM"}), "0");  // restores and draws the whole window again
    ASSERT_TRUE(WaitUntil([] { return !Window().iconic; }));
    EXPECT_EQ(Send({"WM_NULL"}), "0");
    EXPECT_TRUE(OnScreen(0, 0, 400, 120) == shown);
    RunCommand({PELLUMO_MIXER_TOOL, "set", "unmute"});  // the session's line, for the tests after this one
}

TEST_F(FmProgram, TypedFrequencyIsTunedAndWrittenAsLastChannelAtExit) {
    auto fm = StartRadio();
    Type("103.3");
    Key("Return");
    // The tune is done when the radio answers again; then it ends by its close mark.
    EXPECT_EQ(Send({"WM_NULL"}), "0");
    CloseByMark(*fm);
    EXPECT_NE(Registry().find("\"LastChannel\"=dword:06283ba0"), std::string::npos) << Registry();
}

// The keyboard given to the window as a window manager gives it, without a
// click on the skin: the typed frequency is tuned.
TEST_F(FmProgram, KeysTypedAfterTheWindowGetsTheFocusWithoutAClickTuneTheRadio) {
    auto fm = StartRadio();
    FocusWithoutAClick();
    RunCommand({"xdotool", "type", "--delay", "50", "103.3"});
    RunCommand({"xdotool", "key", "Return"});
    EXPECT_EQ(Send({"WM_NULL"}), "0");
    CloseByMark(*fm);
    EXPECT_NE(Registry().find("\"LastChannel\"=dword:06283ba0"), std::string::npos) << Registry();
}

TEST_F(FmProgram, ClicksOnTheKeypadTuneAndOnTheVolumeBarSetTheLevel) {
    auto fm = StartRadio();
    // Keys 1, 0, 6, '.', 9 and Enter of the number keypad.
    const std::pair<int, int> keys[] = {{330, 20}, {355, 80}, {380, 40}, {330, 80}, {380, 60}, {380, 80}};
    for (const auto& [x, y] : keys) ClickAt(FormLeft + x, FormTop + y);
    ClickAt(FormLeft + 280, FormTop + 43);  // volume bar, level 6
    EXPECT_TRUE(WaitUntil([] { return MixerVolume() == 6 * 5957; })) << MixerVolume();
    EXPECT_EQ(Send({"WM_NULL"}), "0");
    CloseByMark(*fm);
    EXPECT_NE(Registry().find("\"LastChannel\"=dword:065f2a20"), std::string::npos) << Registry();
}

TEST_F(FmProgram, ASeekStopsOnTheNextStationOfTheCard) {
    std::ofstream(Folder + "/registry.reg")
        << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\n"
           "\"AudioPath\"=\"" + Folder + "/\"\n"
           "\"M0\"=dword:0623a7c0\n\"M1\"=dword:0623a7c0\n\"M2\"=dword:0623a7c0\n\"M3\"=dword:0623a7c0\n"
           "\"M4\"=dword:0623a7c0\n\"M5\"=dword:0623a7c0\n\"M6\"=dword:0623a7c0\n\"M7\"=dword:0623a7c0\n"
           "\"M8\"=dword:0623a7c0\n\"M9\"=dword:0623a7c0\n\"LastChannel\"=dword:0623a7c0\n";
    auto fm = StartRadio();
    // The state icon (the search sign while seeking) and the frequency, once
    // the skin is drawn: a mapped window may not be painted yet, and a blank
    // picture of it would pass for a moved frequency.
    QImage icon;
    ASSERT_TRUE(WaitUntil([&] {
        icon = StateIcon();
        return !icon.isNull() && icon.convertToFormat(QImage::Format_RGB32) != SolidLike(icon);
    }, 20s));
    const QImage frequency = OnScreen(193, 55, 263, 83);
    Key("f");
    // The search sign shows from the key on; it is gone, with the frequency
    // moved, once the seek has settled on its station. (A close during the
    // seek would end it where it stands.)
    ASSERT_TRUE(WaitUntil([&] { return StateIcon() != icon; }, 30s)) << "no search sign";
    ASSERT_TRUE(WaitUntil([&] {
        return StateIcon() == icon && OnScreen(193, 55, 263, 83) != frequency;
    }, 30s));
    EXPECT_EQ(Send({"WM_CLOSE", "0", "0", "--post"}), "");
    EXPECT_EQ(fm->WaitForExit(30s), 0);
    EXPECT_NE(Registry().find("\"LastChannel\"=dword:06283ba0"), std::string::npos) << Registry();
}

TEST_F(FmProgram, ARecordingEndsInThePlaylistWhichTheRemoteControlDrives) {
    auto fm = StartRadio();
    ClickAt(FormLeft + 219, FormTop + 104);  // record
    ASSERT_TRUE(WaitUntil([&] { return !RecordingOver(8192).empty(); }, 20s));
    ClickAt(FormLeft + 269, FormTop + 104);  // stop: the settings dialog opens on the playlist
    ASSERT_TRUE(WaitUntil([] {
        session::WindowInfo info;
        return FindSessionWindow("TSetupDlg", &info) && info.visible;
    }));
    for (const char* code : {"2", "3", "7", "8", "9", "10"})
        EXPECT_EQ(Send({"WM_FMREMOTE", code}), "0") << code;
    EXPECT_TRUE(WaitUntil([this] { return Registry().find(".wav") != std::string::npos; })) << Registry();
    EXPECT_EQ(Send({"WM_FMREMOTE", "4"}), "0");  // Enter for "Close"
    EXPECT_TRUE(WaitUntil([] {
        session::WindowInfo info;
        return !FindSessionWindow("TSetupDlg", &info) || !info.visible;
    }));
    EXPECT_EQ(Send({"WM_FMREMOTE", "5"}), "0");
    EXPECT_EQ(Send({"WM_FMREMOTE", "6"}), "0");
    EXPECT_TRUE(fm->Running());
    EXPECT_EQ(Boxes(), "");
}

// On the desktop the radio's windows carry the program's name and their
// captions; the About box shows its form less the frame the desktop puts
// around it: no empty band below its frame, the OK button in the middle.
TEST_F(FmProgram, TheWindowsAreNamedFmAndTheAboutBoxIsItsFormLessItsFrame) {
    auto fm = StartRadio();
    EXPECT_EQ(XWindowClass(MappedRadio()), "\"fm\", \"Fm\"");
    ClickAt(FormLeft + 50, FormTop + 107);  // the About button
    ASSERT_TRUE(WaitUntil([] {
        session::WindowInfo info;
        return FindSessionWindow("TAboutDlg", &info) && info.visible;
    }));
    int x = 0, y = 0, w = 0, h = 0;
    std::string xid;
    ASSERT_TRUE(XWindowGeometry("About FM Radio", &x, &y, &w, &h, &xid));
    EXPECT_EQ(XWindowClass(xid), "\"fm\", \"Fm\"");
    EXPECT_LT(w, 308);
    EXPECT_LE(h, 205);
    // The button's row (116 to 141 in the form) across the box: the button
    // is what differs from the face beside it, inside the frame's lines.
    const int row = y + 128;
    int first = -1, last = -1;
    EXPECT_TRUE(WaitUntil([&] {
        const std::string path = Folder + "/about.png";
        RunCommand({PELLUMO_SHOT, path});
        const QImage shot(QString::fromStdString(path));
        if (shot.isNull()) return false;
        const QRgb face = shot.pixel(x + 20, row);
        first = last = -1;
        for (int px = x + 20; px < x + w - 20; ++px) {
            if (std::abs(qGray(shot.pixel(px, row)) - qGray(face)) < 24) continue;
            if (first < 0) first = px;
            last = px;
        }
        return first >= 0;
    }));
    EXPECT_NEAR((first + last) / 2.0 - x, (w - 1) / 2.0, 2.0) << first << ".." << last << " in " << w;
    ClickAt((first + last) / 2, row);  // OK
    EXPECT_TRUE(WaitUntil([] {
        session::WindowInfo info;
        return !FindSessionWindow("TAboutDlg", &info);
    }));
    EXPECT_TRUE(fm->Running());
}

// Each stop of a recording opens the settings dialog: every opening frees
// its window and what it held when the dialog closes.
TEST_F(FmProgram, TheSettingsDialogOpenedAgainAndAgainLeavesNoWindowBehind) {
    auto fm = StartRadio();
    auto openAndClose = [&] {
        Key("l");
        ASSERT_TRUE(WaitUntil([] {
            session::WindowInfo info;
            return FindSessionWindow("TSetupDlg", &info) && info.visible;
        }));
        ASSERT_EQ(SendToWindow(PELLUMO_SEND, "TSetupDlg", {"WM_CLOSE", "0", "0", "--post"}), 0);
        ASSERT_TRUE(WaitUntil([] {
            session::WindowInfo info;
            return !FindSessionWindow("TSetupDlg", &info);
        }));
    };
    // The first opening loads what every later one uses: fonts, the style.
    ASSERT_NO_FATAL_FAILURE(openAndClose());
    const long before = ProcStatusKiB(fm->Pid(), "VmRSS:");
    for (int i = 0; i < 20; ++i) ASSERT_NO_FATAL_FAILURE(openAndClose()) << i;
    EXPECT_TRUE(WaitUntil([] {
        std::string ids;
        RunCommand({"xdotool", "search", "--name", "^FM Settings$"}, &ids);
        return ids.empty();
    }));
    EXPECT_LT(ProcStatusKiB(fm->Pid(), "VmRSS:") - before, 8 * 1024);
    EXPECT_EQ(Boxes(), "");
}

TEST_F(FmProgram, RemoteCodesFiveAndSixAreAnsweredAndTheRadioKeepsRunning) {
    auto fm = StartRadio();
    for (const char* code : {"5", "6", "5", "6", "0", "11", "-1"})
        EXPECT_EQ(Send({"WM_FMREMOTE", code}), "0") << code;
    EXPECT_TRUE(fm->Running());
    EXPECT_EQ(Send({"WM_NULL"}), "0");
    EXPECT_EQ(Boxes(), "");
}

TEST_F(FmProgram, WithoutTheCardOneMessageAndTheProgramEndsKeepingTheLastChannel) {
    std::ofstream(Folder + "/registry.reg")
        << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\n"
           "\"AudioPath\"=\"" + Folder + "/\"\n"
           "\"M0\"=dword:0623a7c0\n\"M1\"=dword:0623a7c0\n\"M2\"=dword:0623a7c0\n\"M3\"=dword:0623a7c0\n"
           "\"M4\"=dword:0623a7c0\n\"M5\"=dword:0623a7c0\n\"M6\"=dword:0623a7c0\n\"M7\"=dword:0623a7c0\n"
           "\"M8\"=dword:0623a7c0\n\"M9\"=dword:0623a7c0\n\"LastChannel\"=dword:06283ba0\n";
    setenv("PELLUMO_CARD", "none", 1);
    Program fm(FM_PROGRAM);
    EXPECT_EQ(fm.WaitForExit(30s), 0);
    EXPECT_EQ(Boxes(),
              "Pellumo FM Radio\tCouldn't find Pellumo FM Radio hardware, please check your tuner card\n");
    EXPECT_NE(Registry().find("\"LastChannel\"=dword:06283ba0"), std::string::npos) << Registry();
}

TEST_F(FmProgram, SigtermEndsTheProgramDuringASeekThatWouldNeverEnd) {
    std::ofstream(Folder + "/card.txt") << pellumo::testing::StandardCardLines;  // no station
    auto fm = StartRadio();
    const QImage icon = StateIcon(), frequency = OnScreen(193, 55, 263, 83);
    ASSERT_FALSE(icon.isNull());
    Key("f");
    // The search sign shows and the frequency moves: the seek runs.
    ASSERT_TRUE(WaitUntil([&] { return StateIcon() != icon && OnScreen(193, 55, 263, 83) != frequency; }, 30s))
        << "the seek did not begin";
    ASSERT_EQ(kill(fm->Pid(), SIGTERM), 0);
    EXPECT_EQ(fm->WaitForExit(30s), 0);
    EXPECT_NE(Registry().find("\"LastChannel\""), std::string::npos) << Registry();
}

// The end of the session reaches the radio in a nested loop too, and Ctrl-C
// ends it the same way: settings saved, a recording's header whole.
TEST_F(FmProgram, SigtermWithTheSettingsDialogOpenEndsTheProgramWithItsSettingsSaved) {
    auto fm = StartRadio();
    ClickAt(FormLeft + 50, FormTop + 90);  // the setup button
    ASSERT_TRUE(WaitUntil([] {
        session::WindowInfo info;
        return FindSessionWindow("TSetupDlg", &info) && info.visible;
    }));
    ASSERT_EQ(kill(fm->Pid(), SIGTERM), 0);
    EXPECT_EQ(fm->WaitForExit(60s), 0);
    EXPECT_NE(Registry().find("\"LastChannel\""), std::string::npos) << Registry();
}

TEST_F(FmProgram, CtrlCDuringARecordingLeavesAWavFileWhoseHeaderMatchesIt) {
    auto fm = StartRadio();
    const std::string wav = StartRecording();
    ASSERT_FALSE(wav.empty());
    ASSERT_EQ(kill(fm->Pid(), SIGINT), 0);
    EXPECT_EQ(fm->WaitForExit(60s), 0);
    ExpectWholeWav(wav);
}

// A remote control that sent a burst of keys does not hold up the end of the
// session: the keys still queued are not handled (each step up tunes for
// 0.6 s, so the hundred would take a minute), and the settings are saved.
TEST_F(FmProgram, KeysStillQueuedWhenTheSessionEndsAreNotHandled) {
    auto fm = StartRadio();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(SendToWindow(PELLUMO_SEND, "TMainForm", {"WM_CHAR", "117", "0", "--post"}), 0) << i;
    ASSERT_EQ(kill(fm->Pid(), SIGTERM), 0);
    EXPECT_EQ(fm->WaitForExit(20s), 0);
    // From 88.0 MHz (no settings yet), the hundred steps would reach 98.0.
    const std::string saved = Registry();
    const auto value = saved.find("\"LastChannel\"=dword:");
    ASSERT_NE(value, std::string::npos) << saved;
    EXPECT_LT(std::stoul(saved.substr(value + 20, 8), nullptr, 16), 98000000u) << saved;
}

// Another program stopped in the middle of its save holds the registry's
// lock: the radio's save at the end of the session waits for it only
// briefly, then names the lock, and the radio ends.
TEST_F(FmProgram, TheEndOfTheSessionWaitsBrieflyForARegistryLockAnotherProgramHolds) {
    auto first = StartRadio();
    CloseByMark(*first);  // writes the registry file
    const std::string before = Registry();
    ASSERT_NE(before.find("\"LastChannel\""), std::string::npos);
    auto fm = StartRadio(Folder + "/stderr");
    const std::string lock = Folder + "/registry.reg.lock";
    const int held = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_EQ(kill(fm->Pid(), SIGTERM), 0);
    const int status = fm->WaitForExit(60s);
    ::close(held);
    EXPECT_EQ(status, 0);
    std::ifstream in(Folder + "/stderr");
    const std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(errors.find("Cannot lock " + lock + ": another program has held it"), std::string::npos) << errors;
    EXPECT_EQ(Registry(), before);
}

// A session manager follows SIGTERM with SIGHUP at once; a second signal
// of these kinds while the first is handled changes nothing, and nor does
// SIGTERM after Ctrl-C: the orderly end goes on. Only a second Ctrl-C ends
// the radio at once, and even then the recording's header is finished.
TEST_F(FmProgram, ASecondSignalDuringTheEndLeavesTheSettingsAndTheRecordingWhole) {
    const struct {
        const char* name;
        int first, second;
        bool orderly;
    } cases[] = {
        {"TERM, HUP", SIGTERM, SIGHUP, true},
        {"HUP, TERM", SIGHUP, SIGTERM, true},
        {"TERM, TERM", SIGTERM, SIGTERM, true},
        {"INT, TERM", SIGINT, SIGTERM, true},
        {"INT, INT", SIGINT, SIGINT, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove((Folder + "/registry.reg").c_str());
        auto fm = StartRadio();
        const std::string wav = StartRecording();
        ASSERT_FALSE(wav.empty());
        ASSERT_EQ(kill(fm->Pid(), c.first), 0);
        // The second comes once the first is taken, not merged with it.
        ASSERT_TRUE(WaitUntil([&] { return !SignalPending(fm->Pid(), c.first); }));
        kill(fm->Pid(), c.second);
        const int status = fm->WaitForExit(60s);
        if (c.orderly) {
            EXPECT_EQ(status, 0);
            EXPECT_NE(Registry().find("\"LastChannel\""), std::string::npos) << Registry();
        } else {
            // Ended at once by the signal, or already at its end when it came.
            EXPECT_TRUE(status == -2 || status == 0) << status;
        }
        ExpectWholeWav(wav);
        std::filesystem::remove(wav);
    }
}

// A quit that a loop inside a handler takes ends the radio once the handler
// returns, whoever sent the message that opened the loop; and a radio that
// is ending opens no new loop (a seek, a dialog) for the messages still
// queued.
TEST_F(FmProgram, AnEndAskedForInsideANestedLoopEndsTheRadio) {
    const std::string noStation = pellumo::testing::StandardCardLines;
    const auto seeking = [&] {
        const QImage icon = StateIcon();
        SendToWindow(PELLUMO_SEND, "TMainForm", {"WM_CHAR", "70", "0", "--post"});  // F: seek up
        EXPECT_TRUE(WaitUntil([&] { return StateIcon() != icon; }, 30s)) << "the seek did not begin";
    };
    const struct {
        const char* name;
        std::string card;  // "": the suite's, with stations
        std::function<void(Program&, std::vector<std::thread>&)> act;
    } cases[] = {
        {"l sent (the settings dialog opens), then WM_CLOSE sent", "",
         [&](Program&, std::vector<std::thread>& senders) {
             senders.push_back(SendMeanwhile({"WM_CHAR", "108"}));
             ASSERT_TRUE(WaitUntil(SettingsShown));
             EXPECT_EQ(Send({"WM_CLOSE"}), "0");
         }},
        {"s sent during a recording (the playlist opens), then WM_CLOSE sent", "",
         [&](Program&, std::vector<std::thread>& senders) {
             ASSERT_FALSE(StartRecording().empty());
             senders.push_back(SendMeanwhile({"WM_CHAR", "115"}));
             ASSERT_TRUE(WaitUntil(SettingsShown));
             EXPECT_EQ(Send({"WM_CLOSE"}), "0");
         }},
        {"WM_CLOSE posted during a seek that would never end", noStation,
         [&](Program&, std::vector<std::thread>&) {
             seeking();
             EXPECT_EQ(Send({"WM_CLOSE", "0", "0", "--post"}), "");
         }},
        {"B posted during a seek up, and SIGTERM at once", noStation,
         [&](Program& fm, std::vector<std::thread>&) {
             seeking();
             EXPECT_EQ(Send({"WM_CHAR", "66", "0", "--post"}), "");
             ASSERT_EQ(kill(fm.Pid(), SIGTERM), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(Folder + "/card.txt") << (c.card.empty() ? CardText : c.card);
        std::remove((Folder + "/registry.reg").c_str());
        auto fm = StartRadio();
        std::vector<std::thread> senders;
        c.act(*fm, senders);
        EXPECT_EQ(fm->WaitForExit(60s), 0);
        for (std::thread& t : senders) t.join();
        EXPECT_NE(Registry().find("\"LastChannel\""), std::string::npos) << Registry();
        for (const auto& e : std::filesystem::recursive_directory_iterator(Folder))
            if (e.path().extension() == ".wav") ExpectWholeWav(e.path());
    }
}

// A radio that is ending waits for no one. A box it would show at its end
// (the registry file is read-only, so the settings cannot be saved) goes to
// stderr, and no folder chooser opens for a click that came with the end of
// the session (the radio stopped, clicked, signalled and continued).
TEST_F(FmProgram, AnEndingRadioShowsNoBoxAndOpensNoFolderChooser) {
    ::unsetenv("PELLUMO_MESSAGEBOX_LOG");
    const struct {
        const char* name;
        std::function<void(Program&)> end;
    } ends[] = {
        {"a save that fails at the end of the session", [](Program& fm) { ASSERT_EQ(kill(fm.Pid(), SIGTERM), 0); }},
        {"a save that fails after a posted close", [](Program&) { EXPECT_EQ(Send({"WM_CLOSE", "0", "0", "--post"}), ""); }},
    };
    for (const auto& c : ends) {
        SCOPED_TRACE(c.name);
        std::remove((Folder + "/registry.reg").c_str());
        auto first = StartRadio();
        CloseByMark(*first);  // writes the registry file
        ASSERT_NE(Registry().find("\"LastChannel\""), std::string::npos);
        const std::string registry = Folder + "/registry.reg", before = Registry();
        ASSERT_EQ(::chmod(registry.c_str(), 0444), 0);
        auto fm = StartRadio(Folder + "/stderr");
        const QImage frequency = OnScreen(193, 55, 263, 83);
        Key("u");
        ASSERT_TRUE(WaitUntil([&] { return OnScreen(193, 55, 263, 83) != frequency; })) << "u did not step";
        c.end(*fm);
        EXPECT_EQ(fm->WaitForExit(20s), 0);
        std::ifstream in(Folder + "/stderr");
        const std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(errors.find(registry), std::string::npos) << errors;
        EXPECT_EQ(Registry(), before);
        ::chmod(registry.c_str(), 0644);
    }
    {
        SCOPED_TRACE("a click on the record folder's button with the end of the session");
        auto fm = StartRadio();
        ASSERT_EQ(Send({"WM_CHAR", "108", "0", "--post"}), "");  // l: the playlist page
        ASSERT_TRUE(WaitUntil(SettingsShown));
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(XWindowGeometry("FM Settings", &x, &y, &w, &h));
        const auto [bx, by] = FolderButton(x, y);
        ASSERT_GT(bx, 0) << "the folder button was not found";
        // Where the button is: a click there opens the chooser, which Escape closes.
        ClickAt(bx, by);
        ASSERT_TRUE(WaitUntil(ChooserShown)) << "the click did not open the folder chooser";
        RunCommand({"xdotool", "key", "Escape"});
        ASSERT_TRUE(WaitUntil([] { return !ChooserShown(); }));
        ASSERT_EQ(kill(fm->Pid(), SIGSTOP), 0);
        ClickAt(bx, by);
        ASSERT_EQ(kill(fm->Pid(), SIGTERM), 0);
        ASSERT_EQ(kill(fm->Pid(), SIGCONT), 0);
        EXPECT_EQ(fm->WaitForExit(20s), 0);
        EXPECT_FALSE(ChooserShown());
    }
}

}  // namespace
