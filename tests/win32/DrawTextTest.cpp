// DrawText: where lines break, how large the text is, and where it is drawn.
#include "TestWindows.h"

#include "win32/gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

struct TextDC {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    HGDIOBJ oldBitmap;
    HFONT font;
    TextDC(int w, int h) : bitmap(CreateCompatibleBitmap(nullptr, w, h)), oldBitmap(SelectObject(dc, bitmap)) {
        LOGFONTA lf{};
        lf.lfHeight = -13;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
        font = CreateFontIndirectA(&lf);
        SelectObject(dc, font);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        RECT all{0, 0, w, h};
        FillRect(dc, &all, white);
        DeleteObject(white);
    }
    ~TextDC() {
        SelectObject(dc, oldBitmap);
        DeleteDC(dc);
        DeleteObject(bitmap);
        DeleteObject(font);
    }
    int Width(const std::string& s) const {
        SIZE size{};
        GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &size);
        return size.cx;
    }
    int LineHeight() const {
        SIZE size{};
        GetTextExtentPoint32A(dc, "H", 1, &size);
        return size.cy;
    }
    // The box of the dark pixels in the area (0, 0, w, h); empty when none.
    RECT Ink(int w, int h) const {
        RECT box{w, h, 0, 0};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (GetRValue(GetPixel(dc, x, y)) < 128) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
};

// Measuring: the lines the text takes and the width of the widest, as GDI
// gives them, for a rectangle at (10, 20) of the given width.
TEST(DrawText, MeasuresTheLinesAndTheWidestLine) {
    TextDC t(10, 10);
    const int lh = t.LineHeight();
    const int pair = t.Width("aaa bbb");
    const struct Case {
        const char* name;
        std::string text;
        int width;
        UINT flags;
        int lines;
        int right;  // width of the result
    } cases[] = {
        {"one line without breaking", "Hello world", 5, 0, 1, t.Width("Hello world")},
        {"words wrap to the width", "aaa bbb ccc", pair + 1, DT_WORDBREAK, 2, pair},
        {"a line no wider than the text", "aaa bbb ccc", 1000, DT_WORDBREAK, 1, t.Width("aaa bbb ccc")},
        {"a word wider than the rectangle widens it", "tiny enormousword tiny", t.Width("tiny") + 2, DT_WORDBREAK,
         3, t.Width("enormousword")},
        {"spaces at a break count for no line", "aaa          bbb", t.Width("aaa") + 1, DT_WORDBREAK, 2,
         std::max(t.Width("aaa"), t.Width("bbb"))},
        {"leading spaces stay", "   aaa", 1000, DT_WORDBREAK, 1, t.Width("   aaa")},
        {"line breaks CR LF, LF and CR", "one\r\ntwo\nthree\rfour", 1000, 0, 4, t.Width("three")},
        {"an empty line between breaks counts", "one\r\n\r\ntwo", 1000, DT_WORDBREAK, 3, t.Width("one")},
        {"a final line break adds no line", "one\r\n", 1000, 0, 1, t.Width("one")},
        {"a single line ignores breaks", "a b\r\nc", 1, DT_WORDBREAK | DT_SINGLELINE, 1, t.Width("a b\r\nc")},
        {"the prefix mark takes no room", "&Next", 5, 0, 1, t.Width("Next")},
        {"a doubled mark is one ampersand", "A&&B", 5, 0, 1, t.Width("A&B")},
        {"without prefixes the mark is text", "&Next", 5, DT_NOPREFIX, 1, t.Width("&Next")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT r{10, 20, 10 + c.width, 20};
        const int height = DrawTextA(t.dc, c.text.c_str(), -1, &r, c.flags | DT_CALCRECT);
        EXPECT_EQ(height, c.lines * lh);
        EXPECT_EQ(r.bottom, 20 + c.lines * lh);
        EXPECT_EQ(r.right, 10 + c.right);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 20);
    }
}

