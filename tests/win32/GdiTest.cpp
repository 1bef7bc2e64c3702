// DCs with a backing image: fills, copies, text, and painting a window.
#include "TestWindows.h"

#include "win32/gdi.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

struct MemoryDC {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    HGDIOBJ old;
    MemoryDC(int w, int h) : bitmap(CreateCompatibleBitmap(nullptr, w, h)), old(SelectObject(dc, bitmap)) {}
    ~MemoryDC() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

TEST(Gdi, FillAndCopyStayInsideBothBitmaps) {
    MemoryDC a(8, 8), b(4, 4);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{-5, -5, 50, 50};
    EXPECT_TRUE(FillRect(b.dc, &all, red));
    // Rectangles wholly beyond an edge touch nothing.
    for (RECT outside : {RECT{10, 0, 12, 4}, RECT{0, 10, 4, 12}, RECT{-9, 0, -5, 4}, RECT{0, -9, 4, -5}})
        EXPECT_TRUE(FillRect(a.dc, &outside, red));
    EXPECT_EQ(GetPixel(a.dc, 7, 7), RGB(0, 0, 0));
    DeleteObject(red);
    // Copy hanging over every edge: only the overlap lands.
    EXPECT_TRUE(BitBlt(a.dc, 6, -2, 4, 4, b.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(a.dc, 6, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(a.dc, 7, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(a.dc, 7, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(a.dc, 5, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(a.dc, 8, 0), CLR_INVALID);
    EXPECT_FALSE(BitBlt(a.dc, 0, 0, 1, 1, MakeHandle<HDC>(0x7777), 0, 0, SRCCOPY));
    // A copy within one bitmap that overlaps itself.
    SetPixel(a.dc, 0, 0, RGB(1, 2, 3));
    SetPixel(a.dc, 1, 0, RGB(4, 5, 6));
    BitBlt(a.dc, 1, 0, 2, 1, a.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(a.dc, 1, 0), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(a.dc, 2, 0), RGB(4, 5, 6));
}

TEST(Gdi, TextIsDrawnInTheSelectedFontAndMeasured) {
    MemoryDC m(300, 60);
    LOGFONTA lf{};
    lf.lfHeight = -32;
    lf.lfWeight = FW_BOLD;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
    HFONT bold = CreateFontIndirectA(&lf);
    lf.lfWeight = FW_NORMAL;
    HFONT normal = CreateFontIndirectA(&lf);
    SelectObject(m.dc, normal);
    SIZE plain, heavy;
    ASSERT_TRUE(GetTextExtentPoint32A(m.dc, "Pellumo", 7, &plain));
    SelectObject(m.dc, bold);
    ASSERT_TRUE(GetTextExtentPoint32A(m.dc, "Pellumo", 7, &heavy));
    EXPECT_GT(heavy.cx, plain.cx);
    EXPECT_GE(heavy.cy, 32);

    SetTextColor(m.dc, RGB(255, 255, 255));
    SetBkColor(m.dc, RGB(0, 0, 255));
    ASSERT_TRUE(TextOutA(m.dc, 10, 5, "Pellumo", 7));
    int white = 0, blue = 0, outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x) {
            const COLORREF c = GetPixel(m.dc, x, y);
            const bool inCell = x >= 10 && x < 10 + heavy.cx && y >= 5 && y < 5 + heavy.cy;
            if (!inCell && c != RGB(0, 0, 0)) ++outside;
            if (c == RGB(255, 255, 255)) ++white;
            if (c == RGB(0, 0, 255)) ++blue;
        }
    EXPECT_GT(white, 100);
    EXPECT_GT(blue, 100);  // the cell is filled with the background colour
    EXPECT_EQ(outside, 0);
    SelectObject(m.dc, nullptr);
    DeleteObject(bold);
    DeleteObject(normal);
}

LRESULT PaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
        RECT all{0, 0, 1000, 1000};
        FillRect(dc, &all, green);  // clipped to the invalid area
        DeleteObject(green);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The faces Windows programs name are drawn in installed faces of the same
// widths. The test string weights the small letters and the space as a
// font's OS/2 average character width does (per mille), so its width over
// 1000 is that average. The Windows figures are those faces' published
// xAvgCharWidth in an em of 2048 units: Arial 904, Times New Roman 821,
// Courier New 1229, Tahoma 1000, Microsoft Sans Serif 913; MS Sans Serif is
// a bitmap face without that table and is measured against its outline
// twin, Microsoft Sans Serif. 8 and 10 points at 96 dots per inch are ems of
// 11 and 13 pixels (heights -11 and -13). At these sizes advances are
// hinted to whole pixels, as GDI's are, which moves a face's average by a
// few per cent: within 12 % is the same width to the eye.
TEST(Gdi, WindowsFacesAreDrawnInFacesOfTheirAverageWidth) {
    static const int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                    56, 17, 4,  49, 56, 71,  31, 10, 18, 3,  18, 2, 166};
    std::string sample;
    for (int i = 0; i < 27; ++i) sample += std::string(weights[i], i < 26 ? static_cast<char>('a' + i) : ' ');
    const struct {
        const char* face;
        int avgWidth;
    } faces[] = {{"Arial", 904},       {"Times New Roman", 821},      {"Courier New", 1229},
                 {"Tahoma", 1000},     {"Microsoft Sans Serif", 913}, {"MS Sans Serif", 913}};
    MemoryDC m(8, 8);
    for (const auto& f : faces)
        for (int em : {11, 13}) {
            LOGFONTA lf{};
            lf.lfHeight = -em;
            std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", f.face);
            HFONT font = CreateFontIndirectA(&lf);
            HGDIOBJ old = SelectObject(m.dc, font);
            SIZE size{};
            ASSERT_TRUE(GetTextExtentPoint32A(m.dc, sample.data(), static_cast<int>(sample.size()), &size));
            const double measured = size.cx / 1000.0;
            const double windows = f.avgWidth * em / 2048.0;
            EXPECT_NEAR(measured, windows, windows * 0.12) << f.face << " at " << em << " pixels";
            SelectObject(m.dc, old);
            DeleteObject(font);
        }
}

// Heights as GDI takes them: a negative one is the em, a positive one the
// whole cell; Arial's cell is 18 pixels for an em of 16 (12 points).
TEST(Gdi, NegativeHeightsAreTheEmAndPositiveOnesTheCell) {
    MemoryDC m(8, 8);
    auto extent = [&](int height) {
        LOGFONTA lf{};
        lf.lfHeight = height;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
        HFONT font = CreateFontIndirectA(&lf);
        HGDIOBJ old = SelectObject(m.dc, font);
        SIZE size{};
        GetTextExtentPoint32A(m.dc, "0123456789", 10, &size);
        SelectObject(m.dc, old);
        DeleteObject(font);
        return size;
    };
    const SIZE em16 = extent(-16), cell18 = extent(18), cell24 = extent(24);
    EXPECT_EQ(em16.cy, 18);
    EXPECT_EQ(cell18.cy, 18);
    EXPECT_LE(cell24.cy, 24);
    EXPECT_GE(cell24.cy, 23);
    // Arial's digits are 1139/2048 of the em: about 89 pixels for ten at 16.
    EXPECT_NEAR(em16.cx, 89, 5);
    EXPECT_NEAR(cell18.cx, 89, 5);
    // Heights no screen has are held to the largest the engine draws.
    for (int height : {INT_MIN, -1000000, 1000000, INT_MAX}) {
        const SIZE huge = extent(height);
        EXPECT_GT(huge.cy, 1000) << height;
        EXPECT_LE(huge.cy, 2500) << height;
    }
}

TEST(Gdi, PaintingDrawsOnlyTheInvalidAreaOfAShownWindow) {
    HWND w = MakeWindow("Paint", "", {0, 0, 20, 10}, PaintProc);
    MSG msg;
    Pump();
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));  // hidden: no paint
    ShowWindow(w, SW_SHOWNOACTIVATE);
    Pump();
    auto surface = WindowSurface(w);
    surface->resize(20, 10);
    std::fill(surface->pixels.begin(), surface->pixels.end(), 0xFF000000u);
    RECT part{2, 2, 4, 4};
    InvalidateRect(w, &part, FALSE);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    Pump();
    EXPECT_EQ(surface->row(2)[2], 0xFF00FF00u);
    EXPECT_EQ(surface->row(4)[4], 0xFF000000u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    DestroyWindow(w);
}

}  // namespace
