// The radio as another process of the session meets it: every system
// message with a number where a pointer belongs, and calls that arrive while
// a sent message holds its modal dialog open.
#include "tests/support/ProgramHarness.h"
#include "suite/Messages.h"
#include "tests/support/TestWorld.h"
#include "win32/Windows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace pellumo;
using namespace pellumo::programs;

namespace {

// One screen and one session for the suite: this process joins the session once.
class FmRemote : public ProgramSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen->Ready());
        UseRadioFiles(MakeTestFolder(), pellumo::testing::StandardCardLines);
    }

    // Starts fm and waits for its shown window.
    std::unique_ptr<Program> StartRadio() {
        auto fm = std::make_unique<Program>(FM_PROGRAM);
        EXPECT_TRUE(WaitUntil([this] { return FindSessionWindow("TMainForm", &main) && main.visible; }, 20s));
        return fm;
    }

    static bool Shown(const std::string& className) {
        session::WindowInfo info;
        return FindSessionWindow(className, &info) && info.visible;
    }

    session::WindowInfo main;
};


TEST_F(FmRemote, NoSystemMessageWithANumberForAPointerBreaksTheRadio) {
    auto fm = StartRadio();
    std::vector<uint32_t> windows;
    for (const auto& w : session::listWindows())
        if (w.pid == fm->Pid()) windows.push_back(w.hwnd);
    ASSERT_FALSE(windows.empty());
    for (UINT msg = 0; msg < WM_USER; ++msg) {
        if (msg == WM_CLOSE || msg == WM_QUIT) continue;  // they end the program, as they should
        for (uint32_t hwnd : windows) {
            session::sendRemote(hwnd, msg, 0, 1, nullptr, 5000);
            session::postRemote(hwnd, msg, 0, 1);
        }
        ASSERT_TRUE(fm->Running()) << "after message 0x" << std::hex << msg;
    }
    // The posts are handled in order, before this close: a clean end shows
    // that none of them broke the radio.
    ASSERT_TRUE(session::postRemote(main.hwnd, WM_CLOSE, 0, 0));
    EXPECT_EQ(fm->WaitForExit(20s), 0);
}

TEST_F(FmRemote, WhileASentMessageHoldsTheDialogOpenTheRadioStaysReachable) {
    auto fm = StartRadio();
    // "l" opens the playlist, a modal dialog; this send returns when it closes.
    std::thread opener([this] { session::sendRemote(main.hwnd, WM_CHAR, 'l', 0, nullptr, 60000); });
    ASSERT_TRUE(WaitUntil([] { return Shown("TSetupDlg"); }, 20s));

    // The radio is listed, and a message sent now is handled inside the
    // dialog's loop: remote code 4 presses the page's close button.
    session::WindowInfo info;
    EXPECT_TRUE(FindSessionWindow("TMainForm", &info));
    intptr_t result = -1;
    EXPECT_TRUE(session::sendRemote(main.hwnd, WM_FMREMOTE, 4, 0, &result, 20000));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(WaitUntil([] { return !Shown("TSetupDlg"); }, 20s));
    opener.join();
    EXPECT_TRUE(fm->Running());
}

}  // namespace
