// Shaped regions (round rectangles, ellipses, polygons), region outlines and
// a window's region. A pixel belongs to a shape when its centre lies inside
// it; a centre on a left or top edge counts, one on a right or bottom edge
// does not, so shapes that share an edge share no pixel.
#include "win32/gdi.h"
#include "win32/region.h"
#include "win32/windowrecord.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

using namespace pellumo::win32;

namespace {

// Adds the pixels x0..x1-1 of row y.
void AddSpan(std::vector<RECT>& rows, LONG y, LONG x0, LONG x1) {
    if (x1 > x0) rows.push_back(RECT{x0, y, x1, y + 1});
}

// Rows of single spans joined into bands, as combining gives them.
HRGN RegionOfRows(const std::vector<RECT>& rows) {
    HRGN result = CreateRegionFromRects({});
    for (const RECT& r : rows) {
        HRGN row = CreateRegionFromRects({r});
        CombineRgn(result, result, row, RGN_OR);
        DeleteObject(row);
    }
    return result;
}

// First pixel whose centre is at or right of x; pixels from there on.
LONG FirstFrom(double x) { return static_cast<LONG>(std::ceil(x - 0.5 - 1e-9)); }

}  // namespace

// Corners are quarter ellipses widthEllipse x heightEllipse (at most the
// rectangle's own size).
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int widthEllipse, int heightEllipse) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const double rx = std::min(std::abs(widthEllipse), right - left) / 2.0;
    const double ry = std::min(std::abs(heightEllipse), bottom - top) / 2.0;
    std::vector<RECT> rows;
    for (LONG y = top; y < bottom; ++y) {
        const double cy = y + 0.5;
        // Distance into a corner band from the corner ellipse's centre row.
        double dy = 0;
        if (cy < top + ry) dy = top + ry - cy;
        else if (cy > bottom - ry) dy = cy - (bottom - ry);
        double inset = 0;
        if (dy > 0 && ry > 0) {
            const double t = dy / ry;
            if (t >= 1) continue;
            inset = rx - rx * std::sqrt(1 - t * t);
        }
        AddSpan(rows, y, FirstFrom(left + inset), FirstFrom(right - inset));
    }
    return RegionOfRows(rows);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    return CreateRoundRectRgn(left, top, right, bottom, std::abs(right - left), std::abs(bottom - top));
}

// Each row is cut at its pixel centres' height; WINDING fills where the
// edges wind around, ALTERNATE where an odd number of edges lie left.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (!points || count < 3 || (fillMode != WINDING && fillMode != ALTERNATE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LONG top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) top = std::min(top, points[i].y), bottom = std::max(bottom, points[i].y);
    std::vector<RECT> rows;
    for (LONG y = top; y < bottom; ++y) {
        const double cy = y + 0.5;
        std::vector<std::pair<double, int>> crossings;  // x, direction
        for (int i = 0; i < count; ++i) {
            const POINT& a = points[i];
            const POINT& b = points[(i + 1) % count];
            if (a.y == b.y) continue;
            const bool down = b.y > a.y;
            const double y0 = down ? a.y : b.y, y1 = down ? b.y : a.y;
            if (cy < y0 || cy >= y1) continue;
            const double x = a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y);
            crossings.emplace_back(x, down ? 1 : -1);
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (size_t k = 0; k + 1 < crossings.size(); ++k) {
            winding += fillMode == WINDING ? crossings[k].second : 1;
            const bool inside = fillMode == WINDING ? winding != 0 : (winding % 2) == 1;
            if (inside) AddSpan(rows, y, FirstFrom(crossings[k].first), FirstFrom(crossings[k + 1].first));
        }
    }
    return RegionOfRows(rows);
}

// The region's pixels that lie within width pixels of its left or right
// edge or height pixels of its top or bottom edge.
BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height) {
    std::vector<RECT> rects = RegionRects(rgn);
    if (!LookupDC(hdc) || width < 0 || height < 0) return FALSE;
    HRGN inner = CreateRegionFromRects(rects);
    const int shifts[4][2] = {{-width, 0}, {width, 0}, {0, -height}, {0, height}};
    for (const auto& s : shifts) {
        HRGN moved = CreateRegionFromRects(rects);
        OffsetRgn(moved, s[0], s[1]);
        CombineRgn(inner, inner, moved, RGN_AND);
        DeleteObject(moved);
    }
    HRGN frame = CreateRegionFromRects(rects);
    CombineRgn(frame, frame, inner, RGN_DIFF);
    for (const RECT& r : RegionRects(frame)) FillRect(hdc, &r, brush);
    DeleteObject(inner);
    DeleteObject(frame);
    return TRUE;
}

int GetWindowRgn(HWND hwnd, HRGN rgn) {
    auto w = LookupWindow(hwnd);
    if (!w) return RGN_ERROR;
    std::vector<RECT> rects;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        if (!w->hasRegion) return RGN_ERROR;
        rects = w->region;
    }
    HRGN copy = CreateRegionFromRects(rects);
    const int type = CombineRgn(rgn, copy, nullptr, RGN_COPY);
    DeleteObject(copy);
    return type;
}
