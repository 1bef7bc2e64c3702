// Seek on the simulated band: settling on the middle of a cluster of locked
// steps, the wrap at the band's top, the six-hit cap, where the next seek
// starts, and the cancel. A station holds the PLL within 50 kHz of itself.
#include "EngineFixture.h"
#include "tests/support/OwnProcess.h"

namespace {

class SeekTest : public EngineTest {
protected:
    // A card whose lock readings are given frequency by frequency; the radio starts tuned to from.
    void UseLocks(const std::vector<const char*>& locked, uint32_t from = 0) {
        std::string lines;
        for (const char* f : locked) lines += std::string("reading ") + f + " 0 0\n";
        UseStandardCard(lines);
        BringUpRadio(from);
    }
    void From(uint32_t hz) { ASSERT_TRUE(FMCaptureInfo->SetFrequency(hz)); }
    // Cancels the seek at the end of its first pass and returns where that pass left the tuner.
    uint32_t FirstPassOf(bool up) {
        View.OnDrawFrequency = [] { TheMainInfo->FSearching = false; };
        const size_t before = View.Frequencies.size();
        EXPECT_TRUE(TheMainInfo->Seek(up));
        View.OnDrawFrequency = nullptr;
        return View.Frequencies.size() > before ? View.Frequencies[before] : 0;
    }
    std::vector<int32_t> Hits() const {
        return std::vector<int32_t>(TheMainInfo->FHits + 1, TheMainInfo->FHits + 1 + TheMainInfo->FHitCount);
    }
};

TEST_F(SeekTest, SettlesOnTheMiddleOfAStation) {
    UseStandardCard("station 100.55 tone\n");
    BringUpRadio(100000000);
    ASSERT_FALSE(FMCaptureInfo->FLocked);
    EXPECT_TRUE(TheMainInfo->Seek(true));
    EXPECT_EQ(FMCaptureInfo->FFrequency, 100550000u);
    EXPECT_EQ(Hits(), (std::vector<int32_t>{100500000, 100550000, 100600000}));
    EXPECT_FALSE(TheMainInfo->FSearching);
    // The display is repainted once, at the end, showing the station.
    EXPECT_EQ(View.Frequencies.back(), 100550000u);
}

TEST_F(SeekTest, OfTwoHitsTheEarlierIsTaken) {
    UseLocks({"100.5", "100.55"}, 100400000);
    TheMainInfo->Seek(true);
    EXPECT_EQ(FMCaptureInfo->FFrequency, 100500000u);
}

TEST_F(SeekTest, OnlySixHitsAreKept) {
    UseLocks({"100.05", "100.1", "100.15", "100.2", "100.25", "100.3", "100.35", "100.4"}, 100000000);
    TheMainInfo->Seek(true);
    EXPECT_EQ(Hits(), (std::vector<int32_t>{100050000, 100100000, 100150000, 100200000, 100250000, 100300000}));
    EXPECT_EQ(FMCaptureInfo->FFrequency, 100150000u);
}

TEST_F(SeekTest, TheWrapAtTheBandsTopEndsTheCluster) {
    struct Case {
        std::vector<const char*> locks;
        uint32_t tuned;
    } const cases[] = {
        {{"107.95", "108.0", "87.5"}, 107950000},  // wrapped onto a lock
        {{"107.95", "108.0"}, 107950000},          // the unlocked bottom ends it
    };
    for (const Case& c : cases) {
        UseLocks(c.locks, 107900000);
        TheMainInfo->Seek(true);
        EXPECT_EQ(FMCaptureInfo->FFrequency, c.tuned);
        DestroyEngine();
    }
}

TEST_F(SeekTest, ALockRightAfterTheWrapStopsAtTheBandsBottom) {
    UseLocks({"87.5"}, 107950000);
    TheMainInfo->Seek(true);
    EXPECT_EQ(FMCaptureInfo->FFrequency, 87500000u);
    EXPECT_FALSE(TheMainInfo->FSearching);
}

TEST_F(SeekTest, TheNextSeekStartsBeyondThePreviousHits) {
    UseLocks({"95.0"});
    struct Case {
        const char* what;
        uint32_t tuned;  // before the seek
        bool up;
        uint32_t firstStep;
    } const cases[] = {
        {"up past the cluster", 100550000, true, 100700000},
        {"down below the cluster", 100550000, false, 100400000},
        {"up after tuning below the cluster by hand", 95000000, true, 100700000},
        {"down after tuning above it by hand", 105000000, false, 100400000},
    };
    for (const Case& c : cases) {
        From(c.tuned);
        TheMainInfo->FHitCount = 3;
        TheMainInfo->FHits[1] = 100500000;
        TheMainInfo->FHits[2] = 100550000;
        TheMainInfo->FHits[3] = 100600000;
        EXPECT_EQ(FirstPassOf(c.up), c.firstStep) << c.what;
    }
}

TEST_F(SeekTest, ASeekFromALockedStationJumpsAwayFirst) {
    UseLocks({"95.0"}, 95000000);
    ASSERT_TRUE(FMCaptureInfo->FLocked);
    EXPECT_EQ(FirstPassOf(true), 95250000u);
    From(95000000);
    TheMainInfo->FHitCount = 0;
    EXPECT_EQ(FirstPassOf(false), 94750000u);
}

TEST_F(SeekTest, ACancelEndsTheWalkWhereItIs) {
    UseLocks({}, 90000000);
    int passes = 0;
    View.OnDrawFrequency = [&] {
        if (++passes == 3) TheMainInfo->FSearching = false;
    };
    EXPECT_TRUE(TheMainInfo->Seek(true));
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(FMCaptureInfo->FFrequency, 90150000u);
    EXPECT_FALSE(TheMainInfo->FSearching);
}

// A seek would keep a program that is ending alive: none starts while a
// quit waits, and the quit is left for the program's loop.
TEST_F(SeekTest, NoSeekStartsWhileTheProgramEnds) {
    UseLocks({}, 90000000);
    PELLUMO_IN_A_PROCESS_OF_ITS_OWN({
        PostQuitMessage(0);
        EXPECT_TRUE(TheMainInfo->Seek(true));
        EXPECT_FALSE(TheMainInfo->FSearching);
        EXPECT_EQ(FMCaptureInfo->FFrequency, 90000000u);
        EXPECT_TRUE(View.Frequencies.empty());
        MSG msg{};
        EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    });
}

TEST_F(SeekTest, ARejectedStepEndsTheSeek) {
    UseStandardCard("fail setfrequency E_FAIL freq=90.1\n");
    BringUpRadio(90000000);
    EXPECT_TRUE(TheMainInfo->Seek(true));
    EXPECT_EQ(FMCaptureInfo->FFrequency, 90050000u);
    EXPECT_FALSE(TheMainInfo->FSearching);
    EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{"Cannot set to FM frequency..."});
}

}  // namespace
