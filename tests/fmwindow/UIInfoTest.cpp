// The skin's button table: hit test at the edges, the bulk switch of a seek,
// and the system test.
#include "fm/window/UIInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(UIInfo, HitTestExcludesRightAndBottomEdges) {
    const struct {
        int x, y, button;
    } cases[] = {
        {132, 100, 8}, {131, 100, 6}, {303, 30, 0}, {290, 40, 0}, {0, 0, 0},  {273, 65, 0},
        {292, 52, 16}, {292, 51, 15}, {5, 70, 1},   {389, 86, 30}, {390, 86, 0}, {345, 72, 19},
    };
    // Edges are half-open. Button 6 ends before x = 132, where 8 begins; 15 ends before y = 52,
    // where 16 begins; 30 ends before x = 390. A point inside no rectangle gives 0.
    for (const auto& c : cases) EXPECT_EQ(HitTest(c.x, c.y), c.button) << c.x << "," << c.y;
}

TEST(UIInfo, SeekSwitchLeavesSeekAndVolumeButtonsAlone) {
    InitFMButtons();
    FMButtons[6].Disabled = false;
    FMButtons[7].Disabled = true;
    SetSeekButtonsDisabled(true);
    for (int n = 1; n <= 30; ++n) {
        // Buttons 6, 7 and 14 to 17 keep whatever state they had, which is why 6 and 7 start out
        // set differently.
        const bool untouched = n == 6 || n == 7 || (n >= 14 && n <= 17);
        if (!untouched) {
            EXPECT_TRUE(FMButtons[n].Disabled) << n;
        }
    }
    EXPECT_FALSE(FMButtons[6].Disabled);
    EXPECT_TRUE(FMButtons[7].Disabled);
    for (int n = 14; n <= 17; ++n) EXPECT_FALSE(FMButtons[n].Disabled) << n;
    // Button 31 lies past the 30 buttons that the switch covers.
    EXPECT_FALSE(FMButtons[31].Disabled);
    SetSeekButtonsDisabled(false);
    EXPECT_FALSE(FMButtons[10].Disabled);
    // FMButtons is global, so it is reset for the tests that follow.
    InitFMButtons();
}

TEST(UIInfo, GetOSVersionTellsTheFamilies) {
    // NT 5.1 is family 2, every other NT version is 1, and "9x" is 0.
    const std::pair<const char*, int> cases[] = {{"nt:5.1", 2}, {"nt:5.0", 1}, {"nt:6.0", 1}, {"nt:4.0", 1}, {"9x", 0}};
    for (const auto& [version, expected] : cases) {
        setenv("PELLUMO_WINVER", version, 1);
        EXPECT_EQ(GetOSVersion(), expected) << version;
    }
    // The variable is removed so that later tests read the normal version.
    unsetenv("PELLUMO_WINVER");
}

}  // namespace
