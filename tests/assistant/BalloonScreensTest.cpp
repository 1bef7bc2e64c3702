// The screens the balloon is kept on: the virtual-screen metrics over every
// screen, the monitor a rectangle lies on with its work area, and the
// desktop rectangle by the reported Windows version. The offscreen display
// has two screens here: the primary 1024 x 768 at (0, 0) and an 800 x 600
// one left of it at (-800, 100).
#include "assistant/oaBalloonOptions.h"
#include "win32/driver/Driver.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class Screens : public ::testing::Test {
protected:
    void TearDown() override { ::unsetenv("PELLUMO_WINVER"); }
};

TEST_F(Screens, VirtualScreenMetricsSpanEveryScreen) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -800);
    EXPECT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1824);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 768);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
}

TEST_F(Screens, OlderSystemsKeepTheBalloonOnThePrimaryScreen) {
    struct {
        const char* version;
        bool pre;
        RECT desktop;
    } cases[] = {
        {"nt:5.1", false, {-800, 0, 1024, 768}},
        {"nt:5.0", false, {-800, 0, 1024, 768}},
        {"nt:6.0", false, {-800, 0, 1024, 768}},
        {"9x", false, {-800, 0, 1024, 768}},  // 98, version 4.10
        {"nt:4.0", true, {0, 0, 1024, 768}},
    };
    for (const auto& c : cases) {
        ::setenv("PELLUMO_WINVER", c.version, 1);
        EXPECT_EQ(IsPreVirtualScreenWindows(), c.pre) << c.version;
        RECT r{};
        GetDesktopRect(r);
        EXPECT_TRUE(r == c.desktop) << c.version << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST_F(Screens, ARectangleGetsTheMonitorThatHoldsMostOfIt) {
    const RECT primary{0, 0, 1024, 768}, left{-800, 100, 0, 700};
    struct {
        const char* name;
        RECT rect;
        DWORD flags;
        const RECT* monitor;  // nullptr: no monitor
    } cases[] = {
        {"inside the left screen", {-500, 200, -400, 300}, MONITOR_DEFAULTTONULL, &left},
        {"across both, mostly left", {-300, 200, 100, 300}, MONITOR_DEFAULTTONULL, &left},
        {"across both, mostly primary", {-100, 200, 300, 300}, MONITOR_DEFAULTTONULL, &primary},
        {"off every screen, nothing asked", {-2000, 300, -1900, 400}, MONITOR_DEFAULTTONULL, nullptr},
        {"off every screen, the primary asked", {-2000, 300, -1900, 400}, MONITOR_DEFAULTTOPRIMARY, &primary},
        {"off every screen, the nearest asked", {-2000, 300, -1900, 400}, MONITOR_DEFAULTTONEAREST, &left},
        {"below the primary, nearest", {500, 900, 600, 1000}, MONITOR_DEFAULTTONEAREST, &primary},
    };
    for (const auto& c : cases) {
        HMONITOR m = MonitorFromRect(&c.rect, c.flags);
        if (!c.monitor) {
            EXPECT_EQ(m, nullptr) << c.name;
            continue;
        }
        MONITORINFO info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetMonitorInfoA(m, &info)) << c.name;
        EXPECT_TRUE(info.rcMonitor == *c.monitor) << c.name;
        // The offscreen display has no panels: the work area is the screen.
        EXPECT_TRUE(info.rcWork == *c.monitor) << c.name;
        EXPECT_EQ(info.dwFlags, c.monitor == &primary ? MONITORINFOF_PRIMARY : 0u) << c.name;
    }
    MONITORINFO info{};
    info.cbSize = sizeof info;
    EXPECT_FALSE(GetMonitorInfoA(reinterpret_cast<HMONITOR>(uintptr_t(7)), &info)) << "no such monitor";
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Always these two screens, also when the tests are only listed.
    ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" SCREENS_JSON, 1);
    pellumo::win32::InstallDriver(pellumo::win32::MakeQtDriver());
    return RUN_ALL_TESTS();
}
