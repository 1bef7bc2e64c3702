// The balloon's kinds beside our sample actor on a real X server: each
// opens beside the character with the desktop around its rounded corners,
// a real click on "See more..." turns the hint's page, and Escape closes a
// tips balloon that is not modal. Screenshots go to the test folder's parent.
#include "ProgramHarness.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace pellumo::programs;

namespace {

const QRgb Desk = qRgb(0, 160, 80);
const QRgb BalloonColour = qRgb(255, 255, 192);  // the default balloon colour
const QRect Stage(300, 420, 128, 128);            // where the demo puts the character

std::vector<std::string> Lines(const std::string& File) {
    std::ifstream In(File);
    std::vector<std::string> Result;
    for (std::string L; std::getline(In, L);) Result.push_back(L);
    return Result;
}

// The numbers after Word on its last line in the log, if any.
std::vector<int> Numbers(const std::string& File, const std::string& Word) {
    std::vector<int> Result;
    for (const auto& L : Lines(File)) {
        if (L.rfind(Word + " ", 0) != 0) continue;
        std::istringstream In(L.substr(Word.size()));
        Result.clear();
        for (int N; In >> N;) Result.push_back(N);
    }
    return Result;
}

QImage Shot(const std::string& File) {
    if (RunCommand({PELLUMO_SHOT, File}) != 0) return QImage();
    return QImage(QString::fromStdString(File));
}

struct Opened {
    QRect Window;
    QImage Screen;
};

// Starts the demo with Kind and waits for its balloon and a picture of it.
Opened Open(PrivateWorld& World, std::unique_ptr<Program>& Demo, const std::string& Kind, const std::string& Log) {
    Demo = std::make_unique<Program>(BALLOON_DEMO, std::vector<std::string>{SAMPLE_ACTOR, Log, Kind});
    Opened Result;
    if (!WaitUntil([&] { return Numbers(Log, "balloon").size() == 4; }, 30000)) return Result;
    const auto B = Numbers(Log, "balloon");
    Result.Window = QRect(B[0], B[1], B[2], B[3]);
    const std::string File = World.Folder() + "/" + Kind + ".png";
    WaitUntil([&] {
        Result.Screen = Shot(File);
        return !Result.Screen.isNull() && Result.Screen.pixel(Result.Window.center()) != Desk;
    }, 20000);
    Result.Screen.save(QString::fromStdString(World.Folder() + "/../balloon-" + Kind + ".png"));
    return Result;
}

}  // namespace

TEST(BalloonOnScreen, EachKindOpensBesideTheCharacter) {
    PrivateWorld World;
    XvfbScreen Screen;
    ASSERT_TRUE(Screen.Ready());
    for (const std::string Kind : {"tips", "hint", "guide", "input"}) {
        SCOPED_TRACE(Kind);
        const std::string Log = World.Folder() + "/" + Kind + ".log";
        std::unique_ptr<Program> Demo;
        const Opened O = Open(World, Demo, Kind, Log);
        ASSERT_FALSE(O.Window.isEmpty());
        ASSERT_FALSE(O.Screen.isNull());
        // Beside the character: the window touches the stage or nearly.
        const QRect Near = Stage.adjusted(-20, -20, 20, 20);
        EXPECT_TRUE(Near.intersects(O.Window)) << O.Window.x() << "," << O.Window.y();
        EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(O.Window));
        // The desktop shows at the window's corners (rounded corners, the
        // tail's room); the bubble inside is the balloon's colour.
        for (const QPoint P : {O.Window.topLeft(), O.Window.topRight(), O.Window.bottomLeft(), O.Window.bottomRight()})
            EXPECT_EQ(O.Screen.pixel(P), Desk) << P.x() << "," << P.y();
        int Bubble = 0;
        for (int y = O.Window.top(); y <= O.Window.bottom(); ++y)
            for (int x = O.Window.left(); x <= O.Window.right(); ++x) Bubble += O.Screen.pixel(x, y) == BalloonColour;
        EXPECT_GT(Bubble, O.Window.width() * O.Window.height() / 4);
        Demo->Kill();
    }
}

TEST(BalloonOnScreen, SeeMoreTurnsThePageAndEscapeClosesTips) {
    PrivateWorld World;
    XvfbScreen Screen;
    ASSERT_TRUE(Screen.Ready());
    {
        const std::string Log = World.Folder() + "/hint.log";
        std::unique_ptr<Program> Demo;
        ASSERT_FALSE(Open(World, Demo, "hint", Log).Window.isEmpty());
        const auto More = Numbers(Log, "more");
        ASSERT_EQ(More.size(), 2u) << "the hint has more topics than a page";
        ClickAt(More[0], More[1]);
        EXPECT_TRUE(WaitUntil([&] {
            const auto Page = Numbers(Log, "page");
            return Page.size() == 1 && Page[0] > 0;
        }));
        Demo->Kill();
    }
    {
        const std::string Log = World.Folder() + "/tips.log";
        std::unique_ptr<Program> Demo;
        ASSERT_FALSE(Open(World, Demo, "tips", Log).Window.isEmpty());
        RunCommand({"xdotool", "key", "Escape"});
        EXPECT_TRUE(WaitUntil([&] {
            const auto L = Lines(Log);
            return std::find(L.begin(), L.end(), "hidden") != L.end();
        }));
        Demo->Kill();
    }
}
