// The FM window's outline: ten rectangles that round its corners, and the
// stored form the window reads them from (a 32-bit length, then a Win32
// RGNDATA block of rectangles).
#pragma once

#include <QByteArray>

namespace fmskin {

inline constexpr int ShapeRectCount = 10;

// Left, top, right, bottom (right and bottom exclusive), rows top to bottom.
inline constexpr int ShapeRects[ShapeRectCount][4] = {
    {6, 0, 395, 1},   {4, 1, 397, 2},    {3, 2, 398, 3},     {2, 3, 399, 4},     {1, 4, 399, 6},
    {0, 6, 399, 115}, {1, 115, 399, 117}, {2, 117, 398, 118}, {3, 118, 397, 119}, {5, 119, 395, 120},
};

bool insideShape(int x, int y);

// The "Mask.Data" content: N, then N bytes of RGNDATA with the bounds of
// the rectangles.
QByteArray shapeMaskData();

}  // namespace fmskin
