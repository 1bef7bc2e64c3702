// The tests' view of other processes through /proc, while processes come
// and go beside it as on a busy machine.
#include "tests/support/Processes.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace pellumo::testing;

namespace {

// A child that waits for a signal.
pid_t SleepingChild() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::pause();
        ::_exit(0);
    }
    return pid;
}

}  // namespace

TEST(Processes, AChildIsSeenRunningThenAsAZombieThenGone) {
    const pid_t child = SleepingChild();
    ASSERT_GT(child, 0);
    auto stat = StatOf(child);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->Parent, ::getpid());
    EXPECT_TRUE(Running(child));
    EXPECT_TRUE(StatusField(child, "VmRSS:"));
    bool listed = false;
    for (const auto& process : Processes()) listed = listed || (process.Pid == child && process.Parent == ::getpid());
    EXPECT_TRUE(listed);

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_TRUE(WaitUntil([&] { return StatOf(child) && StatOf(child)->State == 'Z'; }));
    EXPECT_FALSE(Running(child));

    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(StatOf(child));
    EXPECT_FALSE(Running(child));
    EXPECT_FALSE(StatusField(child, "VmRSS:"));
    EXPECT_FALSE(ReadProcFile(child, "status"));
}

// A process reaped between the open of its file and the read (the read then
// fails with ESRCH), or before the open, reads as gone, never as a failure
// of the one who looks: each round a child ends and is reaped on another
// thread while its files are read over and over.
TEST(Processes, AProcessReapedWhileItsFilesAreReadIsGoneNotAnError) {
    for (int round = 0; round < 300; ++round) {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        ASSERT_GT(child, 0);
        std::thread reaper([child] { ::waitpid(child, nullptr, 0); });
        bool gone = false;
        while (!gone) {
            gone = !StatOf(child);
            StatusField(child, "VmRSS:");
            Running(child);
        }
        reaper.join();
        EXPECT_FALSE(Running(child));
    }
    // And while /proc is listed, with processes coming and going meanwhile.
    std::atomic<bool> done{false};
    std::thread spawner([&] {
        while (!done) {
            const pid_t pid = ::fork();
            if (pid == 0) ::_exit(0);
            if (pid > 0) ::waitpid(pid, nullptr, 0);
        }
    });
    for (int round = 0; round < 20; ++round) EXPECT_FALSE(Processes().empty());
    done = true;
    spawner.join();
}
