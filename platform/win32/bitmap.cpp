// Bitmaps: 32-bit surfaces; 8- and 24-bit ones keep their depth (and an
// 8-bit one its palette) for what reads them back.
#include "win32/gdi.h"

#include <cstring>

namespace pellumo::win32 {

std::shared_ptr<Surface> BitmapSurface(HBITMAP bitmap) {
    auto object = lookupHandle<BitmapObject>(HandleValue(bitmap));
    return object ? object->surface : nullptr;
}

HBITMAP CreateBitmapOnSurface(std::shared_ptr<Surface> surface) {
    auto object = std::make_shared<BitmapObject>();
    object->surface = std::move(surface);
    return MakeHandle<HBITMAP>(allocHandle(object));
}

}  // namespace pellumo::win32

using namespace pellumo::win32;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    const bool depthKnown = bitsPerPixel == 1 || bitsPerPixel == 8 || bitsPerPixel == 24 || bitsPerPixel == 32;
    if (width < 0 || height < 0 || planes != 1 || !depthKnown || static_cast<long long>(width) * height > (1LL << 28)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto surface = std::make_shared<Surface>();
    surface->resize(width, height);
    surface->bitsPerPixel = static_cast<int>(bitsPerPixel);
    if (bits && bitsPerPixel == 32) {
        // 32-bit rows are already word aligned: copy and make them opaque.
        std::memcpy(surface->pixels.data(), bits, surface->pixels.size() * 4);
        for (uint32_t& p : surface->pixels) p |= 0xFF000000u;
    }
    return CreateBitmapOnSurface(surface);
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) { return CreateBitmap(width, height, 1, 32, nullptr); }
