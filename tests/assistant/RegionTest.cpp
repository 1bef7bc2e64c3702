// Regions: RGNDATA round trips exactly, combining gives banded rectangles.
#include "win32/region.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Compares all four edges, which gives gtest's EXPECT_EQ an equality for RECT and for the vectors
// of RECT that RegionRects returns.
static bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

// Packs an RDH_RECTANGLES header and the rectangles back to back. If countOverride is not ~0u, it
// replaces nCount so that a block can claim more rectangles than it holds. nRgnSize counts 16
// bytes per RECT. rcBound is always {0,0,3,1}; the first test gets {0,0,9,6} back, so the bound is
// not taken from this field.
std::vector<char> regionBlock(const std::vector<RECT>& rects, DWORD countOverride = ~0u) {
    std::vector<char> block(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATAHEADER rdh{32, RDH_RECTANGLES, countOverride == ~0u ? DWORD(rects.size()) : countOverride,
                      DWORD(rects.size() * 16), RECT{0, 0, 3, 1}};
    std::memcpy(block.data(), &rdh, sizeof(rdh));
    // Skipped when there are no rectangles, because data() of an empty vector may be null.
    if (!rects.empty()) std::memcpy(block.data() + sizeof(rdh), rects.data(), rects.size() * sizeof(RECT));
    return block;
}

TEST(Region, RegionDataComesBackExactlyAsGiven) {
    // Unsorted, overlapping: kept as they stand, in their order.
    const std::vector<RECT> rects{{5, 5, 9, 6}, {0, 0, 3, 1}, {1, 0, 2, 4}};
    auto block = regionBlock(rects);
    HRGN rgn = ExtCreateRegion(nullptr, DWORD(block.size()), reinterpret_cast<RGNDATA*>(block.data()));
    ASSERT_NE(rgn, nullptr);

    // A null buffer only asks for the size: the 32-byte header plus 3 rectangles of 16 bytes each,
    // 80 in all.
    const DWORD size = GetRegionData(rgn, 0, nullptr);
    ASSERT_EQ(size, 32u + 3 * 16);
    // A buffer one byte short is refused with 0; block is reused here only as scratch space.
    EXPECT_EQ(GetRegionData(rgn, size - 1, reinterpret_cast<RGNDATA*>(block.data())), 0u);
    std::vector<char> out(size);
    ASSERT_EQ(GetRegionData(rgn, size, reinterpret_cast<RGNDATA*>(out.data())), size);
    const auto* data = reinterpret_cast<const RGNDATA*>(out.data());
    EXPECT_EQ(data->rdh.dwSize, 32u);
    EXPECT_EQ(data->rdh.iType, RDH_RECTANGLES);
    EXPECT_EQ(data->rdh.nCount, 3u);
    EXPECT_EQ(data->rdh.nRgnSize, 48u);
    // The bound is the union of the rectangles: the smallest left and top are 0 and 0, the largest
    // right and bottom are 9 and 6.
    EXPECT_TRUE(data->rdh.rcBound == (RECT{0, 0, 9, 6}));
    EXPECT_EQ(pellumo::win32::RegionRects(rgn), rects);
    EXPECT_TRUE(DeleteObject(rgn));
    // A handle that was already deleted is refused, and RegionRects then finds no rectangles.
    EXPECT_FALSE(DeleteObject(rgn));
    EXPECT_TRUE(pellumo::win32::RegionRects(rgn).empty());
}

TEST(Region, DamagedRegionDataIsRefused) {
    // The header counts 1000 rectangles but the block holds one.
    auto block = regionBlock({{0, 0, 1, 1}}, 1000);  // counts more than it holds
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(block.size()), reinterpret_cast<RGNDATA*>(block.data())), nullptr);
    block = regionBlock({{0, 0, 1, 1}});
    // Twenty bytes cannot even hold the 32-byte header.
    EXPECT_EQ(ExtCreateRegion(nullptr, 20, reinterpret_cast<RGNDATA*>(block.data())), nullptr);
    // Any type other than RDH_RECTANGLES is refused.
    reinterpret_cast<RGNDATA*>(block.data())->rdh.iType = 2;
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(block.size()), reinterpret_cast<RGNDATA*>(block.data())), nullptr);
}

