// Request queue, special names and the director thread.
#include "assistant/oaDirect.h"

#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string Fixture = std::string(ACTOR_DIR) + "/fixture.aal";

TEST(RequestQueue, IdentifiersCountPerQueue) {
    TRequestQueue queue;
    EXPECT_EQ(queue.Add(7), 65543u);
    EXPECT_EQ(queue.Add(7), 2u * 65536 + 7);
    EXPECT_EQ(queue.Add(0), 0u);
    EXPECT_EQ(queue.Peek(), 65543u);
    EXPECT_EQ(queue.Item(1), 2u * 65536 + 7);
    EXPECT_EQ(queue.Item(2), 0u);
    EXPECT_TRUE(queue.Contains(65543));
    queue.Remove(65543);
    EXPECT_FALSE(queue.Contains(65543));
    EXPECT_TRUE(queue.WaitFor(0));
    EXPECT_EQ(queue.Pop(), 2u * 65536 + 7);
    EXPECT_FALSE(queue.WaitFor(0)) << "popping the last request resets the event";
    EXPECT_EQ(queue.Pop(), 0u);
    for (int sequence = 3; sequence <= 65535; ++sequence) queue.Add(1);
    queue.Clear();
    EXPECT_EQ(queue.Add(9), 9u) << "after 65535 the sequence wraps to 0";
}

TEST(RequestQueue, EnablingAndTheEvent) {
    TRequestQueue queue;
    queue.Add(3);
    queue.SetEnabled(false);
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_TRUE(queue.WaitFor(0)) << "disabling wakes a waiting director";
    EXPECT_EQ(queue.Add(3), 0u);
    queue.SetEnabled(true);
    EXPECT_FALSE(queue.WaitFor(0));
    const Cardinal id = queue.Add(3);
    EXPECT_EQ(id >> 16, 2u) << "the sequence goes on";
    queue.Remove(12345);  // nothing removed, the queue not empty: the event stays
    EXPECT_TRUE(queue.WaitFor(0));
    queue.Clear();
    EXPECT_FALSE(queue.WaitFor(0));
}

TEST(SpecialNames, ReturnsAndContinuations) {
    TSpecialNames names;
    const WORD numbers[9] = {20, 21, 22, 4, 5, 6, 23, 24, 25};
    for (int i = 0; i < 9; ++i) names.SetObject(i, reinterpret_cast<vcl::TObject*>(uintptr_t(numbers[i])));
    EXPECT_EQ(names.Strings(4), "ReadContinued");
    EXPECT_EQ(names.ReturnIndexOf(4), 5);
    EXPECT_EQ(names.ReturnIndexOf(5), 5);
    EXPECT_EQ(names.ReturnIndexOf(6), -1);
    EXPECT_EQ(names.ReturnIndexOf(12), -1);
    EXPECT_FALSE(names.NotContinuation(5, 5));
    EXPECT_FALSE(names.NotContinuation(5, 6));
    EXPECT_TRUE(names.NotContinuation(5, 4));
    EXPECT_TRUE(names.NotContinuation(5, 12));
    EXPECT_EQ(names.GetAnimation(5), 6);
    EXPECT_EQ(names.GetAnimation(9), 0);
}

// A director on the fixture actor; records what played.
class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = new TAssistantDirector();
        director->Actor()->SetFileName(Fixture);
        director->SetAutoIdle(false);
        director->Engine()->OnFrame = [this](vcl::TObject*) {
            const WORD a = director->Engine()->Animation();
            Note([&] { if (played.empty() || played.back() != a) played.push_back(a); });
        };
        director->OnPlayStart = [this](vcl::TObject*, Cardinal id) { Note([&] { starts.push_back(id); }); };
        director->OnPlayStop = [this](vcl::TObject*, Cardinal id) { Note([&] { stops.push_back(id); }); };
        director->SetActive(true);
    }
    void TearDown() override {
        director->Shutdown();
        director->TThread::WaitFor();
        delete director;
    }
    template <class F>
    void Note(F change) {
        std::lock_guard<std::mutex> guard(lock);
        change();
        changed.notify_all();
    }
    template <class P>
    bool WaitUntil(P done) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), done);
    }
    std::vector<WORD> Played() {
        std::lock_guard<std::mutex> guard(lock);
        return played;
    }
    // Waits until the director has nothing left to play. Its last stop event
    // may still be on its way: tests that look at stops wait for them.
    void Settle() {
        ASSERT_TRUE(pellumo::testing::WaitUntil([&] { return !director->IsBusy(); }));
    }
    // A request counts as done before the director has told of its end.
    bool WaitForStops(size_t count) {
        return WaitUntil([&] { return stops.size() >= count; });
    }

    TAssistantDirector* director = nullptr;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<WORD> played;
    std::vector<Cardinal> starts, stops;
};

