// What many test programs share: temporary folders, and a private world for
// the test process (a temporary folder holding the session folder, the
// registry file, the message-box log, a home and a runtime folder, named
// through the environment before anything opens them, and removed at the
// end); and the card the radio looks for.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pellumo::testing {

// A folder /tmp/pellumo-NAME-XXXXXX of the test's own, removed with all it
// holds at the end by the process that made it (a forked child that ends
// leaves it to its parent).
class TempFolder {
public:
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
    int FOwner = 0;
};

// PELLUMO_DESKTOP, PELLUMO_REGISTRY, PELLUMO_MESSAGEBOX_LOG, HOME,
// XDG_CONFIG_HOME and XDG_RUNTIME_DIR name places in a temporary folder while
// the world lives; what they named before comes back when it ends. Home,
// configuration and runtime folders are made now (the runtime folder
// private to the user, as Qt wants it); the session folder is made by
// whoever opens the session first, unless MakeDesktop makes it now.
//
// Every test process already runs in one from its start (ProcessWorld.cpp,
// linked by pellumo_add_test), whatever its caller's environment says; a
// test makes another where it wants a fresh one.
class TestWorld {
public:
    explicit TestWorld(const std::string& name);
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    const std::string& Folder() const { return FFolder.Path(); }
    std::string Desktop() const { return Folder() + "/desktop"; }
    std::string MessageBoxLog() const { return Folder() + "/messagebox.log"; }
    // Makes the session folder, private to the user as the session makes it.
    void MakeDesktop() const;

private:
    void Set(const char* name, const std::string& value);

    TempFolder FFolder;
    std::vector<std::pair<std::string, std::optional<std::string>>> FBefore;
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
