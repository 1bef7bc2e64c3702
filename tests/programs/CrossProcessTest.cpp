// Two processes of the window core in one desktop session: this test and the
// fake taskbar, a real program on a private X screen.
#include "tests/support/ProgramHarness.h"

#include "win32/Windows.h"
#include "win32/window.h"

#include <gtest/gtest.h>

using namespace pellumo;
using namespace pellumo::programs;

namespace {

// Copies the window's text into a zeroed 64-byte buffer, so longer text is cut to 63 characters
// and a failed call yields an empty string.
std::string TextOf(HWND w) {
    char text[64] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
}

// One screen and one session for the suite: this process joins the session once.
class CrossProcess : public ::testing::Test {
protected:
    // The screen is made before the session world and deleted after it, so the world always has a
    // display while it exists.
    static void SetUpTestSuite() {
        screenOwned = new XvfbScreen;
        world = new PrivateWorld;
    }
    static void TearDownTestSuite() {
        delete world;
        delete screenOwned;
    }
    static XvfbScreen* screenOwned;
    static PrivateWorld* world;
    // Bound in each test fixture to the suite's screen; it is only valid between SetUpTestSuite
    // and TearDownTestSuite.
    const XvfbScreen& screen = *screenOwned;
};

XvfbScreen* CrossProcess::screenOwned = nullptr;
PrivateWorld* CrossProcess::world = nullptr;

TEST_F(CrossProcess, WindowsOfAnotherProcessAreFoundShownAndReachedByBroadcast) {
    ASSERT_TRUE(screen.Ready());
    Program taskbar(FAKE_TASKBAR, {"Tray Text"});
    ASSERT_TRUE(WaitUntil([] { return FindWindowA(nullptr, "Tray Text") != nullptr; }));
    win32::InitGuiThread();
    win32::WindowSpec spec;
    spec.className = "Local";
    spec.text = "local";
    // The local window exists so its handle can be compared with the remote one and so this thread
    // takes part in broadcasts.
    HWND local = win32::CreateWindowFromSpec(spec);

    HWND remote = FindWindowA("Shell_TrayWnd", nullptr);
    ASSERT_NE(remote, nullptr);
    // The title lookup ignores case: "tray text" finds the window titled "Tray Text".
    EXPECT_EQ(FindWindowA(nullptr, "tray text"), remote);
    // Windows of different processes get different slots in their handle values.
    EXPECT_NE(session::slotOfHandle(HandleValue(remote)), session::slotOfHandle(HandleValue(local)));
    EXPECT_TRUE(IsWindowVisible(remote));

    struct Step {
        int cmd;
        bool visible, iconic;
    };
    // Each step gives the expected visibility and minimized state; a minimized window still counts
    // as visible. The state changes in the other process, so each check is polled.
    for (const Step& s : {Step{SW_HIDE, false, false}, Step{SW_SHOW, true, false}, Step{SW_MINIMIZE, true, true},
                          Step{SW_RESTORE, true, false}}) {
        ShowWindow(remote, s.cmd);
        EXPECT_TRUE(WaitUntil([&] {
            return (IsWindowVisible(remote) != FALSE) == s.visible && (IsIconic(remote) != FALSE) == s.iconic;
        })) << "after ShowWindow " << s.cmd;
    }

    const UINT msg = RegisterWindowMessageA("PellumoTestBroadcast");
    // A broadcast send returns only after the remote window has answered, so its text can be read
    // at once; the post below has to be polled.
    SendMessageA(HWND_BROADCAST, msg, 7, 0);
    EXPECT_EQ(TextOf(remote), "registered 7");  // the send waited for the answer
    PostMessageA(HWND_BROADCAST, msg, 8, 0);
    EXPECT_TRUE(WaitUntil([&] { return TextOf(remote) == "registered 8"; }));
    EXPECT_EQ(SendMessageA(remote, msg, 9, 0), 1);

    // Closed from here: the other program ends by itself.
    PostMessageA(remote, WM_CLOSE, 0, 0);
    EXPECT_EQ(taskbar.WaitForExit(60s), 0);
    EXPECT_FALSE(IsWindow(remote));
    DestroyWindow(local);
}

TEST_F(CrossProcess, TextAndDataCrossAsCopiesAndOtherPointersNotAtAll) {
    ASSERT_TRUE(screen.Ready());
    Program taskbar(FAKE_TASKBAR, {"Tray Text"});
    ASSERT_TRUE(WaitUntil([] { return FindWindowA(nullptr, "Tray Text") != nullptr; }));
    win32::InitGuiThread();
    HWND remote = FindWindowA("Shell_TrayWnd", nullptr);
    ASSERT_NE(remote, nullptr);

    EXPECT_EQ(SendMessageA(remote, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("set from afar")), TRUE);
    EXPECT_EQ(TextOf(remote), "set from afar");
    char buffer[8] = "xxxxxxx";
    // An 8-byte buffer holds 7 characters plus the terminator, so the reply is 7 and the buffer
    // holds "set fro".
    EXPECT_EQ(SendMessageA(remote, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 7);
    EXPECT_STREQ(buffer, "set fro");
    char block[] = "a block";
    // The block is 7 bytes, "a block" without its terminator, tagged 42; the remote window shows
    // both.
    COPYDATASTRUCT data{42, 7, block};
    EXPECT_EQ(SendMessageA(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
    EXPECT_EQ(TextOf(remote), "copydata 42 a block");

    // A pointer the other process cannot follow is refused, sent or posted.
    SetLastError(0);
    // An lParam of 1 is not a block that can be copied, so the send returns 0.
    EXPECT_EQ(SendMessageA(remote, WM_WINDOWPOSCHANGED, 0, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(PostMessageA(remote, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("posted")));
    EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
    // A timer message with a nonzero lParam is refused as well.
    EXPECT_FALSE(PostMessageA(remote, WM_TIMER, 1, 0x401000));
    // The same raw, as a hostile peer would send them: refused on arrival.
    const uint32_t value = HandleValue(remote);
    for (UINT msg : {WM_SETTEXT, WM_GETTEXT, WM_COPYDATA, WM_WINDOWPOSCHANGED, WM_NCCREATE}) {
        // These calls skip this process's own checks, so the receiving side must refuse each
        // message.
        EXPECT_FALSE(session::sendRemote(value, msg, 100, 1, nullptr, 5000)) << msg;
        EXPECT_FALSE(session::postRemote(value, msg, 100, 1)) << msg;
    }
    EXPECT_FALSE(session::postRemote(value, WM_TIMER, 1, 1));
    // A timer message with a zero lParam carries no pointer and is accepted.
    EXPECT_TRUE(session::postRemote(value, WM_TIMER, 1, 0));
    // The text is unchanged, so none of the refused messages reached the window.
    EXPECT_EQ(TextOf(remote), "copydata 42 a block");

    PostMessageA(remote, WM_CLOSE, 0, 0);
    EXPECT_EQ(taskbar.WaitForExit(60s), 0);
}

}  // namespace
