// What every whole-program test of Keymentor stands on: a folder of its
// own for the message-box log, the speech log and HOME, the session mixer,
// and two named voices.
#pragma once

#include "tests/support/ProgramHarness.h"

#include <cstdlib>
#include <string>

class KeymentorSuite : public pellumo::programs::ProgramSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen->Ready());
        Folder = MakeTestFolder();
        setenv("PELLUMO_SPEECH", ("log:" + Folder + "/speech.log").c_str(), 1);
        setenv("PELLUMO_SPEECH_VOICES", "Alpha,Beta", 1);
    }

    std::string Folder;
};
