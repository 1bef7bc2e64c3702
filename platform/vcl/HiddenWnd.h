// AllocateHWnd: a hidden window whose messages go to a method of an object
// that is no control (the notification icon's callbacks, for one).
#pragma once

#include "vcl/Controls.h"

#include <functional>

namespace vcl {

using TWndMethod = std::function<void(TMessage& Message)>;

// The window never appears on the display; it belongs to the calling thread.
// The method answers every message, as a window procedure does (it calls
// DefWindowProcA itself for those it leaves alone).
HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(HWND Wnd);

}  // namespace vcl
