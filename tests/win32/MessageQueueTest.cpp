// The GUI thread's queue: filters, WM_QUIT, sends from other threads, the
// error box at the dispatch boundary, timers, broadcast, key translation.
#include "TestWindows.h"
#include "session/Session.h"
#include "tests/support/OwnProcess.h"
#include "tests/support/SessionEndSignal.h"
#include "tests/support/Wait.h"

#include <atomic>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Handles the queue, as a program's loop does, until Done holds or a
// generous deadline has passed (false then).
bool HandleUntil(const std::function<bool()>& Done) {
    return pellumo::testing::WaitUntil([&] {
        MSG msg;
        while (!Done() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        return Done();
    }, 30s, 1ms);
}

class MessageQueue : public ::testing::Test {
protected:
    void SetUp() override {
        Pump();
        Received().clear();
    }
    void TearDown() override {
        for (HWND w : LocalTopLevelWindows()) DestroyWindow(w);
        Pump();
        Received().clear();
    }
};

TEST_F(MessageQueue, PeekMessageTakesTheFirstMessageThatPassesTheFilters) {
    HWND a = MakeWindow("A", "a");
    HWND b = MakeWindow("B", "b");
    struct Case {
        const char* name;
        HWND filter;
        UINT min, max;
        HWND expectedWindow;
        UINT expected;  // 0: nothing
    };
    const std::vector<Case> cases = {
        {"any", nullptr, 0, 0, a, WM_USER + 1},
        {"window b", b, 0, 0, b, WM_USER + 2},
        {"range", nullptr, WM_USER + 3, WM_USER + 9, nullptr, WM_USER + 3},
        {"range and window", a, WM_USER + 2, WM_USER + 9, nullptr, 0},
        {"thread messages only", MakeHandle<HWND>(0xFFFFFFFF), 0, 0, nullptr, WM_USER + 3},
    };
    for (const Case& c : cases) {
        Pump();
        PostMessageA(a, WM_USER + 1, 0, 0);
        PostMessageA(b, WM_USER + 2, 0, 0);
        PostMessageA(nullptr, WM_USER + 3, 0, 0);
        MSG msg{};
        const BOOL got = PeekMessageA(&msg, c.filter, c.min, c.max, PM_NOREMOVE);
        EXPECT_EQ(got != FALSE, c.expected != 0) << c.name;
        if (!got) continue;
        EXPECT_EQ(msg.message, c.expected) << c.name;
        EXPECT_EQ(msg.hwnd, c.expectedWindow) << c.name;
        // PM_NOREMOVE left it; PM_REMOVE takes the same one.
        MSG again{};
        ASSERT_TRUE(PeekMessageA(&again, c.filter, c.min, c.max, PM_REMOVE));
        EXPECT_EQ(again.message, msg.message) << c.name;
        MSG third{};
        if (PeekMessageA(&third, c.filter, c.min, c.max, PM_NOREMOVE)) {
            EXPECT_NE(third.message, msg.message) << c.name;
        }
    }
}

TEST_F(MessageQueue, QuitComesAfterThePostedMessagesAndEndsGetMessage) {
    HWND w = MakeWindow();
    PostQuitMessage(3);
    PostMessageA(w, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// The queue hands a quit out once, as Windows does: the loop that takes it
// ends, and the loops around it end by the ending state; another look finds
// no quit, so a loop that does not test for it waits instead of spinning.
// What the program posts, before or after PostQuitMessage, comes first.
TEST_F(MessageQueue, AQuitIsHandedOutOnceAfterWhatTheProgramPosted) {
    PELLUMO_IN_A_PROCESS_OF_ITS_OWN({
        HWND w = MakeWindow();
        PostMessageA(w, WM_USER + 1, 0, 0);
        PostQuitMessage(4);
        PostMessageA(w, WM_USER + 2, 0, 0);
        EXPECT_TRUE(Ending());
        EXPECT_FALSE(QuitTaken());
        std::vector<UINT> taken;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                EXPECT_EQ(msg.wParam, 4u);
            }
            if (msg.message == WM_QUIT || msg.message >= WM_USER) taken.push_back(msg.message);
        }
        EXPECT_EQ(taken, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_QUIT}));
        EXPECT_TRUE(QuitTaken());
        EXPECT_TRUE(Ending());
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    });
}

