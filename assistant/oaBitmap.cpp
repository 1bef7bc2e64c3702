/*
 * Builds a window region from a bitmap's pixels that are not the transparent colour.
 * BitmapToRegion copies the bitmap, and MaskOf marks its transparent pixels in a one-bit mask.
 * MaskToRegion hands each mask row to a TRegionBuilder as runs of opaque pixels. Make then packs
 * the collected rectangles into one RGNDATA block for ExtCreateRegion.
 */
#include "oaBitmap.h"

#include <cstring>

namespace {

// The one-bit mask of a bitmap, as the class library's Mask makes it: a set
// bit for every pixel of TransparentColor, rows padded to 32 bits.
std::vector<uint8_t> MaskOf(vcl::TBitmap& Bitmap, vcl::TColor TransparentColor) {
    const int Width = Bitmap.Width(), Height = Bitmap.Height();
    // Rows are padded to whole 32-bit words: a Width of 33 gives (33 + 31) / 32 * 4 = 8 bytes per
    // row.
    const size_t RowBytes = (static_cast<size_t>(Width) + 31) / 32 * 4;
    std::vector<uint8_t> Mask(RowBytes * static_cast<size_t>(Height), 0);
    const auto Transparent = static_cast<vcl::TColor>(vcl::ColorToRGB(TransparentColor));
    vcl::TCanvas* Canvas = Bitmap.Canvas();
    for (int Y = 0; Y < Height; ++Y) {
        uint8_t* Row = Mask.data() + static_cast<size_t>(Y) * RowBytes;
        for (int X = 0; X < Width; ++X) {
            // The most significant bit is the leftmost pixel: X = 10 sets 0x80 >> 2 = 0x20 in byte
            // 1 of the row.
            if (Canvas->Pixels(X, Y) == Transparent) Row[X / 8] |= static_cast<uint8_t>(0x80 >> (X % 8));
        }
    }
    return Mask;
}

}  // namespace

TRegionBuilder::TRegionBuilder() : FRects(1000) {}

void TRegionBuilder::AddRect(int Left, int Top, int Right, int Bottom) {
    // The buffer grows by 1000 entries only when full; FCount, not the vector size, is the number
    // of rectangles held.
    if (FCount == FRects.size()) FRects.resize(FRects.size() + 1000);
    FRects[FCount++] = RECT{Left, Top, Right, Bottom};
}

HRGN TRegionBuilder::Make(int Width, int Height) {
    std::vector<char> Block(sizeof(RGNDATAHEADER) + FCount * sizeof(RECT));
    RGNDATAHEADER Header{};
    Header.dwSize = sizeof(RGNDATAHEADER);
    Header.iType = RDH_RECTANGLES;
    Header.nCount = static_cast<DWORD>(FCount);
    Header.nRgnSize = sizeof(RECT);
    Header.rcBound = RECT{0, 0, Width - 1, Height - 1};
    std::memcpy(Block.data(), &Header, sizeof(Header));
    if (FCount > 0) std::memcpy(Block.data() + sizeof(Header), FRects.data(), FCount * sizeof(RECT));
    // Resetting the count lets the builder start the next picture while keeping its grown buffer.
    FCount = 0;
    return ExtCreateRegion(nullptr, static_cast<DWORD>(Block.size()), reinterpret_cast<const RGNDATA*>(Block.data()));
}

HRGN MaskToRegion(const uint8_t* Mask, int Width, int Height) {
    TRegionBuilder Builder;
    const size_t RowBytes = (static_cast<size_t>(Width) + 31) / 32 * 4;
    for (int Y = 0; Y < Height; ++Y) {
        const uint8_t* Row = Mask + Y * RowBytes;
        // A pixel counts as opaque when its mask bit is clear, since set bits mark the transparent
        // colour.
        Builder.AddRow(Y, Width, [Row](int X) { return (Row[X / 8] & (0x80 >> (X % 8))) == 0; });
    }
    return Builder.Make(Width, Height);
}

HRGN BitmapToRegion(vcl::TBitmap* Bitmap, vcl::TColor TransparentColor) {
    // A copy becomes the mask, so that the caller's bitmap stays as it is.
    vcl::TBitmap Copy;
    Copy.Assign(Bitmap);
    const std::vector<uint8_t> Mask = MaskOf(Copy, TransparentColor);
    return MaskToRegion(Mask.data(), Copy.Width(), Copy.Height());
}
