// A private world for the engine's tests: session folder, registry file,
// message-box log, the session mixer and a card file of the test's own, and
// a recording view in place of the main window.
#pragma once

#include "dshow/Card.h"
#include "fm/engine/CaptureInfo.h"
#include "fm/engine/MainInfo.h"
#include "fm/engine/MainView.h"
#include "fm/window/UIInfo.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class RecordingView : public TMainView {
public:
    void DrawFrequency() override;
    void DrawVolume() override { ++VolumeDraws; }
    void DrawMute() override { ++MuteDraws; }
    void RecordingEnded() override { ++RecordingEnds; }
    // The window's own system test, as the main window answers it.
    int GetOSVersion() override { return ::GetOSVersion(); }

    // The tuned frequency at each DrawFrequency.
    std::vector<uint32_t> Frequencies;
    int VolumeDraws = 0;
    int MuteDraws = 0;
    int RecordingEnds = 0;
    // Called after each DrawFrequency is recorded (a seek test cancels here).
    std::function<void()> OnDrawFrequency;
};

class EngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
public:
    // A private session folder for the whole process, before anything opens the session.
    static void PrepareProcess();
protected:
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Installs a card file of this text (the built-in card's devices and pins unless given).
    void UseCard(const std::string& text);
    // Card with the standard devices and pins plus extra lines.
    void UseStandardCard(const std::string& extra);
    // Creates TheMainInfo and FMCaptureInfo as the main window does, up to StartFM.
    void CreateEngine();
    // FindDevices and StartFM on the created engine, RenderFM tuning at (when given)
    // as it tunes the last frequency; asserts they succeed.
    void BringUpRadio(uint32_t at = 0);
    void DestroyEngine();

    // Lines "caption<TAB>text" of the message boxes shown so far; clears the log.
    std::vector<std::string> TakeBoxTexts();

    static std::string Root;  // the suite's private folder
    std::string FolderOf(const std::string& name) const;

    vcl::TComponent* Owner = nullptr;
    RecordingView View;
};

// The standard devices, pins and crossbar of the card, for card files.
using pellumo::testing::StandardCardLines;

// The child of the kill test: the radio records into folder until the process is killed.
int RecordUntilKilled(const char* folder);
