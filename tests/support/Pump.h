// Waiting for a state on the GUI thread: the class library's messages are
// handled (and with them the display's events, which the queue takes in
// before it answers) until the condition holds or a generous deadline has
// passed, so a slow machine takes longer instead of failing.
#pragma once

#include "tests/support/Wait.h"
#include "vcl/Forms.h"

namespace pellumo::testing {

// Handles what is queued now, a few rounds, so that what handling it posts
// (a native control's signal, a repaint) is handled too. A WM_QUIT ends the
// application's run as in the program's loop.
inline void Pump() {
    for (int i = 0; i < 5; ++i) vcl::Application->ProcessMessages();
}

inline bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Deadline = 30s) {
    return WaitUntil([&] {
        if (Done()) return true;
        vcl::Application->ProcessMessages();
        return Done();
    }, Deadline, 1ms);
}

}  // namespace pellumo::testing