TEST_F(DirectorTest, RequestsPlayInTurnWithTheirLeaveSteps) {
    const Cardinal a = director->Play(6);  // ReturnOne: returns through Back (5)
    const Cardinal b = director->Play(1);
    EXPECT_TRUE(director->WaitFor(a));
    EXPECT_TRUE(director->WaitFor(b));
    Settle();
    EXPECT_EQ(Played(), (std::vector<WORD>{6, 5, 1}));
    ASSERT_TRUE(WaitForStops(2));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(starts, (std::vector<Cardinal>{a, b}));
    EXPECT_EQ(stops, (std::vector<Cardinal>{a, b}));
}

TEST_F(DirectorTest, SpecialReturnsUnlessContinued) {
    director->Play(11);  // Read
    director->Play(12);  // ReadContinued: no ReadReturn in between
    director->Play(1);   // anything else: ReadReturn (13) first
    director->WaitFor(director->Play(14));
    Settle();
    EXPECT_EQ(Played(), (std::vector<WORD>{11, 12, 13, 1, 14}));
}

TEST_F(DirectorTest, UnplayableRequestsAreDropped) {
    const Cardinal broken = director->Play(10);  // damaged data
    const Cardinal good = director->Play(1);
    EXPECT_TRUE(director->WaitFor(broken));
    EXPECT_TRUE(director->WaitFor(good));
    Settle();
    EXPECT_EQ(Played(), (std::vector<WORD>{1}));
    EXPECT_EQ(director->Play(0), 0u);
    EXPECT_TRUE(director->WaitFor(0));
}

TEST_F(DirectorTest, CancelAndStopAll) {
    director->Engine()->Speed = 0;  // frames last until stopped
    const Cardinal frozen = director->Play(9);
    const Cardinal queued = director->Play(1);
    ASSERT_TRUE(WaitUntil([&] { return played.size() == 1; }));
    director->Cancel(queued);  // removed silently
    EXPECT_FALSE(director->IsRequestPending(queued));
    director->Engine()->Speed = 100;
    director->Cancel(frozen);  // stopped; the rest pose follows (kind 60: Forward, 4)
    Settle();
    EXPECT_EQ(Played(), (std::vector<WORD>{9, 4}));
    ASSERT_TRUE(WaitForStops(2));
    {
        std::lock_guard<std::mutex> guard(lock);
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[0], frozen);
        EXPECT_EQ(LOWORD(starts[1]), 4);
        EXPECT_EQ(stops, starts);
    }

    // StopAll(True): no leave step and no rest pose; StopAll(False): the rest pose.
    director->Engine()->Speed = 0;
    director->Play(9);
    ASSERT_TRUE(WaitUntil([&] { return played.size() == 3; }));
    director->StopAll(true);
    director->Engine()->Speed = 100;
    Settle();
    EXPECT_EQ(Played(), (std::vector<WORD>{9, 4, 9}));
    director->Engine()->Speed = 0;
    director->Play(2);  // Loop, which has exit branches
    ASSERT_TRUE(WaitUntil([&] { return played.size() == 4; }));
    director->Engine()->Speed = 100;
    director->StopAll(false);
    Settle();
    EXPECT_EQ(Played(), (std::vector<WORD>{9, 4, 9, 2, 4})) << "left through its exit branches, then the rest pose";
}

