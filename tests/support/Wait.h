// Waiting for a state in tests on a thread that handles no window messages
// (a worker, a test of processes or files): the condition is polled until
// it holds or a generous deadline has passed, so a slow machine takes
// longer instead of failing. The GUI thread waits with PumpUntil (Pump.h).
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace pellumo::testing {

using namespace std::chrono_literals;

// The step Yield gives the processor up between two looks without sleeping:
// for a wait that must meet another thread's next step at once (a race run
// many rounds).
inline constexpr std::chrono::milliseconds Yield{0};

inline bool WaitUntil(const std::function<bool()>& Done, std::chrono::milliseconds Deadline = 30s,
                      std::chrono::milliseconds Step = 5ms) {
    const auto end = std::chrono::steady_clock::now() + Deadline;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (Step == Yield) std::this_thread::yield();
        else std::this_thread::sleep_for(Step);  // the poll step
    }
    return true;
}

}  // namespace pellumo::testing
