// Opening the display. Where none can be opened, Qt would abort the program
// with its own words about platform plugins; a user is told instead, in one
// line naming the display, and the program ends with its own status.
#pragma once

#include <functional>

namespace pellumo::win32 {

// The exit status of a program that could not open a display.
inline constexpr int kNoDisplayExitCode = 1;

// Runs make, which creates the Qt application; where that cannot open the
// display, the program ends with the line and kNoDisplayExitCode, or, where
// make asked for a headless platform after the display, says the same line
// instead of Qt's and goes on headless. What Qt
// says meanwhile is said after it, but for a missing runtime folder (a root
// shell has none), which Qt replaces with one of its own that serves.
void OpenDisplayOrExit(const std::function<void()>& make);

// The one line that says no display could be opened, naming the display.
void SayNoDisplay();

}  // namespace pellumo::win32
