// The window messages the card's remote-control software sends to the
// suite's programs: fm answers WM_FMREMOTE, Keymentor WM_REMOTEKEY and
// WM_HELPMODE. They are the programs' own, not the platform's; pellumo-send
// names them too.
#pragma once

#include "win32/Windows.h"

inline constexpr UINT WM_FMREMOTE = WM_USER + 168;
inline constexpr UINT WM_REMOTEKEY = WM_USER + 1000;
inline constexpr UINT WM_HELPMODE = WM_USER + 1001;
