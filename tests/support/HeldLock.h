// A program stopped in the middle of what it does under a file lock: the
// lock is held through another open file while a call runs on a thread of
// its own, and let go once the call has ended or a generous deadline passed.
#pragma once

#include "Wait.h"
#include "session/Session.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace pellumo::testing {

struct CallUnderHeldLock {
    bool Opened = false;                 // the lock file could be opened and locked here
    bool Ended = false;                  // the call ended while the lock was still held
    bool Result = false;                 // what the call answered
    std::chrono::milliseconds Waited{};  // how long the call took (steady clock)
};

// What a call that waited out the bounded wait for a lock took at least;
// the margin is the clocks' (load only makes the call take longer). A call
// that failed sooner did not wait for the lock.
inline constexpr auto kWaitedForTheLock = session::kLockWait - std::chrono::milliseconds(50);

template <typename Call>
CallUnderHeldLock CallWhileLockHeld(const std::string& lockPath, Call call) {
    CallUnderHeldLock seen;
    const int held = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (held < 0) return seen;
    if (::flock(held, LOCK_EX) != 0) {
        ::close(held);
        return seen;
    }
    seen.Opened = true;
    auto running = std::async(std::launch::async, [&call] {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        const bool result = call();
        return std::pair{result, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)};
    });
    seen.Ended = WaitUntil([&] { return running.wait_for(0s) == std::future_status::ready; }, 60s);
    ::close(held);  // a call still waiting ends now
    std::tie(seen.Result, seen.Waited) = running.get();
    return seen;
}

}  // namespace pellumo::testing
