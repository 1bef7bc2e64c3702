// The engine thread: frame order, timing rules, leaving and returning,
// frame regions and the play events.
#include "assistant/oaEngine.h"
#include "win32/region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

static bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

const std::string Fixture = std::string(ACTOR_DIR) + "/fixture.aal";

class TTestEngine : public TAssistantEngine {
public:
    using TAssistantEngine::TAssistantEngine;
    BYTE CurrentFrame() const { return FFrame; }
    HRGN FrameRegion(int F) const { return FRegions[F]; }
    int FrameCount() const { return FFrameCount; }
    // Parses decompressed animation data for frames of Width x Height.
    void Parse(const std::vector<BYTE>& Data, int Width, int Height, BYTE Transparent) {
        DeleteRegions();
        SetFrameSize(Width, Height, Transparent);
        FStream.assign(Data.begin(), Data.end());
        ReadAnimationData();
        BuildFrameRegions();
    }
};

// Records what the engine thread reports.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        actor.SetFileName(Fixture);
        engine = new TTestEngine(&actor);
        engine->Prepare();
        engine->OnPlayStart = [this](vcl::TObject*) { Note([this] { ++starts; }); };
        engine->OnFrame = [this](vcl::TObject*) { Note([this] { frames.push_back(engine->CurrentFrame()); }); };
        engine->OnPlayStop = [this](vcl::TObject*) { Note([this] { ++stops; }); };
        engine->Start();
    }
    void TearDown() override {
        engine->Shutdown();
        engine->WaitFor();
        delete engine;
    }
    template <class F>
    void Note(F change) {
        std::lock_guard<std::mutex> guard(lock);
        change();
        changed.notify_all();
    }
    // Plays and waits until playing has stopped Count times in all.
    bool WaitForStops(int count) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return stops >= count; });
    }
    bool WaitForFrames(size_t count) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return frames.size() >= count; });
    }
    std::vector<int> Frames() {
        std::lock_guard<std::mutex> guard(lock);
        return frames;
    }
    int Stops() {
        std::lock_guard<std::mutex> guard(lock);
        return stops;
    }

    TAssistantActor actor;
    TTestEngine* engine = nullptr;
    std::mutex lock;
    std::condition_variable changed;
    int starts = 0, stops = 0;
    std::vector<int> frames;
};

TEST_F(EngineTest, ZeroDurationFramesArePassedThrough) {
    const struct {
        WORD animation;
        std::vector<int> shown;
    } cases[] = {
        {1, {0, 2}},  // durations 10, 0, 10
        {19, {0}},    // durations 10, 0: the last frame ends it at once
    };
    int played = 0;
    for (const auto& c : cases) {
        {
            std::lock_guard<std::mutex> guard(lock);
            frames.clear();
        }
        ASSERT_TRUE(engine->LoadAnimation(c.animation));
        engine->SetPlaying(true);
        ASSERT_TRUE(WaitForStops(++played));
        EXPECT_EQ(Frames(), c.shown) << c.animation;
        EXPECT_FALSE(engine->GetPlaying());
    }
    // One more play: the engine reports in order, so a second stop of a play
    // above would have come before this one's end.
    {
        std::lock_guard<std::mutex> guard(lock);
        frames.clear();
    }
    ASSERT_TRUE(engine->LoadAnimation(cases[0].animation));
    engine->SetPlaying(true);
    ASSERT_TRUE(WaitForStops(++played));
    EXPECT_EQ(Frames(), cases[0].shown);
    EXPECT_EQ(Stops(), played) << "one OnPlayStop for each play";
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(starts, played);
}

TEST(EngineFrameTime, DurationInHundredthsBySpeed) {
    struct Probe : TAssistantEngine {
        using TAssistantEngine::FrameTime;
    };
    const struct {
        BYTE duration;
        WORD speed;
        DWORD ms;
    } cases[] = {{25, 100, 250}, {25, 200, 125}, {25, 50, 500}, {25, 300, 83}, {255, 1, 255000}, {25, 0, INFINITE}};
    for (const auto& c : cases) EXPECT_EQ(Probe::FrameTime(c.duration, c.speed), c.ms) << c.duration << "/" << c.speed;
}

