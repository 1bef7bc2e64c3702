// Waiting for a state in tests on a thread that handles no window messages
// (a worker, a test of processes or files): the condition is polled until
// it holds or a generous deadline has passed, so a slow machine takes
// longer instead of failing. The GUI thread waits with PumpUntil (Pump.h).
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace pellumo::testing {

inline bool WaitUntil(const std::function<bool()>& Done,
                      std::chrono::milliseconds Deadline = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + Deadline;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the poll step
    }
    return true;
}

}  // namespace pellumo::testing
