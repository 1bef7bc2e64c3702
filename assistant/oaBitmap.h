// Regions from pictures: the union of the row runs of opaque pixels.
#pragma once

#include "vcl/Graphics.h"
#include "win32/Windows.h"

#include <cstdint>
#include <vector>

// Collects the row rectangles of one picture and makes the region from them
// with one RGNDATA block. The rectangle buffer grows by 1000 at a time and is
// reused from one picture to the next.
class TRegionBuilder {
public:
    TRegionBuilder();
    // Pixels of the row for which Opaque(x) holds form the runs.
    template <class Opaque>
    void AddRow(int Y, int Width, Opaque&& IsOpaque) {
        int S = 0;
        int P = -1;
        for (int X = 0; X < Width; ++X) {
            if (!IsOpaque(X)) {
                if (P >= S) AddRect(S, Y, P + 1, Y + 1);
                S = P + 2;
            }
            P = X;
        }
        if (P >= S) AddRect(S, Y, P + 1, Y + 1);
    }
    // Makes the region (header bound 0, 0, Width - 1, Height - 1) and starts over.
    HRGN Make(int Width, int Height);
    // Rectangles collected since the last Make.
    size_t Count() const { return FCount; }

private:
    void AddRect(int Left, int Top, int Right, int Bottom);
    std::vector<RECT> FRects;
    size_t FCount = 0;
};

// BitmapToRegion's core, over the rows of a one-bit mask (most significant
// bit first, rows padded to 32 bits) in which set bits are transparent.
HRGN MaskToRegion(const uint8_t* Mask, int Width, int Height);

// The region of Bitmap's pixels that are not TransparentColor; the caller
// owns it. Bitmap is left as it is.
HRGN BitmapToRegion(vcl::TBitmap* Bitmap, vcl::TColor TransparentColor);
