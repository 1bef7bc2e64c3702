// A private world for each test: its own folder, card file, session,
// registry and message-box log.
#pragma once

#include "FmGraph.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace dspack;

class DshowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Path(const std::string& name) const { return FDir + "/" + name; }
    void Card(const std::string& text) { fmtest::UseCard(FDir, text); }
    std::unique_ptr<pellumo::testing::TestWorld> FWorld;
    std::string FDir;
};

// Runs a command and gives its standard output.
std::string Capture(const std::string& command);
std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
// A PCM WAV file of a 440 Hz tone.
std::vector<uint8_t> MakeWav(unsigned rate, unsigned channels, unsigned bits, unsigned frames);