// Ending is one state however the program came to it, and it lasts until
// the process exits: a box asked for then is not shown (its text goes to
// stderr and the default button answers), no loop of the display's own
// opens, and taking the quit changes none of it.
TEST_F(MessageQueue, EndingHoweverItCameOpensNothingAndLasts) {
    const struct {
        const char* name;
        std::function<void(HWND)> end;
    } paths[] = {
        {"PostQuitMessage", [](HWND) { PostQuitMessage(0); }},
        {"a WM_QUIT posted", [](HWND w) { PostMessageA(w, WM_QUIT, 0, 0); }},
        {"a WM_QUIT posted by another process",
         [](HWND w) { EXPECT_TRUE(pellumo::session::postRemote(HandleValue(w), WM_QUIT, 0, 0)); }},
        {"a session-end signal", [](HWND) { pellumo::testing::RaiseSessionEndSignal(); }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        PELLUMO_IN_A_PROCESS_OF_ITS_OWN({
            ::unsetenv("PELLUMO_MESSAGEBOX_LOG");
            HWND w = MakeWindow();
            ASSERT_FALSE(Ending());
            path.end(w);
            for (const char* when : {"before the quit is taken", "after"}) {
                SCOPED_TRACE(when);
                EXPECT_TRUE(Ending());
                recorder->takeLog();
                ::testing::internal::CaptureStderr();
                EXPECT_EQ(MessageBoxA(nullptr, "Saved?", "Ending", MB_YESNO), IDYES);
                EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Ending: Saved?\n");
                EXPECT_EQ(recorder->takeLog(), std::vector<std::string>{});
                const NativeLoop loop;
                EXPECT_TRUE(loop.Refused());
                MSG msg;
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                }
            }
        });
    }
}

DWORD handlerThread = 0;
LRESULT AnswerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER) {
        handlerThread = GetCurrentThreadId();
        // A nested loop inside a handler still answers other threads.
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        return static_cast<LRESULT>(wParam * 2);
    }
    if (msg == WM_USER + 1) throw std::runtime_error("handler failed");
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// What another thread handed over before a wait is run by the wait's look
// at the queue, and ends the wait: the look takes the display's wake along,
// and a loop whose state the handler changed (a quit taken inside a sent
// message's handler) would otherwise sleep for ever.
TEST_F(MessageQueue, WhatAnotherThreadHandedOverBeforeAWaitEndsTheWait) {
    HWND w = MakeWindow();
    for (int round = 0; round < 100; ++round) {
        bool ran = false;
        std::thread([&ran] { RunOnGuiThread([&ran] { ran = true; }); }).join();
        std::atomic<bool> waited{false}, late{false};
        std::thread watchdog([&] {
            if (pellumo::testing::WaitUntil([&] { return waited.load(); })) return;
            late = true;
            PostMessageA(w, WM_NULL, 0, 0);
        });
        WaitMessage();
        waited = true;
        watchdog.join();
        ASSERT_TRUE(ran) << round;
        ASSERT_FALSE(late) << "round " << round << ": the wait slept on after running what was handed over";
    }
}

TEST_F(MessageQueue, SendMessageFromAnotherThreadRunsOnTheGuiThreadAndWaits) {
    HWND w = MakeWindow("Answer", "", {0, 0, 10, 10}, AnswerProc);
    std::atomic<int> done{0};
    std::vector<LRESULT> results(4);
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&, i] {
            results[i] = SendMessageA(w, WM_USER, static_cast<WPARAM>(i + 1), 0);
            ++done;
        });
    // Sent messages are answered inside PeekMessageA; GetMessageA would
    // answer them too but return only for a posted one.
    EXPECT_TRUE(HandleUntil([&] { return done == 4; }));
    for (auto& t : workers) t.join();
    EXPECT_EQ(results, (std::vector<LRESULT>{2, 4, 6, 8}));
    EXPECT_EQ(handlerThread, GetCurrentThreadId());
}

