// Every test binary of the session runs in a private world: its own session
// folder, registry, card and message-box log under a temporary folder.
#pragma once

#include "Child.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

namespace sessiontest {

class PrivateWorld : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
    static std::string desktop();

private:
    pellumo::testing::TestWorld* FWorld = nullptr;
};

// While it lives, no file of this process may grow beyond limit bytes, as
// on a disk that is full from there: a write past it is cut short and the
// next one fails with EFBIG (the signal that would end the process is
// ignored). Real writes fail, without privileges a full mount would need.
class FileSizeLimit {
public:
    explicit FileSizeLimit(off_t limit);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

std::string readFile(const std::string& path);
std::string hexHandle(uint32_t hwnd);

}  // namespace sessiontest
