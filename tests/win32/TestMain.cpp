// Every test of this program runs against a private desktop session and
// message-box log, with the recording driver on the main (GUI) thread.
#include "TestWindows.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>

namespace {

std::string privateFolder;

}  // namespace

RecordingDriver* recorder = nullptr;

std::string MessageBoxLog() { return privateFolder + "/messagebox.log"; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    char pattern[] = "/tmp/pellumo-win32-test-XXXXXX";
    privateFolder = ::mkdtemp(pattern);
    ::setenv("PELLUMO_DESKTOP", (privateFolder + "/desktop").c_str(), 1);
    ::setenv("PELLUMO_REGISTRY", (privateFolder + "/registry.reg").c_str(), 1);
    ::setenv("PELLUMO_MESSAGEBOX_LOG", MessageBoxLog().c_str(), 1);
    auto driver = std::make_unique<RecordingDriver>();
    recorder = driver.get();
    InstallDriver(std::move(driver));
    InitGuiThread();
    const int rc = RUN_ALL_TESTS();
    std::system(("rm -rf '" + privateFolder + "'").c_str());
    return rc;
}
