// Shaped regions, their outlines and a window's region, on small cases worked
// out by hand. The rule: a pixel belongs to a shape when its centre
// (x + 0.5, y + 0.5) lies inside; a centre on the left or top edge counts,
// one on the right or bottom edge does not.
#include "TestWindows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<RECT> Rects(HRGN rgn) {
    std::vector<RECT> out;
    const DWORD size = GetRegionData(rgn, 0, nullptr);
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    GetRegionData(rgn, size, data);
    const auto* r = reinterpret_cast<const RECT*>(buffer.data() + sizeof(RGNDATAHEADER));
    out.assign(r, r + data->rdh.nCount);
    return out;
}

std::string Text(const std::vector<RECT>& rects) {
    std::string s;
    for (const RECT& r : rects)
        s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom) + ")";
    return s;
}

// Takes the region (deletes it) and returns its rectangles as text.
std::string Taken(HRGN rgn) {
    const std::string s = Text(Rects(rgn));
    DeleteObject(rgn);
    return s;
}

TEST(Shapes, RoundedShapesTakeThePixelsWhoseCentresLieInside) {
    // Ellipse in (0,0,4,4): radius 2 about (2,2). Row 0, centre height 0.5:
    // 1.5 from the middle, half-width 2 * sqrt(1 - 0.75^2) = 1.32, so the
    // span is 0.68..3.32 and holds the centres 1.5 and 2.5 (pixels 1, 2).
    // Row 1 (0.5 from the middle): half-width 1.94, span 0.06..3.94, all
    // four. Rows 2 and 3 mirror rows 1 and 0.
    EXPECT_EQ(Taken(CreateEllipticRgn(0, 0, 4, 4)), "(1,0,3,1)(0,1,4,3)(1,3,3,4)");
    // Corners of 4 x 4 in a 10 x 6 rectangle: the corner rows as the
    // ellipse's rows 0 and 3, the four rows between whole.
    EXPECT_EQ(Taken(CreateRoundRectRgn(0, 0, 10, 6, 4, 4)), "(1,0,9,1)(0,1,10,5)(1,5,9,6)");
    // Corners larger than the rectangle are the rectangle's ellipse.
    EXPECT_EQ(Taken(CreateRoundRectRgn(4, 4, 0, 0, 40, 40)), "(1,0,3,1)(0,1,4,3)(1,3,3,4)");
    // No corner: the rectangle.
    EXPECT_EQ(Taken(CreateRoundRectRgn(0, 0, 3, 2, 0, 0)), "(0,0,3,2)");
}

TEST(Shapes, ATriangleFillsRowByRow) {
    // The tail shape: (0,0), (10,0), (0,17). The long edge crosses row y's
    // centre height at x = 10 - 10 (y + 0.5) / 17, and the row holds the
    // pixels whose centres lie left of it: row 0 at 9.71 (10 pixels), row 1
    // at 9.12 (9), row 3 at 7.94 (8), row 4 at 7.35 (7), row 6 at 6.18 (6),
    // row 8 at 5.00 (5: centre 4.5 is inside, 5.5 is not), row 9 at 4.41
    // (4), row 11 at 3.24 (3), row 13 at 2.06 (2), row 14 at 1.47 (1), row
    // 16 at 0.29 (none: the centre 0.5 lies right of it).
    const POINT tail[] = {{0, 0}, {10, 0}, {0, 17}};
    EXPECT_EQ(Taken(CreatePolygonRgn(tail, 3, WINDING)),
              "(0,0,10,1)(0,1,9,3)(0,3,8,4)(0,4,7,6)(0,6,6,8)(0,8,5,9)(0,9,4,11)(0,11,3,13)(0,13,2,14)(0,14,1,16)");
    // The same tail turned the other way round gives the same pixels.
    const POINT reversed[] = {{0, 17}, {10, 0}, {0, 0}};
    EXPECT_EQ(Taken(CreatePolygonRgn(reversed, 3, WINDING)), Taken(CreatePolygonRgn(tail, 3, ALTERNATE)));
}

TEST(Shapes, WindingFillsWhatALoopTwiceAroundEncloses) {
    // The square (0,0)-(4,4) gone round twice: every inside point is wound
    // twice, so WINDING fills it and ALTERNATE (even count) leaves it empty.
    const POINT twice[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_EQ(Taken(CreatePolygonRgn(twice, 8, WINDING)), "(0,0,4,4)");
    EXPECT_EQ(Taken(CreatePolygonRgn(twice, 8, ALTERNATE)), "");
    const POINT line[] = {{0, 0}, {4, 0}};
    EXPECT_EQ(CreatePolygonRgn(line, 2, WINDING), nullptr);
}

TEST(Shapes, OutlinesAreTheShapeWithoutItsInside) {
    // A 1-pixel outline: (0,0,5,4) without (1,1,4,3), in bands.
    HRGN outer = CreateRectRgn(0, 0, 5, 4);
    HRGN inner = CreateRectRgn(1, 1, 4, 3);
    EXPECT_EQ(CombineRgn(outer, outer, inner, RGN_DIFF), COMPLEXREGION);
    EXPECT_EQ(Text(Rects(outer)), "(0,0,5,1)(0,1,1,3)(4,1,5,3)(0,3,5,4)");
    DeleteObject(inner);

    // FrameRgn paints the pixels of a region that have a neighbour outside
    // it; for the 4 x 4 ellipse above all but the middle 2 x 2.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 6, 6);
    SelectObject(dc, bitmap);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255)), black = CreateSolidBrush(RGB(0, 0, 0));
    const RECT all{0, 0, 6, 6};
    FillRect(dc, &all, white);
    HRGN ellipse = CreateEllipticRgn(0, 0, 4, 4);
    EXPECT_TRUE(FrameRgn(dc, ellipse, black, 1, 1));
    std::string picture;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) picture += GetPixel(dc, x, y) == RGB(0, 0, 0) ? '#' : '.';
        picture += '|';
    }
    EXPECT_EQ(picture, ".##.|#..#|#..#|.##.|");
    DeleteObject(ellipse);
    DeleteObject(outer);
    DeleteObject(white);
    DeleteObject(black);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST(Shapes, AWindowHandsOutACopyOfItsRegion) {
    HWND hwnd = MakeWindow();
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(hwnd, copy), RGN_ERROR) << "no region yet";
    SetWindowRgn(hwnd, CreateEllipticRgn(0, 0, 4, 4), FALSE);
    EXPECT_EQ(GetWindowRgn(hwnd, copy), COMPLEXREGION);
    EXPECT_EQ(Text(Rects(copy)), "(1,0,3,1)(0,1,4,3)(1,3,3,4)");
    DeleteObject(copy);
    RECT box{};
    HRGN again = CreateRectRgn(0, 0, 0, 0);
    GetWindowRgn(hwnd, again);
    EXPECT_EQ(GetRgnBox(again, &box), COMPLEXREGION) << "the window's own region is untouched";
    DeleteObject(again);
    DestroyWindow(hwnd);
}

}  // namespace
