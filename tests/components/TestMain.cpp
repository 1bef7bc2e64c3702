// The components run against the recording driver (no display), with a
// private world, and the notification area of our own (PELLUMO_TRAY=yes;
// the offscreen desktop has none of its own).
#include "TestComponents.h"

#include "vcl/Forms.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <stdlib.h>

using namespace pellumo::win32;

RecordingDriver* recorder = nullptr;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    char pattern[] = "/tmp/pellumo-components-test-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    ::setenv("PELLUMO_DESKTOP", (folder + "/desktop").c_str(), 1);
    ::setenv("PELLUMO_REGISTRY", (folder + "/registry.reg").c_str(), 1);
    ::setenv("PELLUMO_MESSAGEBOX_LOG", (folder + "/messagebox.log").c_str(), 1);
    ::setenv("PELLUMO_CARD", "none", 1);
    ::setenv("PELLUMO_TRAY", "yes", 1);
    auto driver = std::make_unique<RecordingDriver>();
    recorder = driver.get();
    InstallDriver(std::move(driver));
    vcl::Application->Initialize();
    const int rc = RUN_ALL_TESTS();
    std::system(("rm -rf '" + folder + "'").c_str());
    return rc;
}
