// While it lives, no file of this process may grow beyond limit bytes, as
// on a disk that is full from there: a write past it is cut short and the
// next one fails with EFBIG (the signal that would end the process is
// ignored). Real writes fail, without the privileges a full mount needs.
#pragma once

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

namespace pellumo::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(off_t limit) {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &FOld), 0);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = FOld;
        lower.rlim_cur = static_cast<rlim_t>(limit);
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lower), 0);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

}  // namespace pellumo::testing
