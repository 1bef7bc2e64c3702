// Handling the display's and the GUI thread's events in the native-control
// tests, and waiting for a state with a generous deadline.
#pragma once

#include "vcl/Forms.h"

#include <QApplication>

#include <chrono>
#include <functional>

namespace {

void Pump() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        vcl::Application->ProcessMessages();
    }
}

// Pumps until done() holds or a generous deadline passes.
bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Pump();
    }
    return true;
}

}  // namespace