std::string ReadLog() {
    std::ifstream in(MessageBoxLog());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(MessageQueue, WhatAHandlerThrowsReachesTheErrorBoxAndTheLoopGoesOn) {
    SetApplicationTitle("Pellumo Test");
    std::remove(MessageBoxLog().c_str());
    HWND w = MakeWindow("Thrower", "", {0, 0, 10, 10}, AnswerProc);
    PostMessageA(w, WM_USER + 1, 0, 0);
    Pump();
    std::atomic<LRESULT> fromWorker{-1};
    std::thread worker([&] { fromWorker = SendMessageA(w, WM_USER + 1, 0, 0); });
    EXPECT_TRUE(HandleUntil([&] { return fromWorker != -1; }));
    worker.join();
    EXPECT_EQ(fromWorker, 0);
    EXPECT_EQ(ReadLog(), "Pellumo Test\thandler failed\nPellumo Test\thandler failed\n");
    EXPECT_TRUE(IsWindow(w));
}

int timerProcCalls = 0;
void CountingTimerProc(HWND, UINT, uintptr_t, DWORD) { ++timerProcCalls; }

TEST_F(MessageQueue, TimersComeAsWmTimerUntilKilled) {
    HWND w = MakeWindow();
    ASSERT_NE(SetTimer(w, 7, 10, nullptr), 0u);
    const uintptr_t threadTimer = SetTimer(nullptr, 0, 10, CountingTimerProc);
    ASSERT_NE(threadTimer, 0u);
    int windowTicks = 0;
    timerProcCalls = 0;
    MSG msg;
    while ((windowTicks < 3 || timerProcCalls < 3) && GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_TIMER && msg.hwnd == w) {
            EXPECT_EQ(msg.wParam, 7u);
            ++windowTicks;
        }
        DispatchMessageA(&msg);
    }
    EXPECT_TRUE(KillTimer(w, 7));
    EXPECT_TRUE(KillTimer(nullptr, threadTimer));
    EXPECT_FALSE(KillTimer(w, 7));
    // Killed timers stay silent while a timer set after them ticks twice:
    // a killed one would have been due first.
    HWND other = MakeWindow("Other", "other");
    auto timersUntilTheOtherTicksTwice = [&] {
        std::vector<std::pair<HWND, WPARAM>> seen;
        int ticks = 0;
        const int procCalls = timerProcCalls;
        ASSERT_NE(SetTimer(other, 9, 10, nullptr), 0u);
        while (ticks < 2 && GetMessageA(&msg, nullptr, 0, 0)) {
            if (msg.message == WM_TIMER && msg.hwnd == other) ++ticks;
            else if (msg.message == WM_TIMER) seen.emplace_back(msg.hwnd, msg.wParam);
            DispatchMessageA(&msg);
        }
        KillTimer(other, 9);
        EXPECT_EQ(seen.size(), 0u);
        EXPECT_EQ(timerProcCalls, procCalls);
    };
    timersUntilTheOtherTicksTwice();
    // A destroyed window's timers go with it.
    SetTimer(w, 8, 10, nullptr);
    DestroyWindow(w);
    timersUntilTheOtherTicksTwice();
    DestroyWindow(other);
}

TEST_F(MessageQueue, BroadcastReachesEveryTopLevelWindow) {
    HWND a = MakeWindow("A", "a");
    HWND b = MakeWindow("B", "b");
    const UINT msg = RegisterWindowMessageA("NorvikWatcher");
    EXPECT_GE(msg, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageA("NorvikWatcher"), msg);
    EXPECT_NE(RegisterWindowMessageA("Norvik_FM"), msg);
    Received().clear();
    SendMessageA(HWND_BROADCAST, msg, 0, 0);
    PostMessageA(HWND_BROADCAST, msg, 1, 0);
    Pump();
    std::vector<std::pair<HWND, WPARAM>> got;
    for (const Seen& s : Received())
        if (s.msg == msg) got.emplace_back(s.hwnd, s.wParam);
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(std::count(got.begin(), got.end(), std::make_pair(a, WPARAM(1))), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), std::make_pair(b, WPARAM(0))), 1);
}

// A program that another process floods with posts keeps its memory: the
// queue takes 10,000 posted messages from outside, then refuses, until the
// program has taken some. Its own posts and its quit still go in.
TEST_F(MessageQueue, AnotherProcessFillsTheQueueUpToTenThousandPosts) {
    HWND a = MakeWindow("A", "a");
    namespace session = pellumo::session;
    const uint32_t target = HandleValue(a);
    session::CallFailure failure = session::CallFailure::None;
    int taken = 0;
    while (taken < 20000 && session::postRemote(target, WM_USER + 1, 0, 0, &failure)) ++taken;
    EXPECT_EQ(taken, 10000);
    EXPECT_EQ(failure, session::CallFailure::QueueFull);

    EXPECT_TRUE(PostMessageA(a, WM_USER + 2, 0, 0));
    PostQuitMessage(3);
    Received().clear();
    MSG msg;
    int handled = 0;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        DispatchMessageA(&msg);
        if (++handled == 2) {
            // Posted after the quit: another process's waits behind it, so
            // that a flood cannot hold the end off.
            EXPECT_TRUE(session::postRemote(target, WM_USER + 3, 0, 0, &failure));
        }
    }
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(handled, 10001);
    EXPECT_EQ(Received().back().msg, UINT(WM_USER + 2));
    EXPECT_TRUE(session::postRemote(target, WM_USER + 1, 0, 0, &failure));
}

TEST_F(MessageQueue, TranslateMessageTurnsAKeyIntoTheCharacterItTypes) {
    HWND w = MakeWindow();
    DisplayKeyDown(w, 'A', 0x1E0001, 'A');  // shifted: the display says "A"
    DisplayKeyDown(w, VK_RETURN, 0x1C0001, '\r');
    DisplayKeyDown(w, VK_LEFT, 0x4B0001, 0);
    Received().clear();
    Pump();
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const Seen& s : Received()) got.emplace_back(s.msg, s.wParam);
    EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{
                       {WM_KEYDOWN, 'A'}, {WM_CHAR, 'A'}, {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, '\r'}, {WM_KEYDOWN, VK_LEFT}}));
}

}  // namespace
