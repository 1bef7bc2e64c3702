// Skylid end to end: the taskbar goes while the backdrop is up and comes
// back when it closes; the backdrop covers the primary screen, is not
// topmost, and ignores clicks on its text.
#include "tests/support/ProgramHarness.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

using namespace pellumo;
using namespace pellumo::programs;

namespace {

bool TaskbarVisible() {
    session::WindowInfo info;
    return FindSessionWindow("Shell_TrayWnd", &info) && info.visible;
}

bool BackdropUp() {
    session::WindowInfo info;
    int x, y, w, h;
    return FindSessionWindow("TForm1", &info) && info.visible && XWindowGeometry("Norvik Background", &x, &y, &w, &h);
}

// One screen and one world for the suite: this process's session folder is
// fixed once it is first used.
class Skylid : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        world = new PrivateWorld;
        screen = new XvfbScreen;
    }
    static void TearDownTestSuite() {
        delete screen;
        delete world;
    }
    void SetUp() override {
        ASSERT_TRUE(screen->Ready());
        std::remove(world->MessageBoxLog().c_str());
    }
    static XvfbScreen* screen;
    static PrivateWorld* world;
};

XvfbScreen* Skylid::screen = nullptr;
PrivateWorld* Skylid::world = nullptr;

TEST_F(Skylid, HidesTheTaskbarWhileItRunsAndAClickOffTheTextEndsIt) {
    Program taskbar(FAKE_TASKBAR);
    ASSERT_TRUE(WaitUntil(TaskbarVisible));
    Program skylid(SKYLID);
    ASSERT_TRUE(WaitUntil(BackdropUp));
    EXPECT_FALSE(TaskbarVisible());

    int x, y, w, h;
    std::string xid;
    ASSERT_TRUE(XWindowGeometry("Norvik Background", &x, &y, &w, &h, &xid));
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({0, 0, 1280, 800}));
    EXPECT_EQ(XWindowClass(xid), "\"skylid\", \"Skylid\"");
    std::string state;
    RunCommand({"xprop", "-id", xid, "_NET_WM_STATE"}, &state);
    EXPECT_EQ(state.find("ABOVE"), std::string::npos) << state;

    ClickAt(100, 45);  // on "Pellumo Tuner Card"
    EXPECT_EQ(skylid.WaitForExit(1500ms), -1);  // a while without an end is the point
    EXPECT_FALSE(TaskbarVisible());

    ClickAt(640, 500);
    EXPECT_EQ(skylid.WaitForExit(60s), 0);
    EXPECT_TRUE(WaitUntil(TaskbarVisible));
    EXPECT_EQ(world->ReadMessageBoxLog(), "");
}

TEST_F(Skylid, ACloseMessageEndsItAndBringsTheTaskbarBack) {
    Program taskbar(FAKE_TASKBAR);
    ASSERT_TRUE(WaitUntil(TaskbarVisible));
    Program skylid(SKYLID);
    ASSERT_TRUE(WaitUntil(BackdropUp));
    EXPECT_FALSE(TaskbarVisible());
    EXPECT_EQ(RunCommand({PELLUMO_SEND, "--class", "TForm1", "--text", "Norvik Background", "WM_CLOSE"}), 0);
    EXPECT_EQ(skylid.WaitForExit(60s), 0);
    EXPECT_TRUE(WaitUntil(TaskbarVisible));
}

// The end of the session (SIGTERM, SIGHUP, or Ctrl-C in the terminal) does
// not close the form, but the taskbar comes back all the same; only a
// killed backdrop leaves it hidden.
TEST_F(Skylid, TheEndOfTheSessionBringsTheTaskbarBackAndAKillDoesNot) {
    Program taskbar(FAKE_TASKBAR);
    ASSERT_TRUE(WaitUntil(TaskbarVisible));
    const struct {
        int signal;
        bool shown;
    } cases[] = {{SIGTERM, true}, {SIGHUP, true}, {SIGINT, true}, {SIGKILL, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        Program skylid(SKYLID);
        ASSERT_TRUE(WaitUntil(BackdropUp));
        ASSERT_FALSE(TaskbarVisible());
        ::kill(skylid.Pid(), c.signal);
        EXPECT_EQ(skylid.WaitForExit(60s), c.shown ? 0 : -2);
        if (c.shown) EXPECT_TRUE(WaitUntil(TaskbarVisible));
        else EXPECT_FALSE(TaskbarVisible());  // the last case: nothing shows it again
    }
}

// A taskbar whose program is stopped as the backdrop ends is shown once
// its program goes on: the show waits for it, though Skylid does not.
TEST_F(Skylid, ATaskbarStoppedAsTheBackdropEndsIsShownWhenItGoesOn) {
    Program taskbar(FAKE_TASKBAR);
    ASSERT_TRUE(WaitUntil(TaskbarVisible));
    Program skylid(SKYLID);
    ASSERT_TRUE(WaitUntil(BackdropUp));
    ASSERT_EQ(::kill(taskbar.Pid(), SIGSTOP), 0);
    ::kill(skylid.Pid(), SIGTERM);
    EXPECT_EQ(skylid.WaitForExit(20s), 0);
    ASSERT_EQ(::kill(taskbar.Pid(), SIGCONT), 0);
    EXPECT_TRUE(WaitUntil(TaskbarVisible));
}

TEST_F(Skylid, WorksTheSameWithoutATaskbar) {
    Program skylid(SKYLID);
    ASSERT_TRUE(WaitUntil(BackdropUp));
    session::WindowInfo app;
    ASSERT_TRUE(FindSessionWindow("TApplication", &app));
    EXPECT_EQ(app.text, "Pellumo Background");
    ClickAt(640, 500);
    EXPECT_EQ(skylid.WaitForExit(60s), 0);
    EXPECT_EQ(world->ReadMessageBoxLog(), "");
}

}  // namespace
