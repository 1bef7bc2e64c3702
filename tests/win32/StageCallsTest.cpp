// What a shaped, never-activated window on worker threads needs of the core:
// hit tests and mouse activation before input, WM_ENABLE from other threads,
// WindowFromPoint through regions, MessageBeep.
#include "TestWindows.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// StageProc's answers to WM_NCHITTEST and WM_MOUSEACTIVATE. A test changes them per case and
// TearDown puts these values back, so each test starts with a client hit that does not activate.
LRESULT HitAnswer = HTCLIENT;
LRESULT ActivateAnswer = MA_NOACTIVATE;

// Logs before answering, so Received() also holds the two messages whose answers never go through
// DefWindowProcA.
LRESULT StageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Received().push_back(Seen{hwnd, msg, wParam, lParam});
    if (msg == WM_NCHITTEST) return HitAnswer;
    if (msg == WM_MOUSEACTIVATE) return ActivateAnswer;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class StageCalls : public ::testing::Test {
protected:
    // Pump runs before the log is cleared, so messages from destroying this test's windows do not
    // show up in the next test's Received().
    void TearDown() override {
        for (HWND w : LocalTopLevelWindows()) DestroyWindow(w);
        Pump();
        Received().clear();
        HitAnswer = HTCLIENT;
        ActivateAnswer = MA_NOACTIVATE;
    }
};

