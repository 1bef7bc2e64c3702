// The Windows multimedia mixer functions the suite calls directly.
#pragma once

#include "win32/Windows.h"

// The number of mixer devices: 1 when the mixer layer finds one (an ALSA
// card with a master control, or the session mixer), 0 with PELLUMO_MIXER=none
// or when none can be opened.
UINT mixerGetNumDevs();
