// What many test programs share: temporary folders, and a private world for
// the test process (a temporary folder holding the session folder, the
// registry file and the message-box log, named through the environment
// before anything opens them, and removed at the end); and the card the
// radio looks for.
#pragma once

#include <string>

namespace pellumo::testing {

// A folder /tmp/pellumo-NAME-XXXXXX of the test's own, removed with all it
// holds at the end.
class TempFolder {
public:
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// PELLUMO_DESKTOP, PELLUMO_REGISTRY and PELLUMO_MESSAGEBOX_LOG name places in
// a temporary folder; the session folder itself is made by whoever opens the
// session first, unless MakeDesktop makes it now.
class TestWorld {
public:
    explicit TestWorld(const std::string& name);
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    const std::string& Folder() const { return FFolder.Path(); }
    std::string Desktop() const { return Folder() + "/desktop"; }
    std::string MessageBoxLog() const { return Folder() + "/messagebox.log"; }
    // Makes the session folder, private to the user as the session makes it.
    void MakeDesktop() const;

private:
    TempFolder FFolder;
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
