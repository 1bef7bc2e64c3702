/*
 * Counts mixer devices by trying to open the system mixer.
 */
#include "amixer/MMSystem.h"

#include "amixer/MixerDevice.h"

// The opened mixer is a temporary, destroyed straight after the test.
UINT mixerGetNumDevs() { return pellumo::amixer::openSystemMixer() ? 1 : 0; }
