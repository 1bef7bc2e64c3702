// TAudioMixer over the session mixer: the master line of destination 0, and
// change events on the GUI thread, also for another program's change.
#include "amixer/AMixer.h"
#include "tests/support/Pump.h"
#include "tests/support/Wait.h"
#include "win32/driver/RecordingDriver.h"
#include "win32/window.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

using pellumo::testing::PumpUntil;

namespace {

// Counts the wakes of the GUI thread: a report handed to it from the
// mixer's watcher thread wakes it, so a report waiting in its queue is seen
// without handling it.
class WakeCounter : public pellumo::win32::RecordingDriver {
public:
    void wake() override {
        ++wakes;
        RecordingDriver::wake();
    }
    static inline std::atomic<int> wakes{0};
};

class AudioMixerTest : public ::testing::Test {
protected:
    // The session folder is the process's for its whole life, as in a program.
    static void SetUpTestSuite() {
        world = new pellumo::testing::TestWorld("amixer");
        world->MakeDesktop();
        FFolder = world->Desktop();
        pellumo::win32::InstallDriver(std::make_unique<WakeCounter>());
        pellumo::win32::InitGuiThread();
    }
    static void TearDownTestSuite() {
        delete world;
        world = nullptr;
    }

    void SetUp() override {
        setenv("PELLUMO_MIXER", "session", 1);
        fs::remove(FFolder + "/mixer");
    }

    static inline pellumo::testing::TestWorld* world = nullptr;
    static std::string FFolder;
};

std::string AudioMixerTest::FFolder;

struct Event {
    uint32_t id;
    bool onGuiThread;
};

TEST_F(AudioMixerTest, NoMixerDeviceWhenSwitchedOff) {
    setenv("PELLUMO_MIXER", "none", 1);
    TAudioMixer mixer(nullptr);
    EXPECT_EQ(mixer.MixerCount(), 0);
    int l, r, m;
    bool vd, md;
    EXPECT_FALSE(mixer.GetVolume(0, -1, l, r, m, vd, md));
    EXPECT_FALSE(mixer.SetVolume(0, -1, 100, 100, -1));
}

TEST_F(AudioMixerTest, OnlyTheMasterLineOfDestinationZeroExists) {
    TAudioMixer mixer(nullptr);
    ASSERT_EQ(mixer.MixerCount(), 1);
    EXPECT_TRUE(mixer.SetVolume(0, -1, 1000, 2000, 1));
    EXPECT_TRUE(mixer.SetVolume(0, -1, -1, 3000, -1));
    int l = 0, r = 0, m = 0;
    bool vd, md;
    ASSERT_TRUE(mixer.GetVolume(0, -1, l, r, m, vd, md));
    EXPECT_EQ(l, 1000);
    EXPECT_EQ(r, 3000);
    EXPECT_EQ(m, 1);
    EXPECT_FALSE(mixer.GetVolume(1, -1, l, r, m, vd, md));
    EXPECT_FALSE(mixer.GetVolume(0, 0, l, r, m, vd, md));
    EXPECT_FALSE(mixer.SetVolume(0, 2, 1, 1, 1));
}

TEST_F(AudioMixerTest, AMuteSetByAnotherProgramArrivesOnTheGuiThread) {
    TAudioMixer mixer(nullptr);
    std::vector<Event> events;
    const bool guiThread = pellumo::win32::IsGuiThread();
    ASSERT_TRUE(guiThread);
    mixer.OnControlChange = [&](vcl::TObject* sender, HMIXER handle, uint32_t id) {
        EXPECT_EQ(sender, &mixer);
        EXPECT_EQ(handle, mixer.MixerHandle());
        events.push_back({id, pellumo::win32::IsGuiThread()});
    };

    const std::string command = std::string(MIXER_TOOL) + " set mute > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events[0].id, TAudioMixer::MuteControlID);
    EXPECT_TRUE(events[0].onGuiThread);
    int l, r, m = 0;
    bool vd, md;
    ASSERT_TRUE(mixer.GetVolume(0, -1, l, r, m, vd, md));
    EXPECT_EQ(m, 1);
}

TEST_F(AudioMixerTest, AReportForAMixerThatIsGoneIsDropped) {
    int calls = 0;
    {
        TAudioMixer mixer(nullptr);
        mixer.OnControlChange = [&](vcl::TObject*, HMIXER, uint32_t) { ++calls; };
        const int wakes = WakeCounter::wakes;
        mixer.SetVolume(0, -1, 10, 10, -1);
        // The report is queued before the mixer goes (nothing handles it meanwhile).
        ASSERT_TRUE(pellumo::testing::WaitUntil([&] { return WakeCounter::wakes > wakes; }));
    }
    TAudioMixer other(nullptr);
    int otherCalls = 0;
    other.OnControlChange = [&](vcl::TObject*, HMIXER, uint32_t) { ++otherCalls; };
    other.SetVolume(0, -1, 20, 20, -1);
    ASSERT_TRUE(PumpUntil([&] { return otherCalls > 0; }));
    EXPECT_EQ(calls, 0);
}

}  // namespace
