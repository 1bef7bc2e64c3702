// The speech balloon on a real X server beside our sample actor: each kind
// opens beside the character with its tail pointing at it and the backdrop
// showing around its rounded corners; a real click on "See more..." shows
// the hint's next page, and Return pages on from wherever the paging left
// the focus; Escape closes a tips balloon that is not modal; right to left,
// the texts stand at the right of their boxes.
// The screenshots are kept as build/balloon-KIND.png.
#include "tests/support/ProgramHarness.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace pellumo::programs;

namespace {

const QRgb Desk = qRgb(0, 160, 80);
constexpr int TailRoom = 17;

struct Box {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Contains(int X, int Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
};

// The last line of the log that starts with Word, split after it.
bool Find(const std::string& File, const std::string& Word, std::vector<int>* Numbers) {
    std::ifstream In(File);
    bool Found = false;
    for (std::string L; std::getline(In, L);) {
        std::istringstream Words(L);
        std::string First;
        Words >> First;
        if (First != Word) continue;
        Numbers->clear();
        for (int N; Words >> N;) Numbers->push_back(N);
        Found = true;
    }
    return Found;
}

QImage Shot(const std::string& File) {
    if (RunCommand({PELLUMO_SHOT, File}) != 0) return QImage();
    return QImage(QString::fromStdString(File));
}

void X(const std::vector<std::string>& Args) {
    std::vector<std::string> Argv{"xdotool"};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    RunCommand(Argv);
}

class BalloonOnScreen : public ::testing::Test {
protected:
    // Starts the demo with Kind and waits for the balloon to have opened.
    void Open(const std::string& Kind) {
        Log = World.Folder() + "/" + Kind + ".log";
        Demo = std::make_unique<Program>(BALLOON_DEMO, std::vector<std::string>{SAMPLE_ACTOR, Log, Kind});
        std::vector<int> N;
        ASSERT_TRUE(WaitUntil([&] { return Find(Log, "balloon", &N) && N.size() == 5; }, 30s)) << Kind;
        Window = Box{N[0], N[1], N[2], N[3]};
        Tail = N[4];
        ASSERT_TRUE(Find(Log, "shown", &N) && N.size() == 4);
        Stage = Box{N[0], N[1], N[0] + N[2], N[1] + N[3]};
        Body = Window;
        switch (Tail) {
        case 1: case 2: Body.Bottom -= TailRoom; break;
        case 3: case 4: Body.Left += TailRoom; break;
        case 5: case 6: Body.Top += TailRoom; break;
        case 7: case 8: Body.Right -= TailRoom; break;
        default: FAIL() << "a balloon beside the character has a tail";
        }
        // The screen once the balloon shows its body.
        const std::string File = World.Folder() + "/" + Kind + ".png";
        ASSERT_TRUE(WaitUntil([&] {
            Screen = Shot(File);
            return !Screen.isNull() && Screen.pixel(Body.Left + 8, (Body.Top + Body.Bottom) / 2) != Desk;
        }, 20s));
        Screen.save(QString::fromStdString(std::string(BUILD_DIR) + "/balloon-" + Kind + ".png"));
    }

    // The tail: a small triangle in the tail room between the body and the
    // character, reaching the window's edge on the character's side, level
    // with the character.
    void ExpectTailTowardTheCharacter() {
        Box Room = Window;
        switch (Tail) {
        case 1: case 2: Room.Top = Body.Bottom; break;
        case 3: case 4: Room.Right = Body.Left; break;
        case 5: case 6: Room.Bottom = Body.Top; break;
        default: Room.Left = Body.Right;
        }
        int Count = 0;
        Box Seen{Room.Right, Room.Bottom, Room.Left, Room.Top};
        for (int y = Room.Top; y < Room.Bottom; ++y)
            for (int x = Room.Left; x < Room.Right; ++x) {
                if (Stage.Contains(x, y) || Screen.pixel(x, y) == Desk) continue;
                ++Count;
                Seen = Box{std::min(Seen.Left, x), std::min(Seen.Top, y), std::max(Seen.Right, x + 1), std::max(Seen.Bottom, y + 1)};
            }
        EXPECT_GT(Count, 20) << "a tail";
        EXPECT_LT(Count, 200) << "a triangle, not the whole room";
        if (Tail <= 2 || Tail == 5 || Tail == 6) {
            EXPECT_TRUE(Seen.Right > Stage.Left && Seen.Left < Stage.Right) << "level with the character";
            EXPECT_TRUE(Tail <= 2 ? Window.Bottom > Stage.Top : Window.Top < Stage.Bottom) << "on its side";
        } else {
            EXPECT_TRUE(Seen.Bottom > Stage.Top && Seen.Top < Stage.Bottom) << "level with the character";
            EXPECT_TRUE(Tail <= 4 ? Window.Left < Stage.Right : Window.Right > Stage.Left) << "on its side";
        }
    }

