// The radio's engine on the simulated card in a private world (registry
// file, message-box log, card file, record folder), shared by the dialog
// tests: one folder per test below Root.
#pragma once

#include "dshow/Card.h"
#include "fm/engine/CaptureInfo.h"
#include "fm/engine/MainInfo.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Base fixture for the dialog tests. StartRadio must run before a test uses TheMainInfo or
// FMCaptureInfo, and StopRadio must run after it, because StopRadio dereferences FMCaptureInfo
// without checking it.
class RadioWorld : public ::testing::Test {
protected:
    // Makes Root/<test name>/records and points the registry, message-box log and card at files
    // inside that folder. The card file is written and PELLUMO_CARD is set before ReloadCard, so
    // the reload reads this test's card. An ASSERT only returns from this function, so callers
    // wrap it in ASSERT_NO_FATAL_FAILURE.
    void StartRadio(const std::string& Root) {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Dir = Root + "/" + name;
        std::filesystem::create_directories(Dir + "/records");
        setenv("PELLUMO_REGISTRY", (Dir + "/registry.reg").c_str(), 1);
        setenv("PELLUMO_MESSAGEBOX_LOG", (Dir + "/boxes.log").c_str(), 1);
        std::ofstream(Dir + "/card.txt") << pellumo::testing::StandardCardLines;
        setenv("PELLUMO_CARD", (Dir + "/card.txt").c_str(), 1);
        pellumo::dshow::ReloadCard();
        Owner = new vcl::TComponent(nullptr);
        TheMainInfo = new TMainInfo(Owner);
        // FAudioPath keeps its trailing slash; the dialog tests compare against exactly this text.
        TheMainInfo->FAudioPath = Dir + "/records/";
        FMCaptureInfo = new TFMCaptureInfo(Owner);
        FMCaptureInfo->SetFileName("");
        ASSERT_TRUE(FMCaptureInfo->FindDevices());
        ASSERT_TRUE(FMCaptureInfo->StartFM());
    }

    // The graph is deactivated only if Stop left it active, and the engine objects are freed
    // before Owner.
    void StopRadio() {
        FMCaptureInfo->Stop();
        if (FMCaptureInfo->FGraph->Active()) FMCaptureInfo->FGraph->SetActive(false);
        delete FMCaptureInfo;
        FMCaptureInfo = nullptr;
        delete TheMainInfo;
        TheMainInfo = nullptr;
        delete Owner;
        Owner = nullptr;
    }

    // This test's private folder, with no trailing slash.
    std::string Dir;
    // Parent of the engine objects and of every dialog a test creates; it is freed last.
    vcl::TComponent* Owner = nullptr;
};
