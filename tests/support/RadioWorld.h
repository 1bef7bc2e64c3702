// The radio's engine on the simulated card in a private world (registry
// file, message-box log, card file, record folder), for tests of the
// radio's dialogs: one folder per test below Root.
#pragma once

#include "fm/engine/CaptureInfo.h"
#include "fm/engine/MainInfo.h"
#include "tests/support/RadioEngine.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class RadioWorld : public ::testing::Test {
protected:
    void StartRadio(const std::string& Root) {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Dir = Root + "/" + name;
        std::filesystem::create_directories(Dir + "/records");
        setenv("PELLUMO_REGISTRY", (Dir + "/registry.reg").c_str(), 1);
        setenv("PELLUMO_MESSAGEBOX_LOG", (Dir + "/boxes.log").c_str(), 1);
        pellumo::testing::UseCardFile(Dir + "/card.txt", pellumo::testing::StandardCardLines);
        Owner = new vcl::TComponent(nullptr);
        pellumo::testing::CreateRadioEngine(Owner);
        TheMainInfo->FAudioPath = Dir + "/records/";
        ASSERT_TRUE(FMCaptureInfo->FindDevices());
        ASSERT_TRUE(FMCaptureInfo->StartFM());
    }

    void StopRadio() {
        pellumo::testing::DestroyRadioEngine();
        delete Owner;
        Owner = nullptr;
    }

    std::string Dir;
    vcl::TComponent* Owner = nullptr;
};
