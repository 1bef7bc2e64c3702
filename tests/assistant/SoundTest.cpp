// Frame sounds: PlaySoundA on the WAVE resources of an actor library, and the
// engine starting and stopping them. No sound device is needed: without one
// the sound is clocked and discarded.
#include "assistant/oaEngine.h"
#include "win32/sound.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace {

using pellumo::win32::PlayingSoundFrames;

const std::string Fixture = std::string(ACTOR_DIR) + "/fixture.aal";
constexpr DWORD FrameSoundFlags = SND_RESOURCE | SND_ASYNC | SND_NODEFAULT | SND_NOWAIT;

TEST(PlaySound, WaveResourcesPlayOneAtATime) {
    TAssistantActor actor;
    actor.SetFileName(Fixture);
    HMODULE module = actor.Module();

    // Asynchronous: the call returns while the 30-second sound plays.
    EXPECT_TRUE(PlaySoundA(MAKEINTRESOURCEA(1), module, FrameSoundFlags));
    EXPECT_EQ(PlayingSoundFrames(), 30000u);
    EXPECT_TRUE(PlaySoundA(MAKEINTRESOURCEA(2), module, FrameSoundFlags));
    EXPECT_EQ(PlayingSoundFrames(), 20000u) << "the new sound replaces the one that played";

    EXPECT_FALSE(PlaySoundA(MAKEINTRESOURCEA(3), module, FrameSoundFlags)) << "damaged WAVE";
    EXPECT_FALSE(PlaySoundA(MAKEINTRESOURCEA(99), module, FrameSoundFlags)) << "no such resource";
    EXPECT_FALSE(PlaySoundA(MAKEINTRESOURCEA(1), nullptr, FrameSoundFlags)) << "no module";

    const struct {
        LPCSTR sound;
        DWORD flags;
    } stops[] = {{nullptr, 0}, {MAKEINTRESOURCEA(1), SND_PURGE}};
    for (const auto& stop : stops) {
        ASSERT_TRUE(PlaySoundA(MAKEINTRESOURCEA(1), module, FrameSoundFlags));
        EXPECT_TRUE(PlaySoundA(stop.sound, module, stop.flags));
        EXPECT_EQ(PlayingSoundFrames(), 0u);
    }

    // The samples were copied: the library may go while its sound plays.
    ASSERT_TRUE(PlaySoundA(MAKEINTRESOURCEA(2), module, FrameSoundFlags));
    actor.SetFileName("");
    EXPECT_EQ(PlayingSoundFrames(), 20000u);
    PlaySoundA(nullptr, nullptr, 0);
}

// The engine starts a frame's sound unless muted; the sound plays on after the
// animation's end and stops when playing is stopped from outside.
TEST(PlaySound, EngineFrameSounds) {
    TAssistantActor actor;
    actor.SetFileName(Fixture);
    TAssistantEngine engine(&actor);
    std::mutex lock;
    std::condition_variable changed;
    int stops = 0;
    engine.OnPlayStop = [&](vcl::TObject*) {
        std::lock_guard<std::mutex> guard(lock);
        ++stops;
        changed.notify_all();
    };
    auto waitForStops = [&](int count) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return stops >= count; });
    };
    engine.Prepare();
    engine.Start();
    ASSERT_TRUE(engine.LoadAnimation(17));  // frame 0 starts sound 1

    engine.Mute = true;
    engine.SetPlaying(true);
    ASSERT_TRUE(waitForStops(1));
    EXPECT_EQ(PlayingSoundFrames(), 0u);

    engine.Mute = false;
    ASSERT_TRUE(engine.LoadAnimation(17));
    engine.SetPlaying(true);
    ASSERT_TRUE(waitForStops(2));
    EXPECT_EQ(PlayingSoundFrames(), 30000u) << "plays on after the animation ended";

    PlaySoundA(nullptr, nullptr, 0);
    engine.Speed = 0;  // the frame lasts until playing is stopped
    ASSERT_TRUE(engine.LoadAnimation(17));
    engine.SetPlaying(true);
    pellumo::testing::WaitUntil([] { return PlayingSoundFrames() != 0; });
    ASSERT_EQ(PlayingSoundFrames(), 30000u);
    engine.SetPlaying(false);
    ASSERT_TRUE(waitForStops(3));
    EXPECT_EQ(PlayingSoundFrames(), 0u) << "a stop from outside ends the sound";

    engine.Shutdown();
    engine.WaitFor();
}

}  // namespace
