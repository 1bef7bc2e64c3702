// mixerGetNumDevs follows the mixer layer: the session mixer counts as a
// device, PELLUMO_MIXER=none (or a choice the layer does not know) leaves none.
#include "amixer/MMSystem.h"
#include "amixer/MixerDevice.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(MixerCount, FollowsTheMixerLayer) {
    pellumo::testing::TestWorld world("mixercount");
    const struct {
        const char* mixer;
        UINT devices;
    } cases[] = {{"session", 1}, {"none", 0}, {"no-such-mixer", 0}};
    for (const auto& c : cases) {
        ::setenv("PELLUMO_MIXER", c.mixer, 1);
        EXPECT_EQ(mixerGetNumDevs(), c.devices) << c.mixer;
    }
    ::unsetenv("PELLUMO_MIXER");
}

// A choice that gives no mixer is named on stderr, as a wrong Windows version
// is, and only once however often the programs open the mixer.
TEST(MixerCount, AChoiceThatGivesNoMixerIsNamedOnce) {
    pellumo::testing::TestWorld world("mixernamed");
    const bool alsaCard = pellumo::amixer::openAlsaMixer() != nullptr;
    const struct {
        const char* mixer;
        const char* named;  // nullptr: nothing is printed
    } cases[] = {
        {"pulse", "PELLUMO_MIXER=pulse is not one of alsa, session, none; no mixer"},
        {"", nullptr},
        {"Session", "PELLUMO_MIXER=Session is not one of alsa, session, none; no mixer"},
        {"session", nullptr},
        {"none", nullptr},
        {"alsa", alsaCard ? nullptr : "PELLUMO_MIXER=alsa but no sound card has a Master playback control; no mixer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mixer);
        ::setenv("PELLUMO_MIXER", c.mixer, 1);
        ::testing::internal::CaptureStderr();
        mixerGetNumDevs();
        mixerGetNumDevs();
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, c.named ? "pellumo: " + std::string(c.named) + "\n" : "");
    }
    ::unsetenv("PELLUMO_MIXER");
}
