// A second start of fm or Keymentor broadcasts the program's registered
// restore message and ends; the running copy's main window hands the message
// here, and the program comes back from the taskbar to the foreground.
#pragma once

#include "win32/Windows.h"

// The window procedure each program puts on its main window: restoreMsg
// restores the minimised application, brings its main form to the foreground
// and is answered 0; every other message goes on to oldProc unchanged.
LRESULT RestoreMessageWndProc(UINT restoreMsg, WNDPROC oldProc, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

// Brings Wnd to the foreground, joining the input of the foreground window's
// thread meanwhile; true when SetForegroundWindow succeeded.
bool ForceForegroundWindow(HWND Wnd);
