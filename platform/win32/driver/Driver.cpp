#include "win32/driver/Driver.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace pellumo::win32 {
namespace {

std::mutex driverLock;
std::unique_ptr<DisplayDriver> installed;
DisplayDriver* current = nullptr;
bool explicitlyInstalled = false;

}  // namespace

DisplayDriver& Driver() {
    DisplayDriver* d = __atomic_load_n(&current, __ATOMIC_ACQUIRE);
    if (d) return *d;
    std::lock_guard<std::mutex> guard(driverLock);
    if (!installed) {
        installed = MakeNullDriver();
        __atomic_store_n(&current, installed.get(), __ATOMIC_RELEASE);
    }
    return *installed;
}

void InstallDriver(std::unique_ptr<DisplayDriver> driver) {
    std::lock_guard<std::mutex> guard(driverLock);
    // The previous driver may still be referenced by a waiting thread; it is
    // kept for the life of the process.
    static std::vector<std::unique_ptr<DisplayDriver>> retired;
    if (installed) retired.push_back(std::move(installed));
    installed = std::move(driver);
    explicitlyInstalled = true;
    __atomic_store_n(&current, installed.get(), __ATOMIC_RELEASE);
}

bool HasDisplayDriver() {
    std::lock_guard<std::mutex> guard(driverLock);
    return explicitlyInstalled;
}

void Surface::resize(int w, int h, uint32_t fill) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == width && h == height) return;
    std::vector<uint32_t> next(static_cast<size_t>(w) * h, fill);
    for (int y = 0; y < std::min(h, height); ++y)
        std::copy_n(pixels.begin() + static_cast<size_t>(y) * width, std::min(w, width), next.begin() + static_cast<size_t>(y) * w);
    pixels.swap(next);
    width = w;
    height = h;
}

void FillSurface(Surface& target, RECT r, COLORREF color) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, target.width);
    r.bottom = std::min<LONG>(r.bottom, target.height);
    // A rectangle wholly outside the surface is empty after clipping.
    if (r.left >= r.right || r.top >= r.bottom) return;
    const uint32_t argb = ArgbOf(color);
    for (int y = r.top; y < r.bottom; ++y) std::fill(target.row(y) + r.left, target.row(y) + r.right, argb);
}

void CopySurface(Surface& target, int x, int y, int w, int h, const Surface& source, int sx, int sy) {
    // Clip against the source, then the target, moving both origins together.
    if (sx < 0) { x -= sx; w += sx; sx = 0; }
    if (sy < 0) { y -= sy; h += sy; sy = 0; }
    if (x < 0) { sx -= x; w += x; x = 0; }
    if (y < 0) { sy -= y; h += y; y = 0; }
    w = std::min({w, source.width - sx, target.width - x});
    h = std::min({h, source.height - sy, target.height - y});
    if (w <= 0 || h <= 0) return;
    // Rows bottom-up when copying downwards within one surface; memmove
    // handles the overlap within a row.
    const bool upwards = &target == &source && y > sy;
    for (int i = 0; i < h; ++i) {
        const int row = upwards ? h - 1 - i : i;
        const uint32_t* from = source.pixels.data() + static_cast<size_t>(sy + row) * source.width + sx;
        std::memmove(target.row(y + row) + x, from, static_cast<size_t>(w) * 4);
    }
}

}  // namespace pellumo::win32