// The results are split into horizontal bands. For RGN_OR, rows 0 to 2 hold only A, (0,0,4,2);
// rows 2 to 4 hold both, spanning 0 to 6; rows 4 to 6 hold only B, (2,4,6,6).
TEST(Region, CombineModes) {
    struct Case {
        int mode;
        std::vector<RECT> expected;
        int type;
    };
    // A = (0,0)-(4,4), B = (2,2)-(6,6)
    const std::vector<Case> cases{
        {RGN_AND, {{2, 2, 4, 4}}, SIMPLEREGION},
        {RGN_OR, {{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}, COMPLEXREGION},
        {RGN_DIFF, {{0, 0, 4, 2}, {0, 2, 2, 4}}, COMPLEXREGION},
        {RGN_XOR, {{0, 0, 4, 2}, {0, 2, 2, 4}, {4, 2, 6, 4}, {2, 4, 6, 6}}, COMPLEXREGION},
        {RGN_COPY, {{0, 0, 4, 4}}, SIMPLEREGION},
    };
    for (const Case& c : cases) {
        HRGN a = CreateRectRgn(0, 0, 4, 4);
        HRGN b = CreateRectRgn(2, 2, 6, 6);
        HRGN dest = CreateRectRgn(0, 0, 0, 0);
        // One rectangle gives SIMPLEREGION, several give COMPLEXREGION.
        EXPECT_EQ(CombineRgn(dest, a, b, c.mode), c.type) << c.mode;
        EXPECT_EQ(pellumo::win32::RegionRects(dest), c.expected) << c.mode;
        // The destination may be one of the sources.
        EXPECT_EQ(CombineRgn(a, a, b, c.mode), c.type);
        EXPECT_EQ(pellumo::win32::RegionRects(a), c.expected) << c.mode;
        DeleteObject(a);
        DeleteObject(b);
        DeleteObject(dest);
    }
}

TEST(Region, UnionOfRowRunsJoinsEqualRows) {
    HRGN a = pellumo::win32::CreateRegionFromRects({{1, 0, 3, 1}, {1, 1, 3, 2}, {0, 2, 4, 3}});
    HRGN empty = CreateRectRgn(0, 0, 0, 0);
    // Even with an empty operand, OR rebuilds the bands: (1,0,3,1) and (1,1,3,2) touch and have
    // the same x span, so they merge into (1,0,3,2), while (0,2,4,3) is wider and stays apart.
    EXPECT_EQ(CombineRgn(a, a, empty, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(pellumo::win32::RegionRects(a), (std::vector<RECT>{{1, 0, 3, 2}, {0, 2, 4, 3}}));
    EXPECT_EQ(CombineRgn(empty, empty, empty, RGN_AND), NULLREGION);
    DeleteObject(a);
    DeleteObject(empty);
}

TEST(Region, OffsetHitTestAndBox) {
    // The rectangle (3,3,3,9) has zero width.
    HRGN rgn = pellumo::win32::CreateRegionFromRects({{0, 0, 2, 1}, {5, 3, 6, 4}, {3, 3, 3, 9}});
    EXPECT_EQ(pellumo::win32::RegionRects(rgn).size(), 2u);  // the empty rectangle is dropped
    EXPECT_EQ(OffsetRgn(rgn, 10, 20), COMPLEXREGION);
    RECT box{};
    EXPECT_EQ(GetRgnBox(rgn, &box), COMPLEXREGION);
    // Before the offset, the box runs from (0,0) to (6,4); shifting it by (10,20) gives
    // (10,20)-(16,24).
    EXPECT_TRUE(box == (RECT{10, 20, 16, 24}));
    EXPECT_TRUE(PtInRegion(rgn, 11, 20));
    EXPECT_FALSE(PtInRegion(rgn, 12, 20));  // right edge is exclusive
    // (13,22) lies inside the box but in row 22, which no rectangle covers.
    EXPECT_FALSE(PtInRegion(rgn, 13, 22));
    EXPECT_TRUE(PtInRegion(rgn, 15, 23));
    DeleteObject(rgn);
    // A deleted region gives RGN_ERROR.
    EXPECT_EQ(GetRgnBox(rgn, &box), RGN_ERROR);
    EXPECT_EQ(OffsetRgn(rgn, 1, 1), RGN_ERROR);
}

}  // namespace