// Empty text takes no width; it has a line's height on a single line only,
// and DrawText still answers the line's height.
TEST(DrawText, EmptyTextHasNoWidthAndALineOnlyOnASingleLine) {
    TextDC t(10, 10);
    const int lh = t.LineHeight();
    RECT multi{5, 5, 100, 100};
    EXPECT_EQ(DrawTextA(t.dc, "", 0, &multi, DT_CALCRECT | DT_WORDBREAK), lh);
    EXPECT_EQ(multi.right, 5);
    EXPECT_EQ(multi.bottom, 5);
    RECT single{5, 5, 100, 100};
    EXPECT_EQ(DrawTextA(t.dc, "", -1, &single, DT_CALCRECT | DT_SINGLELINE), lh);
    EXPECT_EQ(single.right, 5);
    EXPECT_EQ(single.bottom, 5 + lh);
    // The length counts: only the first three characters.
    RECT part{0, 0, 0, 0};
    DrawTextA(t.dc, "abcdef", 3, &part, DT_CALCRECT);
    EXPECT_EQ(part.right, t.Width("abc"));
    // Bad arguments draw nothing.
    EXPECT_EQ(DrawTextA(t.dc, nullptr, -1, &part, 0), 0);
    EXPECT_EQ(DrawTextA(t.dc, "x", -1, nullptr, 0), 0);
    EXPECT_EQ(DrawTextA(nullptr, "x", -1, &part, 0), 0);
}

// The text lands where the alignment flags put it and never outside its
// rectangle; measuring draws nothing.
TEST(DrawText, DrawsWhereTheFlagsPutItInsideItsRectangle) {
    const int w = 200, h = 40;
    {
        TextDC t(w, h);
        RECT r{0, 0, w, h};
        DrawTextA(t.dc, "Hi there", -1, &r, DT_CALCRECT | DT_SINGLELINE);
        EXPECT_EQ(t.Ink(w, h).right, 0) << "measuring drew";
    }
    const int text = TextDC(1, 1).Width("Hi there");
    const struct Case {
        const char* name;
        UINT flags;
        int centreX, centreY;  // where the ink's centre should be (within 4 pixels)
    } cases[] = {
        {"centred both ways", DT_SINGLELINE | DT_CENTER | DT_VCENTER, w / 2, h / 2},
        {"right and bottom", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, w - text / 2, h - 7},
        {"left and top", DT_SINGLELINE, text / 2, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextDC t(w, h);
        RECT r{0, 0, w, h};
        DrawTextA(t.dc, "Hi there", -1, &r, c.flags);
        const RECT ink = t.Ink(w, h);
        EXPECT_NEAR((ink.left + ink.right) / 2, c.centreX, 4);
        EXPECT_NEAR((ink.top + ink.bottom) / 2, c.centreY, 4);
    }
    // A long text in a small rectangle stays inside it.
    TextDC t(w, h);
    RECT small{20, 10, 60, 30};
    DrawTextA(t.dc, "a long line of text that does not fit", -1, &small, DT_WORDBREAK);
    const RECT ink = t.Ink(w, h);
    EXPECT_GE(ink.left, 20);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.right, 60);
    EXPECT_LE(ink.bottom, 30);
}

// "&H" underlines the H; with DT_NOPREFIX the ampersand shows and nothing is
// underlined.
TEST(DrawText, APrefixUnderlinesItsCharacter) {
    const int w = 80, h = 30;
    TextDC marked(w, h), plain(w, h), literal(w, h);
    RECT r{2, 2, w, h};
    DrawTextA(marked.dc, "&Hello", -1, &r, DT_SINGLELINE);
    r = RECT{2, 2, w, h};
    DrawTextA(plain.dc, "Hello", -1, &r, DT_SINGLELINE);
    r = RECT{2, 2, w, h};
    DrawTextA(literal.dc, "&Hello", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    // The marked text is the plain one plus one row under the H.
    int extra = 0, rows = 0, missing = 0;
    for (int y = 0; y < h; ++y) {
        int inRow = 0;
        for (int x = 0; x < w; ++x) {
            const bool m = GetRValue(GetPixel(marked.dc, x, y)) < 128;
            const bool p = GetRValue(GetPixel(plain.dc, x, y)) < 128;
            if (m && !p) ++inRow;
            if (p && !m) ++missing;
        }
        extra += inRow;
        rows += inRow > 0;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(rows, 1);
    EXPECT_GE(extra, marked.Width("H") - 1);
    EXPECT_GT(literal.Ink(w, h).right, plain.Ink(w, h).right + marked.Width("&") / 2);
}

}  // namespace
