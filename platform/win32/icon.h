// Icons: a picture with transparency behind an HICON. The class library's
// TIcon holds one; the notification area shows one.
#pragma once

#include "win32/Windows.h"
#include "win32/driver/Surface.h"

#include <memory>

HICON CopyIcon(HICON icon);
BOOL DestroyIcon(HICON icon);

namespace pellumo::win32 {

// A new icon holding a copy of the pixels (0xAARRGGBB, alpha kept).
HICON CreateIconFromSurface(const Surface& pixels);
// The icon's pixels, nullptr for a bad handle.
std::shared_ptr<const Surface> IconSurface(HICON icon);

}  // namespace pellumo::win32