TEST_F(StageCalls, HitTestAndMouseActivationDecideWhetherAPressArrives) {
    HWND w = MakeWindow("Stage", "", {0, 0, 50, 50}, StageProc);
    struct Case {
        LRESULT hit, activate;
        std::vector<UINT> seen;
    } cases[] = {
        {HTCLIENT, MA_NOACTIVATE, {WM_NCHITTEST, WM_MOUSEACTIVATE, WM_LBUTTONDOWN}},
        {HTCLIENT, MA_NOACTIVATEANDEAT, {WM_NCHITTEST, WM_MOUSEACTIVATE}},
        {HTNOWHERE, MA_NOACTIVATE, {WM_NCHITTEST}},
    };
    // Each press at client point (3,3) starts from a cleared Received(). With HTCLIENT and
    // MA_NOACTIVATE all three messages arrive, MA_NOACTIVATEANDEAT drops the press after
    // WM_MOUSEACTIVATE, and HTNOWHERE stops after the hit test.
    for (const Case& c : cases) {
        HitAnswer = c.hit;
        ActivateAnswer = c.activate;
        Received().clear();
        DisplayInput(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        Pump();
        EXPECT_EQ(TakeMessages(), c.seen) << c.hit << " " << c.activate;
    }
    // No answer in the table activates, so after all three presses nothing is active.
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(StageCalls, EnablingFromAnotherThreadReachesTheWindowInOrder) {
    HWND w = MakeWindow("Stage", "", {0, 0, 50, 50}, StageProc);
    Received().clear();
    std::thread worker([w] {
        EnableWindow(w, FALSE);
        EnableWindow(w, TRUE);
        EnableWindow(w, FALSE);
    });
    worker.join();  // never waits for the GUI thread
    // The enabled state is already set when the worker returns, while the three WM_ENABLE messages
    // wait for Pump and arrive in call order.
    EXPECT_FALSE(IsWindowEnabled(w));
    Pump();
    std::vector<WPARAM> enables;
    for (const Seen& s : Received())
        if (s.msg == WM_ENABLE) enables.push_back(s.wParam);
    EXPECT_EQ(enables, (std::vector<WPARAM>{FALSE, TRUE, FALSE}));
}

TEST_F(StageCalls, RegionsFromAWorkerReachTheDisplayLatestFirstAndOnlyOnce) {
    HWND w = MakeWindow("Stage", "", {0, 0, 50, 50}, StageProc);
    // Empties the log of what creating the window recorded.
    recorder->takeLog();
    std::thread worker([w] {
        for (int i = 1; i <= 100; ++i) SetWindowRgn(w, CreateRectRgn(0, 0, i, i), FALSE);
    });
    worker.join();
    // A hundred regions were set, yet after Pump the display gets a single region line holding the
    // last one, (0,0,100,100).
    Pump();
    EXPECT_EQ(recorder->takeLog(), (std::vector<std::string>{"region " + HwndText(w) + " (0,0,100,100)"}));
    std::thread([w] { SetWindowRgn(w, nullptr, FALSE); }).join();
    Pump();
    EXPECT_EQ(recorder->takeLog(), (std::vector<std::string>{"region " + HwndText(w) + " none"}));
}

TEST_F(StageCalls, WindowFromPointFollowsRegionsAndChildren) {
    HWND back = MakeWindow("Back", "", {0, 0, 200, 200});
    HWND stage = MakeWindow("Stage", "", {50, 50, 150, 150});
    ShowWindow(back, SW_SHOWNOACTIVATE);
    ShowWindow(stage, SW_SHOWNOACTIVATE);
    // Topmost keeps the stage above back wherever both cover a point.
    SetWindowPos(stage, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The region is in window coordinates, so on screen it covers 60..70 on both axes: (65,65)
    // hits the stage, while (55,55) falls through to back.
    SetWindowRgn(stage, CreateRectRgn(10, 10, 20, 20), FALSE);
    WindowSpec spec;
    spec.className = "Bulb";
    spec.style = WS_CHILD | WS_VISIBLE;
    spec.rect = {80, 0, 100, 28};
    spec.parent = stage;
    HWND bulb = CreateWindowFromSpec(spec);
    Pump();
    EXPECT_EQ(WindowFromPoint({65, 65}), stage);
    EXPECT_EQ(WindowFromPoint({55, 55}), back) << "outside the stage's region";
    EXPECT_EQ(WindowFromPoint({300, 300}), nullptr);
    // (135,60) lies in the bulb's rectangle inside the stage, but outside the stage's region, so
    // back is found; once the region is removed the bulb is.
    EXPECT_EQ(WindowFromPoint({135, 60}), back) << "the stage's region does not hold the bulb's corner";
    SetWindowRgn(stage, nullptr, FALSE);
    EXPECT_EQ(WindowFromPoint({135, 60}), bulb);
}

TEST_F(StageCalls, PlacedBehindTheNextWindowAStageLosesItsTopmostState) {
    HWND below = MakeWindow("Below", "", {0, 0, 50, 50});
    HWND stage = MakeWindow("Stage", "", {0, 0, 50, 50});
    for (HWND w : {below, stage}) ShowWindow(w, SW_SHOWNOACTIVATE);
    const UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
    SetWindowPos(stage, HWND_TOPMOST, 0, 0, 0, 0, flags);
    // Asserted first, since the next step names this window as the place to go behind.
    ASSERT_EQ(GetWindow(stage, GW_HWNDNEXT), below);
    // Going behind a non-topmost window moves the stage one place down and clears WS_EX_TOPMOST;
    // HWND_TOPMOST then puts it back above below, with the flag set.
    SetWindowPos(stage, GetWindow(stage, GW_HWNDNEXT), 0, 0, 0, 0, flags);
    EXPECT_EQ(GetWindow(below, GW_HWNDNEXT), stage) << "one place down";
    EXPECT_FALSE(GetWindowLongA(stage, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(stage, HWND_TOPMOST, 0, 0, 0, 0, flags);
    EXPECT_EQ(GetWindow(stage, GW_HWNDNEXT), below);
    EXPECT_TRUE(GetWindowLongA(stage, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(StageCalls, MessageBeepFromAnyThread) {
    recorder->takeLog();
    // One beep from the GUI thread and one from a worker; both reach the recorder once Pump has
    // run.
    MessageBeep(0);
    std::thread([] { MessageBeep(0); }).join();
    Pump();
    EXPECT_EQ(recorder->takeLog(), (std::vector<std::string>{"beep", "beep"}));
}

}  // namespace
