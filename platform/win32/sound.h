// What PlaySoundA is playing, for tests and diagnostics.
#pragma once

#include <cstddef>

namespace pellumo::win32 {

// Sample frames of the sound that plays now; 0 when none plays.
size_t PlayingSoundFrames();

}  // namespace pellumo::win32
