// A program stopped in the middle of what it does under a file lock: the
// lock is held through another open file while a call runs on a thread of
// its own, and let go once the call has ended or a generous deadline passed.
#pragma once

#include "Wait.h"

#include <fcntl.h>
#include <future>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace pellumo::testing {

struct CallUnderHeldLock {
    bool Opened = false;    // the lock file could be opened and locked here
    bool Ended = false;     // the call ended while the lock was still held
    bool Result = false;    // what the call answered
};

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
    auto running = std::async(std::launch::async, call);
    seen.Ended = WaitUntil([&] { return running.wait_for(0s) == std::future_status::ready; }, 60s);
    ::close(held);  // a call still waiting ends now
    seen.Result = running.get();
    return seen;
}

}  // namespace pellumo::testing