TEST_F(EngineTest, StartAndStopRules) {
    engine->SetPlaying(true);  // nothing loaded: nothing plays
    EXPECT_FALSE(engine->GetPlaying());
    ASSERT_TRUE(engine->LoadAnimation(9));
    engine->SetPlaying(false);  // already stopped: no event
    engine->Speed = 0;          // each frame lasts until playing is stopped
    engine->SetPlaying(true);
    ASSERT_TRUE(WaitForFrames(1));
    // Time passes (the point, not a wait): the frame has no end of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(engine->GetPlaying());
    engine->SetPlaying(false);
    ASSERT_TRUE(WaitForStops(1));
    EXPECT_EQ(Frames().size(), 1u) << "one frame until the stop";
    EXPECT_EQ(engine->CurrentFrame(), 1) << "a stop leaves the frame that would have come next";
    EXPECT_FALSE(engine->LoadAnimation(0));
    EXPECT_FALSE(engine->LoadAnimation(actor.GetAnimationCount() + 1));
    EXPECT_EQ(engine->Animation(), 9);
}

TEST_F(EngineTest, EndlessLoopDetection) {
    const struct {
        WORD animation;
        bool endless;
    } cases[] = {{2, true}, {4, false}, {1, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(engine->LoadAnimation(c.animation));
        EXPECT_EQ(engine->HasEndlessLoop(), c.endless) << c.animation;
    }
}

TEST_F(EngineTest, LeavingFollowsTheExitBranches) {
    ASSERT_TRUE(engine->LoadAnimation(2));
    engine->Speed = 0;
    engine->SetPlaying(true);
    ASSERT_TRUE(WaitForFrames(1));
    engine->SetPlaying(false);
    ASSERT_TRUE(WaitForStops(1));
    ASSERT_TRUE(engine->LeaveAnimation());
    EXPECT_FALSE(engine->LeaveAnimation()) << "already leaving";
    engine->Speed = 100;
    engine->SetPlaying(true);
    ASSERT_TRUE(WaitForStops(2));
    EXPECT_EQ(Frames(), (std::vector<int>{0, 1, 2, 5}));
}

TEST_F(EngineTest, ReturnAnimations) {
    // Ended with ReturnKind 1 and no exit branches: the return animation is loaded.
    ASSERT_TRUE(engine->LoadAnimation(6));
    engine->SetPlaying(true);
    ASSERT_TRUE(WaitForStops(1));
    EXPECT_TRUE(engine->LeaveAnimation());
    EXPECT_EQ(engine->Animation(), 5);
    // The same animation stopped before its end, without exit branches: nothing to leave through.
    ASSERT_TRUE(engine->LoadAnimation(6));
    engine->Speed = 0;
    engine->SetPlaying(true);
    ASSERT_TRUE(WaitForFrames(3));
    engine->SetPlaying(false);
    ASSERT_TRUE(WaitForStops(2));
    EXPECT_FALSE(engine->LeaveAnimation());
    // ReturnKind 2 leaves through its exit branches even after the end.
    engine->Speed = 100;
    ASSERT_TRUE(engine->LoadAnimation(15));
    engine->SetPlaying(true);
    ASSERT_TRUE(WaitForStops(3));
    EXPECT_TRUE(engine->LeaveAnimation());
}

TEST_F(EngineTest, ReloadingTheLoadedAnimationRestartsIt) {
    ASSERT_TRUE(engine->LoadAnimation(2));
    engine->Speed = 0;
    engine->SetPlaying(true);
    ASSERT_TRUE(WaitForFrames(1));
    engine->SetPlaying(false);
    ASSERT_TRUE(WaitForStops(1));
    ASSERT_TRUE(engine->LeaveAnimation());
    ASSERT_TRUE(engine->LoadAnimation(2));  // not read again: frame 0, not leaving
    EXPECT_EQ(engine->CurrentFrame(), 0);
    EXPECT_TRUE(engine->LeaveAnimation());
}

TEST_F(EngineTest, FrameRegionsAreTheRowRuns) {
    ASSERT_TRUE(engine->LoadAnimation(7));  // rows T A A T / A T T A
    EXPECT_EQ(pellumo::win32::RegionRects(engine->FrameRegion(0)),
              (std::vector<RECT>{{1, 0, 3, 1}, {0, 1, 1, 2}, {3, 1, 4, 2}}));
    std::vector<char> block(GetRegionData(engine->FrameRegion(0), 0, nullptr));
    ASSERT_EQ(GetRegionData(engine->FrameRegion(0), DWORD(block.size()), reinterpret_cast<RGNDATA*>(block.data())),
              block.size());
    EXPECT_TRUE(reinterpret_cast<RGNDATA*>(block.data())->rdh.rcBound == (RECT{0, 0, 4, 2}));
    EXPECT_EQ(engine->Region(), nullptr) << "no frame shown yet";
    engine->SetPlaying(true);
    ASSERT_TRUE(WaitForStops(1));
    EXPECT_EQ(engine->Region(), engine->FrameRegion(0));
    TFrameBitmap& bitmap = engine->Bitmap();
    bitmap.Lock();
    EXPECT_EQ(std::vector<BYTE>(bitmap.ScanLine(1), bitmap.ScanLine(1) + 4), (std::vector<BYTE>{1, 0, 0, 1}));
    bitmap.Unlock();

    // Painting goes through the actor's palette: index 1 is (200, 10, 20).
    HBITMAP target = CreateBitmap(6, 3, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, target);
    SetPixel(dc, 5, 2, RGB(1, 2, 3));
    engine->PaintFrame(dc, 1, 1);
    EXPECT_EQ(GetPixel(dc, 5, 2), RGB(1, 2, 3)) << "outside the frame nothing changes";
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(200, 10, 20));
    DeleteDC(dc);
    DeleteObject(target);
}

