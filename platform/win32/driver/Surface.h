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

// Rendering that needs the toolkit's font engine (driver/QtRaster.cpp).
namespace raster {
SIZE textExtent(const FontSpec& font, const std::string& text);
// Draws text with its cell's top-left corner at (x, y); opaque fills the cell
// with background first.
void textOut(Surface& target, int x, int y, const std::string& text, const FontSpec& font, COLORREF color,
             bool opaque, COLORREF background, const RECT* clip);
// Text in rect as DrawText lays it out (the DT_ flags); with DT_CALCRECT
// or without a target it only measures. Returns the height of the text.
int drawText(Surface* target, const std::string& text, const FontSpec& font, RECT& rect, UINT format,
             COLORREF color, bool opaque, COLORREF background, const RECT* clip);
// Reads a picture file (any format the toolkit knows) into target.
bool loadImage(const std::string& path, Surface& target);
}  // namespace raster

// Plain pixel operations, clipped to both surfaces.
void FillSurface(Surface& target, RECT rect, COLORREF color);
void CopySurface(Surface& target, int x, int y, int w, int h, const Surface& source, int sx, int sy);

}  // namespace pellumo::win32
