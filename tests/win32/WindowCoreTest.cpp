// Windows: the order of messages for create, show, move, size, activation
// and close; the procedure chain; handles; cross-thread calls; regions.
#include "TestWindows.h"

#include "session/Session.h"
#include "win32/region.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

// Each test starts with no pending messages, an empty list of received messages and an empty
// display log. TearDown destroys every window LocalTopLevelWindows returns and pumps, so the
// destroy messages are delivered before the list is cleared again.
class WindowCore : public ::testing::Test {
protected:
    void SetUp() override {
        // Pumping before the clear delivers anything still queued from earlier work, so it is
        // thrown away here rather than showing up in the middle of a test.
        Pump();
        Received().clear();
        recorder->takeLog();
    }
    void TearDown() override {
        for (HWND w : LocalTopLevelWindows()) DestroyWindow(w);
        Pump();
        Received().clear();
    }
};

// One step of the order test: the name is printed when the step fails, act is applied to the
// shared window, and expected is the message list TakeMessages should return afterwards.
struct OrderCase {
    const char* name;
    void (*act)(HWND);
    std::vector<UINT> expected;
};

TEST_F(WindowCore, MessagesArriveInWindowsOrder) {
    const std::vector<OrderCase> cases = {
        {"show", [](HWND w) { ShowWindow(w, SW_SHOW); },
         {WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS,
          WM_WINDOWPOSCHANGED}},
        {"move", [](HWND w) { SetWindowPos(w, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); },
         {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}},
        {"size", [](HWND w) { SetWindowPos(w, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); },
         {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE}},
        {"moved by the user", [](HWND w) { DisplayMoved(w, 5, 6); },
         {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}},
        {"minimize", [](HWND w) { ShowWindow(w, SW_MINIMIZE); },
         {WM_SIZE, WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}},
        {"restore", [](HWND w) { ShowWindow(w, SW_RESTORE); },
         {WM_SIZE, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}},
        {"close from the display", [](HWND w) { DisplayCloseRequested(w); Pump(); },
         {WM_SYSCOMMAND, WM_CLOSE, WM_WINDOWPOSCHANGING, WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS,
          WM_WINDOWPOSCHANGED, WM_DESTROY, WM_NCDESTROY}},
    };
    HWND w = MakeWindow();
    ASSERT_NE(w, nullptr);
    // Creation alone yields WM_CREATE, WM_SIZE and WM_MOVE; taking them here keeps them out of the
    // first case's list.
    EXPECT_EQ(TakeMessages(), (std::vector<UINT>{WM_CREATE, WM_SIZE, WM_MOVE}));
    for (const OrderCase& c : cases) {
        c.act(w);
        EXPECT_EQ(TakeMessages(), c.expected) << c.name;
    }
    EXPECT_FALSE(IsWindow(w));
}

// Moves, sizes and activation reported by the display change the window's record but add nothing
// to the display log, so a report is never echoed back. A change the program makes with
// SetWindowPos is still logged.
TEST_F(WindowCore, WhatTheDisplayReportsIsNotSentBackToIt) {
    HWND w = MakeWindow();
    ShowWindow(w, SW_SHOW);
    recorder->takeLog();
    DisplayMoved(w, 200, 100);
    DisplayResized(w, 640, 480);
    DisplayActivated(w, true);
    EXPECT_TRUE(recorder->takeLog().empty());
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.right - r.left, 640);
    // The same position reported again, as after one of our own moves, sends nothing.
    Received().clear();
    DisplayMoved(w, 200, 100);
    EXPECT_TRUE(TakeMessages().empty());

    // HWND_NOTOPMOST without SWP_NOZORDER gives two log entries, the move first and the z-order
    // second.
    SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 1024, 768, SWP_NOACTIVATE);
    EXPECT_EQ(recorder->takeLog(), (std::vector<std::string>{"move " + HwndText(w) + " 0,0 1024x768",
                                                               "zorder " + HwndText(w) + " notopmost"}));
}