TEST_F(DirectorTest, WaitForGivesUpOnAnEndlessLoop) {
    const Cardinal loop = director->Play(2);
    const Cardinal behind = director->Play(1);
    EXPECT_FALSE(director->WaitFor(loop));
    EXPECT_FALSE(director->WaitFor(behind));
    // WaitFor gives up once the loop is loaded, which may be before it plays.
    ASSERT_TRUE(WaitUntil([&] { return played.size() == 1; }));
    EXPECT_TRUE(director->Engine()->GetPlaying()) << "the loop keeps playing";
    director->StopAll(true);
    Settle();
    EXPECT_EQ(Played(), (std::vector<WORD>{2}));
}

TEST_F(DirectorTest, DirectionKindFallsBackToTheLongerAxis) {
    EXPECT_EQ(director->DirectionKind(3, POINT{100, 100}, POINT{100, 300}), 46);  // no kind 47 in the fixture
    EXPECT_EQ(director->DirectionKind(0, POINT{100, 100}, POINT{101, 101}), 0);
    EXPECT_EQ(director->DirectionKind(3, POINT{100, 100}, POINT{400, 120}), 49) << "47 missing; the x axis is longer";
    EXPECT_EQ(director->DirectionKind(3, POINT{100, 300}, POINT{300, 100}), 52) << "up and right, present";
    EXPECT_EQ(director->DirectionKind(1, POINT{100, 100}, POINT{300, 100}), 24) << "no check for kinds 0 to 2";
}

TEST_F(DirectorTest, IdleLevels) {
    EXPECT_EQ(director->IdleLevel(), 33);
    director->SetIdleLevel(36);
    director->SetIdleLevel(32);
    EXPECT_EQ(director->IdleLevel(), 33);
    director->SetIdleLevel(34);
    EXPECT_EQ(director->IdleLevel(), 34);
    director->SetIdleLevel(33);
    EXPECT_EQ(director->IdleLevel(), 33);
}

// Handled ticks that queue nothing play nothing, and the level still rises:
// after 15 to 29 ticks at level 33 and 10 to 19 at level 34 it stays at 35.
TEST_F(DirectorTest, IdleLevelsRiseByCountdown) {
    std::vector<int> levels;
    director->OnIdle = [&](vcl::TObject*, int level, bool& handled) {
        Note([&] { levels.push_back(level); });
        handled = true;
    };
    director->MinIdleTime = 1;
    director->MaxIdleTime = 2;
    director->SetAutoIdle(true);
    ASSERT_TRUE(WaitUntil([&] { return std::count(levels.begin(), levels.end(), 3) >= 3; }));
    std::vector<int> seen;
    {
        std::lock_guard<std::mutex> guard(lock);
        seen = levels;
    }
    director->SetAutoIdle(false);
    Settle();
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    const auto at33 = std::count(seen.begin(), seen.end(), 1);
    const auto at34 = std::count(seen.begin(), seen.end(), 2);
    EXPECT_GE(at33, 14);  // the tick that raises the level reports the new one
    EXPECT_LE(at33, 28);
    EXPECT_GE(at34, 10);
    EXPECT_LE(at34, 19);
    EXPECT_EQ(seen.front(), 1);
    EXPECT_TRUE(Played().empty());
}

TEST_F(DirectorTest, ARequestStopsTheIdleAnimationAtOnce) {
    director->Engine()->Speed = 0;  // the idle animation holds until stopped
    director->MinIdleTime = 10;
    director->MaxIdleTime = 20;
    director->SetAutoIdle(true);
    ASSERT_TRUE(WaitUntil([&] { return played.size() == 1; }));
    director->Engine()->Speed = 100;
    const Cardinal request = director->Play(1);
    EXPECT_TRUE(director->WaitFor(request));
    director->SetAutoIdle(false);
    Settle();
    const std::vector<WORD> seen = Played();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], 14);
    EXPECT_EQ(seen[1], 1);
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(starts, std::vector<Cardinal>{request}) << "idle animations raise no play events";
}

TEST_F(DirectorTest, DroppingTheLevelFromTheMainThreadCancelsTheIdleAnimation) {
    director->Engine()->Speed = 0;
    director->MinIdleTime = 10;
    director->MaxIdleTime = 20;
    director->SetAutoIdle(true);
    ASSERT_TRUE(WaitUntil([&] { return played.size() == 1; }));
    director->SetIdleLevel(34);  // up: nothing is cancelled
    director->SetIdleLevel(35);
    EXPECT_TRUE(director->Engine()->GetPlaying());
    director->Engine()->Speed = 100;
    director->SetIdleLevel(33);  // down from 35: the idle animation stops, the rest pose follows
    EXPECT_EQ(director->IdleLevel(), 33);
    ASSERT_TRUE(WaitUntil([&] { return played.size() >= 2; }));
    director->SetAutoIdle(false);
    Settle();
    const std::vector<WORD> seen = Played();
    EXPECT_EQ(seen[0], 14);
    EXPECT_EQ(seen[1], 4);
}

