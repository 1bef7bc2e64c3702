// Every test binary of the session runs in a private world: its own session
// folder, registry, card and message-box log under a temporary folder.
#pragma once

#include "Child.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>
#include <string>

namespace sessiontest {

class PrivateWorld : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
    static std::string desktop();

private:
    pellumo::testing::TestWorld* FWorld = nullptr;
};

using pellumo::testing::FileSizeLimit;

std::string readFile(const std::string& path);
std::string hexHandle(uint32_t hwnd);

}  // namespace sessiontest
