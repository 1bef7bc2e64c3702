/*
 * Tests points against the ten ShapeRects and stores them as the window shape: a little-endian
 * 32-bit byte count, then an RGNDATA header and the rectangles. insideShape and shapeMaskData read
 * the same table.
 */
#include "SkinShape.h"

#include <algorithm>
#include <cstdint>

namespace fmskin {

namespace {

void putInt32(QByteArray& out, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((u >> shift) & 0xFF));
}

}  // namespace

// Right and bottom are exclusive: with {6, 0, 395, 1}, point (394, 0) is inside and (395, 0) is
// not.
bool insideShape(int x, int y)
{
    for (const auto& r : ShapeRects)
        if (x >= r[0] && x < r[2] && y >= r[1] && y < r[3])
            return true;
    return false;
}

QByteArray shapeMaskData()
{
    // Five 4-byte fields (N excluded) plus the 16-byte bounding rectangle.
    const int32_t headerSize = 32;
    const int32_t rectBytes = 16 * ShapeRectCount;

    int32_t left = ShapeRects[0][0], top = ShapeRects[0][1];
    int32_t right = ShapeRects[0][2], bottom = ShapeRects[0][3];
    for (const auto& r : ShapeRects) {
        left = std::min(left, r[0]);
        top = std::min(top, r[1]);
        right = std::max(right, r[2]);
        bottom = std::max(bottom, r[3]);
    }

    QByteArray out;
    // With ten rectangles N is 32 + 160 = 192, so 196 bytes in all.
    putInt32(out, headerSize + rectBytes);  // N
    putInt32(out, headerSize);              // dwSize
    putInt32(out, 1);                       // iType: RDH_RECTANGLES
    putInt32(out, ShapeRectCount);          // nCount
    putInt32(out, rectBytes);               // nRgnSize
    for (int32_t v : {left, top, right, bottom})
        putInt32(out, v);                   // rcBound
    for (const auto& r : ShapeRects)
        for (int v : r)
            putInt32(out, v);
    return out;
}

}  // namespace fmskin
