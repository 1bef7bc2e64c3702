// The shell's notification area: Shell_NotifyIconA with the 88-byte
// NOTIFYICONDATA of the first shell version. The area is the display
// driver's (none with the null driver); the Qt driver's is chosen by
// PELLUMO_TRAY (see driver/QtTray.h).
#pragma once

#include "win32/Windows.h"

// A handle kept in 32 bits, so that the record has the layout and size the
// shell's callers were written for.
template <class H>
struct Handle32 {
    uint32_t value = 0;
    Handle32() = default;
    Handle32(H h) : value(HandleValue(h)) {}
    operator H() const { return MakeHandle<H>(value); }
};

struct NOTIFYICONDATAA {
    DWORD cbSize;
    Handle32<HWND> Wnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    Handle32<HICON> hIcon;
    char szTip[64];
};
typedef NOTIFYICONDATAA NOTIFYICONDATA;
static_assert(sizeof(NOTIFYICONDATAA) == 88, "the first shell version's record is 88 bytes");

inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;

inline constexpr UINT NIF_MESSAGE = 1;
inline constexpr UINT NIF_ICON = 2;
inline constexpr UINT NIF_TIP = 4;

// shellapi.cpp. GUI thread only: the area belongs to the display.
// NIM_ADD fails when there is no notification area, when the window is not
// a window, or when the icon (window, uID) is there already; NIM_MODIFY and
// NIM_DELETE fail when it is not there.
BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data);
