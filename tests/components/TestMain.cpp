// The components run against the recording driver (no display), with a
// private world, and the notification area of our own (PELLUMO_TRAY=yes;
// the offscreen desktop has none of its own).
#include "TestComponents.h"

#include "vcl/Forms.h"
#include "tests/support/TestWorld.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <stdlib.h>

using namespace pellumo::win32;

RecordingDriver* recorder = nullptr;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    pellumo::testing::TestWorld world("components-test");
    ::setenv("PELLUMO_CARD", "none", 1);
    ::setenv("PELLUMO_TRAY", "yes", 1);
    auto driver = std::make_unique<RecordingDriver>(MakeQtDesktopDriver());
    recorder = driver.get();
    InstallDriver(std::move(driver));
    vcl::Application->Initialize();
    return RUN_ALL_TESTS();
}