// Shared between SubclassProc and the subclass test: previousProc holds the procedure the subclass
// replaced, and chain records which branch of SubclassProc ran.
WNDPROC previousProc = nullptr;
std::vector<std::string> chain;

// Answers WM_USER + 1 itself with 42 and does not call the previous procedure. Every other message
// is recorded as passed on and handed to previousProc through CallWindowProcA.
LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 1) {
        chain.push_back("subclass");
        return 42;
    }
    chain.push_back("subclass passes");
    return CallWindowProcA(previousProc, hwnd, msg, wParam, lParam);
}

TEST_F(WindowCore, SubclassingChainsProceduresAndPutsThemBack) {
    HWND w = MakeWindow();
    // Setting GWL_WNDPROC returns the procedure it replaces. The check on the next line shows that
    // MakeWindow installed LoggingProc.
    previousProc = reinterpret_cast<WNDPROC>(SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
    EXPECT_EQ(previousProc, LoggingProc);
    // Cleared after the swap, so only the two sends below are counted.
    Received().clear();
    chain.clear();

    EXPECT_EQ(SendMessageA(w, WM_USER + 1, 0, 0), 42);
    SendMessageA(w, WM_USER + 2, 7, 8);
    EXPECT_EQ(chain, (std::vector<std::string>{"subclass", "subclass passes"}));
    // Only WM_USER + 2 reaches LoggingProc, with its wParam of 7 unchanged, because the subclass
    // swallowed WM_USER + 1.
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received()[0].msg, WM_USER + 2u);
    EXPECT_EQ(Received()[0].wParam, 7u);

    // Input from the display passes through the subclass too.
    DisplayInput(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
    // Pumps so the display's click is delivered before the chain is checked.
    Pump();
    EXPECT_EQ(chain.back(), "subclass passes");

    // Putting the old procedure back returns the subclass as the one replaced. After that, WM_USER
    // + 1 goes straight to LoggingProc and leaves chain empty.
    EXPECT_EQ(SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc)),
              reinterpret_cast<LONG_PTR>(SubclassProc));
    chain.clear();
    SendMessageA(w, WM_USER + 1, 0, 0);
    EXPECT_TRUE(chain.empty());
}

