// BitmapToRegion: the region of a bitmap's pixels that are not its
// transparent colour.
#include "assistant/oaBitmap.h"
#include "win32/region.h"

#include <gtest/gtest.h>

#include <vector>

// RECT has no equality operator of its own, and EXPECT_EQ on vectors of RECT needs one to compare
// them element by element.
static bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

constexpr vcl::TColor Pink = 0xFF00FF;

// Rows of '.' (transparent) and '#' (opaque).
void Paint(vcl::TBitmap& bitmap, const std::vector<std::string>& rows) {
    // The width comes from the first row, so every row must be at least that long.
    bitmap.SetSize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            bitmap.Canvas()->SetPixel(x, y, rows[y][x] == '.' ? Pink : vcl::clNavy);
        }
    }
}

TEST(BitmapToRegion, RowRunsOfTheOpaquePixels) {
    vcl::TBitmap bitmap;
    // 37 pixels: mask rows span two 32-bit words.
    Paint(bitmap, {
                      ".##.#################################",
                      "#####################################",
                      ".................................###.",
                  });
    HRGN region = BitmapToRegion(&bitmap, Pink);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(pellumo::win32::RegionRects(region),
              (std::vector<RECT>{{1, 0, 3, 1}, {4, 0, 37, 1}, {0, 1, 37, 2}, {33, 2, 36, 3}}));
    EXPECT_EQ(bitmap.Canvas()->Pixels(0, 0), Pink) << "the caller's bitmap is not changed";
    EXPECT_EQ(bitmap.Width(), 37);
    DeleteObject(region);
}

TEST(BitmapToRegion, WholeAreaAndEmptyBitmaps) {
    vcl::TBitmap bitmap;
    Paint(bitmap, {"###", "###"});
    HRGN whole = BitmapToRegion(&bitmap, Pink);
    // Runs are not merged across rows, so a fully opaque 3x2 bitmap still gives one rect per row.
    EXPECT_EQ(pellumo::win32::RegionRects(whole), (std::vector<RECT>{{0, 0, 3, 1}, {0, 1, 3, 2}}));
    DeleteObject(whole);

    vcl::TBitmap empty;
    // A bitmap that was never sized still gives a region, but an empty one.
    HRGN none = BitmapToRegion(&empty, Pink);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(pellumo::win32::RegionRects(none).empty());
    DeleteObject(none);
}

}  // namespace
