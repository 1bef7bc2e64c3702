// mixerGetNumDevs follows the mixer layer: the session mixer counts as a
// device, PELLUMO_MIXER=none (or a choice the layer does not know) leaves none.
#include "amixer/MMSystem.h"
#include "support/TestWorld.h"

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
