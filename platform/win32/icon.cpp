// Icons live in the handle table like the GDI objects, but are freed with
// DestroyIcon, as USER objects are.
#include "win32/icon.h"

#include "win32/Handles.h"

namespace pellumo::win32 {
namespace {

struct IconObject : HandleObject {
    // Shared and const: every caller of IconSurface gets the same pixels, which cannot be changed
    // through this pointer.
    std::shared_ptr<const Surface> pixels;
};

}  // namespace

HICON CreateIconFromSurface(const Surface& pixels) {
    // An icon with zero or negative width or height is refused with ERROR_INVALID_PARAMETER.
    if (pixels.width <= 0 || pixels.height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<IconObject>();
    // A copy, so later changes to the caller's surface do not reach the icon.
    object->pixels = std::make_shared<const Surface>(pixels);
    return MakeHandle<HICON>(allocHandle(object));
}

std::shared_ptr<const Surface> IconSurface(HICON icon) {
    auto object = lookupHandle<IconObject>(HandleValue(icon));
    return object ? object->pixels : nullptr;
}

}  // namespace pellumo::win32

using namespace pellumo::win32;

HICON CopyIcon(HICON icon) {
    auto pixels = IconSurface(icon);
    if (!pixels) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The copy gets its own handle and its own copy of the pixels, so destroying one icon leaves
    // the other intact.
    return CreateIconFromSurface(*pixels);
}

BOOL DestroyIcon(HICON icon) {
    // A handle that IconSurface does not resolve is refused with ERROR_INVALID_HANDLE before
    // anything is released.
    if (!IconSurface(icon)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    releaseHandle(HandleValue(icon));
    return TRUE;
}