TEST_F(DirectorTest, IdleTicksPlayIdleAnimationsWithoutEvents) {
    std::vector<int> levels;
    director->OnIdle = [&](vcl::TObject*, int level, bool&) { Note([&] { levels.push_back(level); }); };
    director->MinIdleTime = 10;
    director->MaxIdleTime = 30;
    director->SetAutoIdle(true);
    ASSERT_TRUE(WaitUntil([&] { return levels.size() >= 3 && !played.empty(); }));
    director->SetAutoIdle(false);
    Settle();
    std::lock_guard<std::mutex> guard(lock);
    for (int level : levels) EXPECT_EQ(level, 1);
    EXPECT_EQ(played, std::vector<WORD>{14}) << "the fixture's only kind-33 animation";
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(stops.empty());
}

// The main thread resets and raises the idle level while the director
// thread steps it at each tick: every level stays one of the three
// (ThreadSanitizer run: the idle state changes under its lock only).
TEST_F(DirectorTest, IdleLevelResetsMeetIdleTicks) {
    std::atomic<int> ticks{0};
    std::atomic<bool> outside{false};
    director->OnIdle = [&](vcl::TObject*, int level, bool& handled) {
        if (level < 1 || level > 3) outside = true;
        ++ticks;
        handled = true;  // no animation: ticks follow each other at once
    };
    director->MinIdleTime = 0;
    director->MaxIdleTime = 1;
    director->SetAutoIdle(true);
    for (int round = 0; round < 500; ++round) {
        const int seen = ticks;
        ASSERT_TRUE(pellumo::testing::WaitUntil([&] { return ticks != seen; }, 30s, pellumo::testing::Yield))
            << "round " << round;
        director->SetIdleLevel(round % 3 == 0 ? 35 : 33);
        const BYTE level = director->IdleLevel();
        ASSERT_TRUE(level >= 33 && level <= 35) << int(level);
    }
    director->SetAutoIdle(false);
    EXPECT_FALSE(outside);
}

// The director picks idle animations on its own thread while the program
// switches the actor library on the main thread: each pick sees the old
// library whole or none, never one being closed (ThreadSanitizer run).
TEST_F(DirectorTest, IdlePicksMeetALibrarySwitch) {
    std::atomic<int> ticks{0};
    director->OnIdle = [&](vcl::TObject*, int, bool&) { ++ticks; };
    director->Engine()->Speed = 60000;  // idle animations end almost at once
    director->MinIdleTime = 0;
    director->MaxIdleTime = 1;
    director->SetAutoIdle(true);
    for (int round = 0; round < 200; ++round) {
        // Each round waits for a tick, so that the pick and the switch meet.
        const int seen = ticks;
        ASSERT_TRUE(pellumo::testing::WaitUntil([&] { return ticks != seen; }, 30s, pellumo::testing::Yield))
            << "round " << round;
        director->Actor()->SetFileName("");
        director->Actor()->SetFileName(Fixture);
    }
    director->SetAutoIdle(false);
}

}  // namespace

namespace {

TEST(RequestQueue, DisablingWakesAWaiterEvenWhenEnabledAgainAtOnce) {
    TRequestQueue queue;
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        queue.WaitFor(INFINITE);
        woke = true;
    });
    // The waiter may not be waiting yet at the first switch: switch again
    // until it has woken, within a generous bound.
    const bool wokeInTime = pellumo::testing::WaitUntil([&] {
        queue.SetEnabled(false);
        queue.SetEnabled(true);
        return woke.load();
    }, 30s, 10ms);
    queue.SetEnabled(false);  // ends the wait of a waiter that was never woken
    waiter.join();
    EXPECT_TRUE(wokeInTime);
}

}  // namespace