    // The backdrop just outside each rounded corner of the body, the
    // balloon just inside.
    void ExpectRoundedCorners() {
        const struct {
            int X, Y, DX, DY;  // the corner pixel and the way into the body
        } Corners[] = {{Body.Left, Body.Top, 1, 1},
                       {Body.Right - 1, Body.Top, -1, 1},
                       {Body.Left, Body.Bottom - 1, 1, -1},
                       {Body.Right - 1, Body.Bottom - 1, -1, -1}};
        for (const auto& C : Corners) {
            if (Stage.Contains(C.X, C.Y)) continue;  // the character may stand there
            EXPECT_EQ(Screen.pixel(C.X, C.Y), Desk) << C.X << "," << C.Y;
            EXPECT_NE(Screen.pixel(C.X + 6 * C.DX, C.Y + 6 * C.DY), Desk) << C.X << "," << C.Y;
        }
    }

    PrivateWorld World;
    XvfbScreen Xvfb;
    std::unique_ptr<Program> Demo;
    std::string Log;
    Box Window, Body, Stage;
    int Tail = 0;
    QImage Screen;
};

TEST_F(BalloonOnScreen, TipsBesideTheCharacterCloseWithEscape) {
    ASSERT_TRUE(Xvfb.Ready());
    Open("tips");
    ExpectTailTowardTheCharacter();
    ExpectRoundedCorners();
    // The focus as a window manager gives it, then Escape alone.
    std::string Xid;
    int x, y, w, h;
    ASSERT_TRUE(WaitUntil([&] { return XWindowGeometry("Assistant Balloon", &x, &y, &w, &h, &Xid); }));
    X({"windowfocus", "--sync", Xid});
    X({"key", "Escape"});
    std::vector<int> N;
    EXPECT_TRUE(WaitUntil([&] { return Find(Log, "hidden", &N); }));
}

// A real click on "See more...", then Return alone: the focus stays on
// "See more..." while more pages follow, is on "See previous..." once the
// last page shows, and on "See more..." again back on the first page. So
// Return pages up to the last page, back down to the first, and up again.
TEST_F(BalloonOnScreen, HintPagesOnARealClickThenWithReturn) {
    ASSERT_TRUE(Xvfb.Ready());
    Open("hint");
    ExpectTailTowardTheCharacter();
    ExpectRoundedCorners();
    std::vector<int> More, Page;
    ASSERT_TRUE(Find(Log, "more", &More) && More.size() == 4) << "more topics than fit a page";
    ASSERT_TRUE(WaitUntil([&] { return Find(Log, "page", &Page) && Page == std::vector<int>{0}; }));
    std::string Xid;
    int x, y, w, h;
    ASSERT_TRUE(WaitUntil([&] { return XWindowGeometry("Assistant Balloon", &x, &y, &w, &h, &Xid); }));
    X({"windowfocus", "--sync", Xid});
    X({"mousemove", std::to_string((More[0] + More[2]) / 2), std::to_string((More[1] + More[3]) / 2)});
    X({"click", "1"});
    ASSERT_TRUE(WaitUntil([&] { return Find(Log, "page", &Page) && !Page.empty() && Page[0] > 0; }));
    const std::string File = World.Folder() + "/next.png";
    Shot(File);
    QImage(QString::fromStdString(File)).save(QString::fromStdString(std::string(BUILD_DIR) + "/balloon-hint-next.png"));

    std::vector<int> Seen{Page[0]};
    // Return, and the page it shows; -1: none within the deadline.
    const auto Return = [&] {
        X({"key", "Return"});
        const bool Paged = WaitUntil([&] { return Find(Log, "page", &Page) && !Page.empty() && Page[0] != Seen.back(); });
        return Paged ? Page[0] : -1;
    };
    while (Seen.back() != 0 && Seen.size() < 20) {
        const int Next = Return();
        ASSERT_GE(Next, 0) << "Return after page " << Seen.back() << " showed no other page";
        Seen.push_back(Next);
    }
    const auto Last = std::max_element(Seen.begin(), Seen.end());
    EXPECT_TRUE(std::is_sorted(Seen.begin(), Last + 1)) << "up to the last page";
    EXPECT_TRUE(std::is_sorted(Last, Seen.end(), std::greater<int>())) << "then back";
    EXPECT_GT(Last - Seen.begin(), 1) << "more than one Return up";
    EXPECT_GT(Return(), 0) << "and up again from the first page";
}

// Right to left the whole message is mirrored, and inside their boxes the
// title and the text stand at the right, the check box's box at the right
// of its caption. The balloon is light yellow, its text black, the box white.
TEST_F(BalloonOnScreen, RightToLeftTextsStandAtTheRightOfTheirBoxes) {
    ASSERT_TRUE(Xvfb.Ready());
    Open("rtl");
    ExpectTailTowardTheCharacter();
    // The columns of Rect, relative to its left, where Wanted pixels are.
    const auto Columns = [&](const std::vector<int>& R, const std::function<bool(QRgb)>& Wanted) {
        std::pair<int, int> Span{R[2] - R[0], -1};
        for (int y = R[1]; y < R[3]; ++y)
            for (int x = R[0]; x < R[2]; ++x)
                if (Wanted(Screen.pixel(x, y))) Span = {std::min(Span.first, x - R[0]), std::max(Span.second, x - R[0])};
        return Span;
    };
    const auto Dark = [](QRgb P) { return qGray(P) < 100; };
    for (const char* Label : {"title", "text"}) {
        std::vector<int> R;
        ASSERT_TRUE(Find(Log, Label, &R) && R.size() == 4) << Label;
        const auto Ink = Columns(R, Dark);
        ASSERT_GE(Ink.second, 0) << Label << ": no text";
        EXPECT_GE(Ink.second, R[2] - R[0] - 4) << Label << " ends at the right edge";
        EXPECT_GT(Ink.first, 10) << Label << " leaves room at the left";
    }
    std::vector<int> Check;
    ASSERT_TRUE(Find(Log, "check", &Check) && Check.size() == 4);
    const auto White = Columns(Check, [](QRgb P) { return (P & 0xFFFFFF) == 0xFFFFFF; });
    const auto Text = Columns(Check, Dark);
    ASSERT_GE(White.second, 0) << "the box";
    ASSERT_GE(Text.second, 0) << "the caption";
    EXPECT_GT(White.first, Text.second) << "the box right of the caption";
    // The mirrored block: the icon at the right, the title left of it.
    std::vector<int> Title;
    ASSERT_TRUE(Find(Log, "title", &Title));
    EXPECT_GT(Body.Right - Title[2], 32) << "the icon right of the title";
}

TEST_F(BalloonOnScreen, GuideBesideTheCharacter) {
    ASSERT_TRUE(Xvfb.Ready());
    Open("guide");
    ExpectTailTowardTheCharacter();
    ExpectRoundedCorners();
}

TEST_F(BalloonOnScreen, InputBesideTheCharacter) {
    ASSERT_TRUE(Xvfb.Ready());
    Open("input");
    ExpectTailTowardTheCharacter();
    ExpectRoundedCorners();
}

// Started by hand with no or wrong arguments, the demo says how to start it.
TEST(BalloonDemo, WrongArgumentsGetTheUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {SAMPLE_ACTOR, "log"}, {SAMPLE_ACTOR, "log", "bogus"}, {SAMPLE_ACTOR, "log", "tips", "more"}};
    for (const auto& args : cases) {
        std::vector<std::string> argv{"sh", "-c", "exec \"$0\" \"$@\" 2>&1", BALLOON_DEMO};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        EXPECT_EQ(RunCommand(argv, &out), 2) << args.size();
        EXPECT_EQ(out, "usage: balloon_demo ACTOR LOG tips|hint|guide|input|rtl\n") << args.size();
    }
    // An actor library that is not there is named before the usage.
    std::string out;
    EXPECT_EQ(RunCommand({"sh", "-c", "exec \"$0\" \"$@\" 2>&1", BALLOON_DEMO, "/nonexistent.aal", "/dev/null", "tips"},
                         &out), 2);
    EXPECT_EQ(out,
              "balloon_demo: no actor library: /nonexistent.aal: No such file or directory\n"
              "usage: balloon_demo ACTOR LOG tips|hint|guide|input|rtl\n");
}

}  // namespace
