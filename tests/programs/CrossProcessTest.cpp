// Two processes of the window core in one desktop session: this test and the
// fake taskbar, a real program on a private X screen.
#include "ProgramHarness.h"

#include "win32/Windows.h"
#include "win32/window.h"

#include <gtest/gtest.h>

using namespace pellumo;
using namespace pellumo::programs;

namespace {

std::string TextOf(HWND w) {
    char text[64] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
}

class CrossProcess : public ::testing::Test {
protected:
    XvfbScreen screen;
    PrivateWorld world;
};

TEST_F(CrossProcess, WindowsOfAnotherProcessAreFoundShownAndReachedByBroadcast) {
    ASSERT_TRUE(screen.Ready());
    Program taskbar(FAKE_TASKBAR, {"Tray Text"});
    ASSERT_TRUE(WaitUntil([] { return FindWindowA(nullptr, "Tray Text") != nullptr; }));
    win32::InitGuiThread();
    win32::WindowSpec spec;
    spec.className = "Local";
    spec.text = "local";
    HWND local = win32::CreateWindowFromSpec(spec);

    HWND remote = FindWindowA("Shell_TrayWnd", nullptr);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "tray text"), remote);
    EXPECT_NE(session::slotOfHandle(HandleValue(remote)), session::slotOfHandle(HandleValue(local)));
    EXPECT_TRUE(IsWindowVisible(remote));

    struct Step {
        int cmd;
        bool visible, iconic;
    };
    for (const Step& s : {Step{SW_HIDE, false, false}, Step{SW_SHOW, true, false}, Step{SW_MINIMIZE, true, true},
                          Step{SW_RESTORE, true, false}}) {
        ShowWindow(remote, s.cmd);
        EXPECT_TRUE(WaitUntil([&] {
            return (IsWindowVisible(remote) != FALSE) == s.visible && (IsIconic(remote) != FALSE) == s.iconic;
        })) << "after ShowWindow " << s.cmd;
    }

    const UINT msg = RegisterWindowMessageA("PellumoTestBroadcast");
    SendMessageA(HWND_BROADCAST, msg, 7, 0);
    EXPECT_EQ(TextOf(remote), "registered 7");  // the send waited for the answer
    PostMessageA(HWND_BROADCAST, msg, 8, 0);
    EXPECT_TRUE(WaitUntil([&] { return TextOf(remote) == "registered 8"; }));
    EXPECT_EQ(SendMessageA(remote, msg, 9, 0), 1);

    // Closed from here: the other program ends by itself.
    PostMessageA(remote, WM_CLOSE, 0, 0);
    EXPECT_EQ(taskbar.WaitForExit(10000), 0);
    EXPECT_FALSE(IsWindow(remote));
    DestroyWindow(local);
}

}  // namespace
