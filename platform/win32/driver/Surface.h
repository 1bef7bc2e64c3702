// The pixels behind a DC: a window's client area or a bitmap. Always 32 bits
// per pixel (0xAARRGGBB, alpha 0xFF); an 8-bit bitmap keeps its palette beside
// the expanded pixels so that it can report it back.
#pragma once

#include "win32/Windows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pellumo::win32 {

struct Surface {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    std::vector<uint32_t> pixels;
    std::vector<COLORREF> palette;

    void resize(int w, int h, uint32_t fill = 0xFF000000);
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint32_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
};

inline uint32_t ArgbOf(COLORREF c) {
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF ColorRefOf(uint32_t argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// A font as GDI describes it: a negative height is the character height in
// pixels, a positive one the cell height.
struct FontSpec {
    std::string name = "MS Sans Serif";
    int height = -11;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

// Plain pixel operations, clipped to both surfaces.
void FillSurface(Surface& target, RECT rect, COLORREF color);
void CopySurface(Surface& target, int x, int y, int w, int h, const Surface& source, int sx, int sy);

}  // namespace pellumo::win32
