// Waiting for a state in tests: the GUI thread's messages are handled until
// the condition holds or a generous bound has passed, so a slow machine
// takes longer instead of failing.
#pragma once

#include "vcl/Forms.h"

#include <chrono>
#include <functional>
#include <thread>

namespace pellumo::testing {

inline bool PumpUntil(const std::function<bool()>& Done, int Seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        vcl::Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace pellumo::testing