TEST_F(EngineTest, DamagedAnimationFailsItsLoad) {
    try {
        engine->LoadAnimation(10);
        ADD_FAILURE() << "a branch past the last frame was taken";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message(), "Animation data is damaged");
    }
    EXPECT_EQ(engine->Animation(), 0);
    engine->SetPlaying(true);
    EXPECT_FALSE(engine->GetPlaying());
    EXPECT_THROW(engine->LoadAnimation(10), vcl::Exception) << "read again, not taken as loaded";
    EXPECT_TRUE(engine->LoadAnimation(1));
}

}  // namespace

namespace {

// Decompressed animation data: N frames with no sounds, durations 1, no
// branches, then the strip.
std::vector<BYTE> AnimationData(int32_t n, const std::vector<BYTE>& strip, BYTE branchPercent = 0, BYTE branchTarget = 0) {
    std::vector<BYTE> data(4 + 13 * static_cast<size_t>(std::max(n, 0)), 0);
    std::memcpy(data.data(), &n, 4);
    for (int32_t f = 0; f < n; ++f) data[4 + 2 * n + f] = 1;
    if (n > 0) {
        data[4 + 3 * n] = branchPercent;
        data[4 + 3 * n + 1] = branchTarget;
    }
    data.insert(data.end(), strip.begin(), strip.end());
    return data;
}

TEST_F(EngineTest, StripHoldsTheRowsOfAllFramesSideBySide) {
    // Two frames of 3 x 1: the row of frame 0, then the row of frame 1.
    const std::vector<BYTE> data = AnimationData(2, {0, 5, 5, 5, 0, 5});
    ASSERT_EQ(data.size(), 36u);
    engine->Parse(data, 3, 1, 0);
    ASSERT_EQ(engine->FrameCount(), 2);
    EXPECT_EQ(pellumo::win32::RegionRects(engine->FrameRegion(0)), (std::vector<RECT>{{1, 0, 3, 1}}));
    EXPECT_EQ(pellumo::win32::RegionRects(engine->FrameRegion(1)), (std::vector<RECT>{{0, 0, 1, 1}, {2, 0, 3, 1}}));
}

TEST_F(EngineTest, DataOutsideItsLayoutIsRefused) {
    std::vector<BYTE> shortByOne = AnimationData(2, {0, 5, 5, 5, 0, 5});
    shortByOne.pop_back();
    const std::vector<BYTE> cases[] = {
        shortByOne,
        AnimationData(0, {}),
        AnimationData(-1, {}),
        AnimationData(257, std::vector<BYTE>(257 * 3, 5)),
        AnimationData(2, std::vector<BYTE>(6, 5), 50, 2),  // a branch to frame 2 of 2
        {1, 0, 0},
    };
    for (const auto& data : cases) {
        EXPECT_THROW(engine->Parse(data, 3, 1, 0), vcl::Exception) << data.size();
    }
    // A branch that is never taken may name any frame.
    EXPECT_NO_THROW(engine->Parse(AnimationData(2, std::vector<BYTE>(6, 5), 0, 200), 3, 1, 0));
}

// Checkerboard frames of 2048 x 513 make 525,312 rectangles each: each stays
// within the bound of the animation's regions, two together do not.
TEST_F(EngineTest, RegionsBeyondTheBoundOfOneAnimationAreRefused) {
    const int width = 2048, height = 513;
    auto checkerboard = [&](int frames) {
        std::vector<BYTE> strip(static_cast<size_t>(frames) * width * height);
        for (size_t i = 0; i < strip.size(); ++i) strip[i] = ((i % width) + i / (static_cast<size_t>(frames) * width)) % 2 ? 5 : 0;
        return AnimationData(frames, strip);
    };
    try {
        engine->Parse(checkerboard(2), width, height, 0);
        ADD_FAILURE() << "1,050,624 rectangles were made";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message(), "Animation data is too large");
    }
}

}  // namespace
