// Every test of this program runs against a private desktop session and
// message-box log, with the recording driver on the main (GUI) thread.
#include "TestWindows.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

std::unique_ptr<pellumo::testing::TestWorld> world;

}  // namespace

TestDriver* recorder = nullptr;

std::string MessageBoxLog() { return world->MessageBoxLog(); }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    world = std::make_unique<pellumo::testing::TestWorld>("win32-test");
    auto driver = std::make_unique<TestDriver>(MakeQtDesktopDriver());
    recorder = driver.get();
    InstallDriver(std::move(driver));
    InitGuiThread();
    const int rc = RUN_ALL_TESTS();
    world.reset();
    return rc;
}
