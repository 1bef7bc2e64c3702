// What many test programs share: a private world for the test process (a
// temporary folder holding the session folder, the registry file and the
// message-box log, named through the environment before anything opens
// them, and removed at the end), and the card the radio looks for.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace pellumo::testing {

class TestWorld {
public:
    // The folder is /tmp/pellumo-NAME-XXXXXX.
    explicit TestWorld(const std::string& name) {
        std::string pattern = "/tmp/pellumo-" + name + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the tests");
        FFolder = pattern;
        ::setenv("PELLUMO_DESKTOP", (FFolder + "/desktop").c_str(), 1);
        ::setenv("PELLUMO_REGISTRY", (FFolder + "/registry.reg").c_str(), 1);
        ::setenv("PELLUMO_MESSAGEBOX_LOG", MessageBoxLog().c_str(), 1);
    }
    ~TestWorld() {
        std::error_code ignored;
        std::filesystem::remove_all(FFolder, ignored);
    }
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    const std::string& Folder() const { return FFolder; }
    std::string MessageBoxLog() const { return FFolder + "/messagebox.log"; }

private:
    std::string FFolder;
};

// The devices of a Pellumo Malvora card as the radio searches them, and its band.
inline const char* const StandardCardLines = R"(device capture Pellumo Malvora Video Capture
device tuner Pellumo Malvora TVTuner
device crossbar Pellumo Malvora Crossbar
device tvaudio Pellumo Malvora TVAudio
device legacy Null Renderer
device legacy WAV Dest
band 87.5 108
)";

}  // namespace pellumo::testing