// Counts how many times RunawayProc handled WM_USER.
int selfSends = 0;
// Sends WM_USER to its own window with no end condition, and each level returns the inner result
// plus one. If the innermost send returns r, the outermost call returns r plus the number of
// levels that returned. The test reads that value as the depth the nesting cap allowed.
LRESULT RunawayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER) {
        ++selfSends;
        return SendMessageA(hwnd, WM_USER, 0, 0) + 1;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(WindowCore, ARunawayProcedureIsStoppedByTheNestingCap) {
    HWND w = MakeWindow("Runaway", "", {0, 0, 10, 10}, RunawayProc);
    selfSends = 0;
    const LRESULT depth = SendMessageA(w, WM_USER, 0, 0);
    // The cap must let more than ten levels run but stop the recursion well before 10000 sends,
    // and the window must survive.
    EXPECT_GT(depth, 10);
    EXPECT_LT(selfSends, 10000);
    EXPECT_TRUE(IsWindow(w));
}

// Destroys its own window while handling a click, then still calls into the window from inside
// that same message.
LRESULT DestroyOnClickProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONDOWN) {
        DestroyWindow(hwnd);
        // The window is gone, but this call still runs on its record.
        char text[16];
        return GetWindowTextA(hwnd, text, sizeof text);
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(WindowCore, HandlesNameTheProcessAndAreCheckedOnEveryCall) {
    HWND w = MakeWindow("Handle", "x", {0, 0, 10, 10}, DestroyOnClickProc);
    // The handle's value carries the slot of the process that owns it.
    EXPECT_EQ(pellumo::session::slotOfHandle(HandleValue(w)), pellumo::session::processSlot());
    // A message is posted ahead of the click, so it is still queued, or already handled, when the
    // click destroys the window during Pump.
    PostMessageA(w, WM_USER, 0, 0);
    DisplayInput(w, WM_LBUTTONDOWN, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(w));
    // Stale, forged and GDI handles are all refused.
    for (HWND bad : {w, MakeHandle<HWND>(HandleValue(w) + 1), MakeHandle<HWND>(0x1000), MakeHandle<HWND>(0)}) {
        SetLastError(0);
        EXPECT_EQ(SendMessageA(bad, WM_USER, 0, 0), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
        EXPECT_EQ(SetWindowLongA(bad, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(LoggingProc)), 0);
    }
}

// Calls from a worker return without waiting. The window's record takes the new position at once,
// but nothing reaches the display log until the GUI thread pumps. Then the three operations appear
// in the order the worker made them.
TEST_F(WindowCore, WorkerThreadCallsAreRecordedAndCarriedOutOnTheGuiThread) {
    HWND w = MakeWindow();
    recorder->takeLog();
    std::thread worker([w] {
        ShowWindowAsync(w, SW_SHOWNOACTIVATE);
        SetWindowPos(w, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowRgn(w, CreateRectRgn(0, 0, 5, 5), TRUE);
    });
    worker.join();  // never waits for the GUI thread
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 30);  // the position reads back at once
    EXPECT_TRUE(recorder->takeLog().empty());
    Pump();
    // The move logs 100x50 because SWP_NOSIZE kept the size the window already had. The region is
    // logged as its rectangle.
    EXPECT_EQ(recorder->takeLog(),
              (std::vector<std::string>{"show " + HwndText(w) + " normal", "move " + HwndText(w) + " 30,40 100x50",
                                        "region " + HwndText(w) + " (0,0,5,5)"}));
    EXPECT_TRUE(IsWindowVisible(w));
}

// A worker moving a window step by step (the assistant's mover) reads back
// each place it set, while the GUI thread carries the moves out meanwhile.
TEST_F(WindowCore, AWorkersMovesAreNotUndoneByTheGuiThreadCarryingOutEarlierOnes) {
    HWND w = MakeWindow();
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    // Each iteration sets position (i, 2i) and reads it straight back. Meanwhile the main thread
    // pumps and carries out moves that were queued earlier. Any read-back that differs counts as
    // wrong.
    std::thread worker([&] {
        for (int i = 1; i <= 3000; ++i) {
            SetWindowPos(w, nullptr, i, 2 * i, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            RECT r;
            GetWindowRect(w, &r);
            if (r.left != i || r.top != 2 * i) ++wrong;
        }
        done = true;
    });
    while (!done) Pump();
    worker.join();
    // Carries out whatever moves were queued after the last pump of the loop, so the final log
    // entry is the move to 3000,6000.
    Pump();
    EXPECT_EQ(wrong, 0);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 3000);
    EXPECT_EQ(r.top, 6000);
    const std::vector<std::string> log = recorder->takeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "move " + HwndText(w) + " 3000,6000 100x50");
}

// A worker changes a window's extended style while the GUI thread shows and
// hides it again and again, reading that style to decide whether a shown
// window takes the activation.
TEST_F(WindowCore, AWorkersStyleChangesMeetShowsOnTheGuiThread) {
    HWND w = MakeWindow();
    std::atomic<bool> done{false};
    // Toggles the extended style between 0 and WS_EX_NOACTIVATE for as long as the GUI thread
    // keeps showing and hiding.
    std::thread worker([&] {
        for (int i = 0; !done; ++i) SetWindowLongA(w, GWL_EXSTYLE, i % 2 == 0 ? 0 : WS_EX_NOACTIVATE);
        // Whichever value the loop stopped on, this last write leaves WS_EX_NOACTIVATE set, and
        // the final check depends on that.
        SetWindowLongA(w, GWL_EXSTYLE, WS_EX_NOACTIVATE);
    });
    for (int round = 0; round < 4000; ++round) {
        const UINT show = round % 2 == 0 ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
        SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | show);
    }
    done = true;
    worker.join();
    Pump();
    // The last style holds: shown now, the window does not take the activation.
    HWND other = MakeWindow();
    SetWindowPos(other, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    // The newly shown window takes the activation, which gives the test an active window that w
    // must not take over.
    ASSERT_EQ(GetActiveWindow(), other);
    SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    Pump();
    EXPECT_EQ(GetActiveWindow(), other);
}

// The window takes ownership of the region it is given. The display receives the region's
// rectangles, and setting no region is reported as "none".
TEST_F(WindowCore, TheWindowOwnsItsRegionAndHandsTheRectanglesToTheDisplay) {
    HWND w = MakeWindow();
    recorder->takeLog();
    HRGN rgn = CreateRectRgn(0, 0, 10, 2);
    HRGN second = CreateRectRgn(2, 2, 8, 6);
    CombineRgn(rgn, rgn, second, RGN_OR);
    DeleteObject(second);
    EXPECT_EQ(SetWindowRgn(w, rgn, FALSE), 1);
    // DeleteObject fails because the handle now belongs to the window.
    EXPECT_FALSE(DeleteObject(rgn));  // the window took it
    SetWindowRgn(w, nullptr, FALSE);
    EXPECT_EQ(recorder->takeLog(), (std::vector<std::string>{"region " + HwndText(w) + " (0,0,10,2) (2,2,8,6)",
                                                               "region " + HwndText(w) + " none"}));
}

// The window's rectangle holds its caption and frames, as the system's
// metrics give them; the client area, its picture and what the display
// shows are what is left inside, and what the display reports of the
// client area moves and sizes the whole window.
TEST_F(WindowCore, ACaptionAndFramesTakeTheirMetricsFromTheWindowRectangle) {
    // The x and y metrics are checked to be equal, so one value per kind stands for every side.
    // The checked order, caption > small caption > sizing > dialog > border, keeps the expected
    // frames in each case different from one another.
    const int border = GetSystemMetrics(SM_CXBORDER), dialog = GetSystemMetrics(SM_CXDLGFRAME),
              sizing = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION),
              small = GetSystemMetrics(SM_CYSMCAPTION), edge = GetSystemMetrics(SM_CXEDGE);
    ASSERT_EQ(GetSystemMetrics(SM_CYBORDER), border);
    ASSERT_EQ(GetSystemMetrics(SM_CYDLGFRAME), dialog);
    ASSERT_EQ(GetSystemMetrics(SM_CYFRAME), sizing);
    ASSERT_EQ(GetSystemMetrics(SM_CYEDGE), edge);
    ASSERT_EQ(edge, 2);
    ASSERT_GT(caption, small);
    ASSERT_GT(small, sizing);
    ASSERT_GT(sizing, dialog);
    ASSERT_GT(dialog, border);
    struct Case {
        const char* name;
        DWORD style, exStyle;
        // frame is the width added to the left, right and bottom; top is everything between the
        // window's top edge and the client area.
        int frame, top;  // on each side; above the client area
    };
    // The frames add up. A client edge adds edge inside a sizing frame; a static edge inside a
    // thin border gives two borders. A modal frame replaces a thin border and is covered by a
    // sizing frame, so each of those gives only one frame width.
    const Case cases[] = {
        {"borderless", WS_POPUP, 0, 0, 0},
        {"thin border", WS_POPUP | WS_BORDER, 0, border, border},
        {"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, dialog, dialog + caption},
        {"sizeable", WS_OVERLAPPEDWINDOW, 0, sizing, sizing + caption},
        {"tool window", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, dialog, dialog + small},
        {"child with a caption", WS_CHILD | WS_CAPTION, 0, dialog, dialog + caption},
        {"client edge", WS_POPUP, WS_EX_CLIENTEDGE, edge, edge},
        {"child with a client edge", WS_CHILD, WS_EX_CLIENTEDGE, edge, edge},
        {"sizeable with a client edge", WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, sizing + edge, sizing + edge + caption},
        {"static edge", WS_POPUP, WS_EX_STATICEDGE, border, border},
        {"static edge inside a thin border", WS_POPUP | WS_BORDER, WS_EX_STATICEDGE, 2 * border, 2 * border},
        {"modal frame", WS_POPUP, WS_EX_DLGMODALFRAME, dialog, dialog},
        {"modal frame instead of a thin border", WS_POPUP | WS_BORDER, WS_EX_DLGMODALFRAME, dialog, dialog},
        {"modal frame with a caption", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, dialog, dialog + caption},
        {"modal frame inside a sizing frame", WS_OVERLAPPEDWINDOW, WS_EX_DLGMODALFRAME, sizing, sizing + caption},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // AdjustWindowRectEx grows a 200 x 100 client rectangle by the frame on three sides and by
        // top above. For "dialog" that gives -dialog, -(dialog + caption), 200 + dialog, 100 +
        // dialog.
        RECT adjusted{0, 0, 200, 100};
        ASSERT_TRUE(AdjustWindowRectEx(&adjusted, c.style, FALSE, c.exStyle));
        EXPECT_EQ(adjusted.left, -c.frame);
        EXPECT_EQ(adjusted.top, -c.top);
        EXPECT_EQ(adjusted.right, 200 + c.frame);
        EXPECT_EQ(adjusted.bottom, 100 + c.frame);

        HWND parent = nullptr;
        if (c.style & WS_CHILD) parent = MakeWindow("Parent", "", {0, 0, 600, 400});
        WindowSpec spec;
        spec.className = "Framed";
        spec.rect = RECT{10, 20, 318, 242};  // 308 x 222
        spec.style = c.style;
        spec.exStyle = c.exStyle;
        spec.parent = parent;
        spec.proc = LoggingProc;
        recorder->takeLog();
        Received().clear();
        HWND w = CreateWindowFromSpec(spec);
        ASSERT_NE(w, nullptr);
        // The client area is what the frames leave. For a thin border of b pixels that is (308 -
        // 2b) x (222 - 2b); for borderless it is the full 308 x 222.
        const int width = 308 - 2 * c.frame, height = 222 - c.top - c.frame;
        RECT r;
        GetWindowRect(w, &r);
        EXPECT_EQ(r.right - r.left, 308);
        EXPECT_EQ(r.bottom - r.top, 222);
        GetClientRect(w, &r);
        EXPECT_EQ(r.right, width);
        EXPECT_EQ(r.bottom, height);
        EXPECT_EQ(WindowSurface(w)->width, width);
        EXPECT_EQ(WindowSurface(w)->height, height);
        // Created: WM_SIZE with the client area's size, WM_MOVE with its place.
        ASSERT_EQ(Received().size(), 3u);
        EXPECT_EQ(Received()[1].lParam, MAKELPARAM(width, height));
        EXPECT_EQ(Received()[2].lParam, MAKELPARAM(10 + c.frame, 20 + c.top));
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        EXPECT_EQ(origin.x, 10 + c.frame);
        EXPECT_EQ(origin.y, 20 + c.top);
        const std::string client = std::to_string(10 + c.frame) + "," + std::to_string(20 + c.top) + " " +
                                   std::to_string(width) + "x" + std::to_string(height);
        const std::vector<std::string> log = recorder->takeLog();
        ASSERT_FALSE(log.empty());
        // The display is told about the client rectangle, not the window rectangle, when the
        // window is created.
        EXPECT_EQ(log.front(), "create " + HwndText(w) + " " + client + " \"\"");

        // The user drags and sizes the client area on the display.
        DisplayMoved(w, 100 + c.frame, 50 + c.top);
        DisplayResized(w, width + 10, height + 20);
        GetWindowRect(w, &r);
        EXPECT_EQ(r.left, 100);
        EXPECT_EQ(r.top, 50);
        EXPECT_EQ(r.right - r.left, 318);
        EXPECT_EQ(r.bottom - r.top, 242);
        EXPECT_TRUE(recorder->takeLog().empty());
        // The program sizes the window: the display gets the client area.
        Received().clear();
        // Resizing back to 308 x 222 sends the display the client rectangle at the place the
        // display's earlier move left. The window's own last message is WM_SIZE with the client
        // size.
        SetWindowPos(w, nullptr, 0, 0, 308, 222, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(recorder->takeLog(), (std::vector<std::string>{"move " + HwndText(w) + " " +
                                                                   std::to_string(100 + c.frame) + "," +
                                                                   std::to_string(50 + c.top) + " " +
                                                                   std::to_string(width) + "x" + std::to_string(height)}));
        ASSERT_FALSE(Received().empty());
        EXPECT_EQ(Received().back().msg, static_cast<UINT>(WM_SIZE));
        EXPECT_EQ(Received().back().lParam, MAKELPARAM(width, height));
        DestroyWindow(w);
        if (parent) DestroyWindow(parent);
    }
}

// A menu bar adds its height (the metric) above the client area, below any
// caption; no window of the core has one, so its record never counts it.
TEST_F(WindowCore, AMenuBarAddsItsHeightAboveTheClientArea) {
    // The expected rectangles below work out from that 19. For "dialog", the top of -41 is a
    // 3-pixel frame plus a 19-pixel caption plus the 19-pixel menu; the tool window's -37 leaves a
    // 15-pixel small caption.
    ASSERT_EQ(GetSystemMetrics(SM_CYMENU), 19);
    const struct {
        const char* name;
        DWORD style, exStyle;
        RECT adjusted;  // around the client rectangle 0, 0, 200, 100
    } cases[] = {
        {"borderless", WS_POPUP, 0, {0, -19, 200, 100}},
        {"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, {-3, -41, 203, 103}},
        {"tool window", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, {-3, -37, 203, 103}},
        {"sizeable with a client edge", WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, {-6, -44, 206, 106}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RECT r{0, 0, 200, 100};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, TRUE, c.exStyle));
        EXPECT_EQ(r.left, c.adjusted.left);
        EXPECT_EQ(r.top, c.adjusted.top);
        EXPECT_EQ(r.right, c.adjusted.right);
        EXPECT_EQ(r.bottom, c.adjusted.bottom);
    }
}

// A child's rectangle is on the screen, below its parents' captions and
// inside their frames; SetWindowPos and the parent's client coordinates
// still place it, and it follows its parent. A grandchild (a child of a
// child with a thin border) adds both.
TEST_F(WindowCore, AChildsWindowRectangleIsOnTheScreen) {
    // Parents stand at 100,100 and the child at 10,20 in the parent's client area. In "dialog", a
    // 3-pixel frame and a 19-pixel caption put the child at 113,142, 50 x 40 in size. The
    // grandchild at 5,6 sits one further pixel in, for the child's border: 119,149.
    struct Case {
        const char* name;
        DWORD style, exStyle;  // the parent's, which stands at 100, 100
        RECT child, grandchild;
    };
    const Case cases[] = {
        {"borderless", WS_POPUP, 0, {110, 120, 160, 160}, {116, 127, 136, 147}},
        {"thin border", WS_POPUP | WS_BORDER, 0, {111, 121, 161, 161}, {117, 128, 137, 148}},
        {"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, {113, 142, 163, 182}, {119, 149, 139, 169}},
        {"sizeable", WS_OVERLAPPEDWINDOW, 0, {114, 143, 164, 183}, {120, 150, 140, 170}},
        {"tool window", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, {113, 138, 163, 178}, {119, 145, 139, 165}},
        {"dialog with a client edge", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_CLIENTEDGE, {115, 144, 165, 184},
         {121, 151, 141, 171}},
    };
    // Every window is made visible. The class name only tells top-level windows from children.
    auto Make = [](DWORD style, DWORD exStyle, RECT rect, HWND parent) {
        WindowSpec spec;
        spec.className = parent ? "Child" : "Parent";
        spec.style = style | WS_VISIBLE;
        spec.exStyle = exStyle;
        spec.rect = rect;
        spec.parent = parent;
        return CreateWindowFromSpec(spec);
    };
    auto Rect = [](HWND w) {
        RECT r{};
        EXPECT_TRUE(GetWindowRect(w, &r));
        return r;
    };
    auto Same = [](RECT a, RECT b) { return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom; };
    auto Moved = [](RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND parent = Make(c.style, c.exStyle, {100, 100, 500, 400}, nullptr);
        const HWND child = Make(WS_CHILD | WS_BORDER, 0, {10, 20, 60, 60}, parent);
        const HWND grandchild = Make(WS_CHILD, 0, {5, 6, 25, 26}, child);
        ASSERT_TRUE(parent && child && grandchild);
        EXPECT_TRUE(Same(Rect(parent), RECT{100, 100, 500, 400}));
        EXPECT_TRUE(Same(Rect(child), c.child));
        EXPECT_TRUE(Same(Rect(grandchild), c.grandchild));

        // The same places as the other calls that map between windows give them.
        RECT inParent = Rect(child);
        // The rectangle is mapped as its two corner points, from the screen into the parent's
        // client area, which gives back the child's creation rectangle.
        MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&inParent), 2);
        EXPECT_TRUE(Same(inParent, RECT{10, 20, 60, 60}));
        POINT corner{c.grandchild.left, c.grandchild.top};
        ScreenToClient(child, &corner);
        EXPECT_EQ(corner.x, 5);
        EXPECT_EQ(corner.y, 6);
        POINT origin{0, 0};
        ClientToScreen(child, &origin);
        EXPECT_EQ(origin.x, c.child.left + 1) << "inside the child's thin border";
        EXPECT_EQ(origin.y, c.child.top + 1);
        // Hit testing returns the deepest window under the point. One pixel to the left of the
        // grandchild is the child.
        EXPECT_EQ(WindowFromPoint({c.grandchild.left, c.grandchild.top}), grandchild);
        EXPECT_EQ(WindowFromPoint({c.grandchild.left - 1, c.grandchild.top}), child);
        EXPECT_EQ(GetParent(grandchild), child);
        EXPECT_EQ(GetParent(parent), nullptr);

        // Placed in the parent's client area; carried along when the parent moves.
        SetWindowPos(child, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(Same(Rect(child), Moved(c.child, 20, 20)));
        // Moving the parent by 100,50 carries both descendants along, which adds up to 120,70
        // together with the child's own earlier move.
        SetWindowPos(parent, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(Same(Rect(child), Moved(c.child, 120, 70)));
        EXPECT_TRUE(Same(Rect(grandchild), Moved(c.grandchild, 120, 70)));
        DestroyWindow(parent);
    }
}

// The system's drag-move keeps the pointer's offset: a child moves in its
// parent's client area as far as the pointer went on the screen.
TEST_F(WindowCore, TheDragMoveMovesAChildAsFarAsThePointer) {
    const struct {
        const char* name;
        bool child;
    } cases[] = {{"top-level window", false}, {"child of a captioned window", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowSpec spec;
        spec.className = "Dragged";
        spec.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
        spec.rect = RECT{100, 100, 500, 400};
        const HWND parent = c.child ? CreateWindowFromSpec(spec) : nullptr;
        // The bit-or binds tighter than the conditional, so the top-level case gets WS_POPUP |
        // WS_CAPTION and the child gets no caption.
        spec.style = (c.child ? WS_CHILD : WS_POPUP | WS_CAPTION) | WS_VISIBLE;
        spec.rect = RECT{10, 20, 60, 60};
        spec.parent = parent;
        const HWND w = CreateWindowFromSpec(spec);
        ASSERT_NE(w, nullptr);
        Pump();
        RECT before{}, after{};
        GetWindowRect(w, &before);

        // The pointer goes down 5,5 into the window and moves to 12,2, a change of +7 and -3 that
        // the window should follow.
        recorder->cursor = POINT{before.left + 5, before.top + 5};
        DisplayInput(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        recorder->cursor = POINT{before.left + 12, before.top + 2};
        DisplayInput(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(12, 2));
        // The release is posted before the move command is sent, so it is already in the queue
        // when the drag runs.
        PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(12, 2));
        SendMessageA(w, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        recorder->cursor = POINT{0, 0};

        GetWindowRect(w, &after);
        EXPECT_EQ(after.left - before.left, 7);
        EXPECT_EQ(after.top - before.top, -3);
        EXPECT_EQ(after.right - after.left, 50);
        // In the child case only the parent is top-level; otherwise the dragged window itself is.
        DestroyWindow(parent ? parent : w);
        Pump();
    }
}

TEST_F(WindowCore, FindWindowMatchesClassAndTextWithoutRegardToCase) {
    HWND a = MakeWindow("Shell_TrayWnd", "");
    HWND b = MakeWindow("TForm1", "Norvik Background");
    EXPECT_EQ(FindWindowA("Shell_TrayWnd", nullptr), a);
    // A null class matches any class, and the text is compared without regard to case.
    EXPECT_EQ(FindWindowA(nullptr, "norvik background"), b);
    EXPECT_EQ(FindWindowA("TForm1", "Norvik Background"), b);
    EXPECT_EQ(FindWindowA("TForm1", "other"), nullptr);
    char name[32];
    EXPECT_EQ(GetClassNameA(b, name, sizeof name), 6);
    EXPECT_STREQ(name, "TForm1");
    // With room for 7 bytes, six characters of the text are copied and terminated, and the count
    // returned is 6.
    EXPECT_EQ(GetWindowTextA(b, name, 7), 6);  // cut to the buffer, terminated
    EXPECT_STREQ(name, "Norvik");
}

TEST_F(WindowCore, ADisabledWindowGetsNoInput) {
    HWND w = MakeWindow();
    // Returns FALSE because the window was enabled until this call.
    EXPECT_FALSE(EnableWindow(w, FALSE));
    EXPECT_EQ(TakeMessages().back(), WM_ENABLE);
    DisplayInput(w, WM_LBUTTONDOWN, 0, 0);
    DisplayKeyDown(w, 'A', 1, 'a');
    Pump();
    // Neither the click nor the key reaches the procedure while the window is disabled.
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_TRUE(EnableWindow(w, TRUE));  // it was disabled
    // Enabling the window again is passed on to the display.
    EXPECT_EQ(recorder->takeLog().back(), "enable " + HwndText(w));
}

}  // namespace

namespace {

// Records every message and answers WM_QUERYENDSESSION with 0, which refuses the end of the
// session.
LRESULT RefusingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Received().push_back(Seen{hwnd, msg, wParam, lParam});
    return msg == WM_QUERYENDSESSION ? 0 : DefWindowProcA(hwnd, msg, wParam, lParam);
}

// One window that refuses holds off the end, yet every window is asked; a
// window that does not care agrees.
TEST_F(WindowCore, EveryWindowIsAskedBeforeTheSessionEndsAndOneRefusalHoldsItOff) {
    const HWND plain = MakeWindow("Plain");
    // With only a window running the default procedure, the session may end.
    ASSERT_TRUE(QueryEndSession());
    const HWND refusing = MakeWindow("Refusing", "test", {0, 0, 10, 10}, RefusingProc);
    // Cleared so only the second query and the end notice are counted.
    Received().clear();
    EXPECT_FALSE(QueryEndSession());
    // Ending with false sends WM_ENDSESSION with wParam 0 to every window.
    EndSession(false);
    std::vector<std::pair<HWND, WPARAM>> asked, told;
    for (const Seen& s : Received()) {
        if (s.msg == WM_QUERYENDSESSION) asked.emplace_back(s.hwnd, s.wParam);
        if (s.msg == WM_ENDSESSION) told.emplace_back(s.hwnd, s.wParam);
    }
    // The refusal does not stop the asking; both windows are still queried.
    EXPECT_EQ(asked.size(), 2u);
    // The newer, refusing window is told first.
    EXPECT_EQ(told, (std::vector<std::pair<HWND, WPARAM>>{{refusing, 0}, {plain, 0}}));
}

}  // namespace
