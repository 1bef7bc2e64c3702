// The end of the desktop session as a program meets it: SIGTERM, caught by
// the handler that the display driver installs at a program's start. The
// driver is made here for its handler alone: the driver a test installed
// stays the one the window core uses.
#pragma once

#include "win32/driver/Driver.h"

#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace pellumo::testing {

inline void RaiseSessionEndSignal() {
    static const std::unique_ptr<pellumo::win32::DisplayDriver> display = pellumo::win32::MakeQtDriver();
    ASSERT_EQ(std::raise(SIGTERM), 0);
}

}  // namespace pellumo::testing
