// The character on a real X server: its shape, the focus, dragging and the
// hint bulb, driven with real X input (xdotool).
#include "tests/support/ProgramHarness.h"

#include <QImage>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace pellumo::programs;

namespace {

const QRgb Desk = qRgb(0, 160, 80);
constexpr int Side = 128;  // the sample actor's frame

std::vector<std::string> Lines(const std::string& File) {
    std::ifstream In(File);
    std::vector<std::string> Result;
    for (std::string L; std::getline(In, L);) Result.push_back(L);
    return Result;
}

bool Logged(const std::string& File, const std::string& Line) {
    for (const auto& L : Lines(File))
        if (L == Line) return true;
    return false;
}

QImage Shot(const std::string& File) {
    if (RunCommand({PELLUMO_SHOT, File}) != 0) return QImage();
    return QImage(QString::fromStdString(File));
}

std::string Focus() {
    std::string Out;
    RunCommand({"xdotool", "getwindowfocus"}, &Out);
    return Out;
}

void X(const std::vector<std::string>& Args) {
    std::vector<std::string> Argv{"xdotool"};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    RunCommand(Argv);
}

void Drag(int X0, int Y0, int DX, int DY, bool Shift) {
    X({"mousemove", std::to_string(X0), std::to_string(Y0)});
    if (Shift) X({"keydown", "shift"});
    X({"mousedown", "1"});
    for (int i = 1; i <= 4; ++i) X({"mousemove", std::to_string(X0 + DX * i / 4), std::to_string(Y0 + DY * i / 4)});
    X({"mouseup", "1"});
    if (Shift) X({"keyup", "shift"});
}

}  // namespace

TEST(StageOnScreen, ShapeFocusDragAndBulb) {
    PrivateWorld World;
    XvfbScreen Screen;
    ASSERT_TRUE(Screen.Ready());
    const std::string Log = World.Folder() + "/stage.log";
    Program Demo(STAGE_DEMO, {SAMPLE_ACTOR, Log, "bulb"});
    ASSERT_TRUE(WaitUntil([&] { return Logged(Log, "shown 200 150"); }, 30s));

    // The main form has the keyboard focus, as a window manager gives it.
    std::string Xid;
    int x, y, w, h;
    ASSERT_TRUE(WaitUntil([&] { return XWindowGeometry("Stage Demo", &x, &y, &w, &h, &Xid); }));
    X({"windowfocus", "--sync", Xid});
    const std::string Before = Focus();

    // The character's pixels, and the backdrop all around it through the
    // transparent ones: no rectangle.
    const std::string File = World.Folder() + "/shot.png";
    QImage S;
    ASSERT_TRUE(WaitUntil([&] {
        S = Shot(File);
        return !S.isNull() && S.pixel(200 + Side / 2, 150 + Side / 2) != Desk;
    }, 20s));
    S.save(QString::fromStdString(World.Folder() + "/../stage-shot.png"));
    for (auto [cx, cy] : {std::pair{1, 1}, {1, Side - 2}, {Side - 2, Side - 2}, {40, 1}})
        EXPECT_EQ(S.pixel(200 + cx, 150 + cy), Desk) << cx << "," << cy;
    int Character = 0;
    for (int cy = 0; cy < Side; ++cy)
        for (int cx = 0; cx < Side; ++cx) Character += S.pixel(200 + cx, 150 + cy) != Desk;
    EXPECT_GT(Character, Side * Side / 5);
    EXPECT_LT(Character, Side * Side * 9 / 10);
    // The bulb in the top right corner.
    EXPECT_NE(S.pixel(200 + Side - 10, 150 + 10), Desk);

    // A click on the character acts on it and leaves the focus where it was.
    X({"mousemove", "264", "214"});
    X({"click", "1"});
    ASSERT_TRUE(WaitUntil([&] { return Logged(Log, "click"); }));
    EXPECT_EQ(Focus(), Before);

    // A drag with Shift held moves nothing; a plain left-button drag moves the character.
    Drag(264, 214, 60, 40, true);
    Drag(264, 214, 60, 40, false);
    ASSERT_TRUE(WaitUntil([&] { return Logged(Log, "dragstop 260 190"); })) << "moved by the drag";
    for (const auto& L : Lines(Log)) EXPECT_EQ(L.rfind("dragstop", 0) == 0, L == "dragstop 260 190") << L;
    EXPECT_EQ(Focus(), Before);

    // The bulb's click.
    X({"mousemove", std::to_string(260 + Side - 10), "200"});
    X({"click", "1"});
    ASSERT_TRUE(WaitUntil([&] { return Logged(Log, "bulb"); }));
    EXPECT_EQ(Focus(), Before);
}

namespace {

// The top-level X window under the pointer at (X0, Y0).
std::string WindowAt(int X0, int Y0) {
    X({"mousemove", std::to_string(X0), std::to_string(Y0)});
    std::string Out;
    RunCommand({"xdotool", "getmouselocation", "--shell"}, &Out);
    const auto At = Out.find("WINDOW=");
    return At == std::string::npos ? "" : Out.substr(At + 7, Out.find('\n', At) - At - 7);
}

}  // namespace

// A move changes the character's stacking at its start: the window stays the
// same X window (a new one would blink and lose its place among the others).
TEST(StageOnScreen, AMoveKeepsTheSameWindow) {
    PrivateWorld World;
    XvfbScreen Screen;
    ASSERT_TRUE(Screen.Ready());
    const std::string Log = World.Folder() + "/stage.log";
    Program Demo(STAGE_DEMO, {SAMPLE_ACTOR, Log, "move"});
    ASSERT_TRUE(WaitUntil([&] { return Logged(Log, "shown 200 150"); }, 30s));
    const std::string File = World.Folder() + "/shot.png";
    ASSERT_TRUE(WaitUntil([&] {
        const QImage S = Shot(File);
        return !S.isNull() && S.pixel(200 + Side / 2, 150 + Side / 2) != Desk;
    }, 20s));
    const std::string Before = WindowAt(264, 214);
    ASSERT_FALSE(Before.empty());
    for (int Round = 1; Round <= 2; ++Round) {
        const int Left = 200 + 200 * Round;
        X({"click", "1"});
        ASSERT_TRUE(WaitUntil([&] { return Logged(Log, "moved " + std::to_string(Left) + " 150"); }, 20s));
        EXPECT_EQ(WindowAt(Left + 64, 214), Before) << "round " << Round;
    }
}
