// A library tried in a process of its own before a program loads it: what
// runs in that process. It runs in the trial helper beside the program
// (pellumo-library-trial), or in a fork of the program where the helper is
// missing.
#pragma once

namespace pellumo::win32 {

// The helper's file name, in the program's folder.
inline constexpr char LibraryTrialProgram[] = "pellumo-library-trial";

// A trial ends by itself after this long, well after its program has given
// up on it (a second): one whose program was killed meanwhile does not go on
// looping in the library's code for ever.
inline constexpr unsigned LibraryTrialOwnBoundSeconds = 3;

// Loads the library at path (a path, not a name to search for), calls the
// export entry (when not null) with no arguments, unloads the library and
// ends the process: status 0 when all of it went well. Only the system
// loader, the library's own code and _exit run here.
[[noreturn]] void TryLibrary(const char* path, const char* entry);

}  // namespace pellumo::win32
