// Regions: a GDI object holding a list of rectangles (right and bottom
// exclusive). Regions are read and copied from other threads (the engine
// thread builds them, the GUI thread shapes windows with them), so each one
// guards its list.
#include "win32/region.h"

#include "win32/Handles.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace pellumo::win32 {
namespace {

class Region : public HandleObject {
public:
    explicit Region(std::vector<RECT> rects) : FRects(std::move(rects)) {}
    bool isGdiObject() const override { return true; }

    // Returns a copy, so a caller can walk the list while another thread assigns a new one.
    std::vector<RECT> rects() const {
        std::lock_guard<std::mutex> guard(FLock);
        return FRects;
    }
    void assign(std::vector<RECT> rects) {
        std::lock_guard<std::mutex> guard(FLock);
        FRects = std::move(rects);
    }

private:
    mutable std::mutex FLock;
    std::vector<RECT> FRects;
};

// Like lookupHandle, but also sets ERROR_INVALID_HANDLE when the handle names no region, so each
// public call below can simply return its error value.
std::shared_ptr<Region> lookupRegion(HRGN rgn) {
    auto region = lookupHandle<Region>(HandleValue(rgn));
    if (!region) SetLastError(ERROR_INVALID_HANDLE);
    return region;
}

// Right and bottom are exclusive, so {5,0,5,10} covers no pixel and counts as empty.
bool isEmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

std::vector<RECT> withoutEmpty(std::vector<RECT> rects) {
    rects.erase(std::remove_if(rects.begin(), rects.end(), isEmptyRect), rects.end());
    return rects;
}

// Seeding with the first rectangle rather than zeros keeps the origin out of the box: a lone
// {10,10,20,20} gives itself.
RECT boundsOf(const std::vector<RECT>& rects) {
    if (rects.empty()) return RECT{0, 0, 0, 0};
    RECT b = rects.front();
    for (const RECT& r : rects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

// Only the number of rectangles counts, so two touching rectangles copied with RGN_COPY still
// report COMPLEXREGION.
int regionType(const std::vector<RECT>& rects) {
    if (rects.empty()) return NULLREGION;
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Half-open x intervals, sorted and merged.
using Spans = std::vector<std::pair<LONG, LONG>>;

// Bands are cut at every top and bottom edge, so a rectangle either spans a band fully or misses
// it. Sorted intervals that overlap or touch are merged: (0,5),(3,8),(8,10) become (0,10).
Spans spansInBand(const std::vector<RECT>& rects, LONG top, LONG bottom) {
    Spans spans;
    for (const RECT& r : rects) {
        if (r.top <= top && r.bottom >= bottom) spans.emplace_back(r.left, r.right);
    }
    std::sort(spans.begin(), spans.end());
    Spans merged;
    for (const auto& s : spans) {
        if (!merged.empty() && s.first <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, s.second);
        } else {
            merged.push_back(s);
        }
    }
    return merged;
}

// Half-open test: x equal to an interval's end lies outside it.
bool inSpans(const Spans& spans, LONG x) {
    for (const auto& s : spans) {
        if (x >= s.first && x < s.second) return true;
    }
    return false;
}

// Decides one piece of a band from whether it lies in the first and the second region; any mode
// not listed falls to difference.
bool keep(int mode, bool a, bool b) {
    switch (mode) {
        case RGN_AND: return a && b;
        case RGN_OR: return a || b;
        case RGN_XOR: return a != b;
        default: return a && !b;  // RGN_DIFF
    }
}

// Each piece between neighbouring cut points lies wholly inside or outside each input, so testing
// its left end decides it; touching kept pieces are joined. Example: a=(0,10), b=(5,15), RGN_XOR:
// cuts 0,5,10,15 keep (0,5) and (10,15) and drop (5,10).
Spans combineSpans(const Spans& a, const Spans& b, int mode) {
    std::vector<LONG> xs;
    for (const auto& s : a) { xs.push_back(s.first); xs.push_back(s.second); }
    for (const auto& s : b) { xs.push_back(s.first); xs.push_back(s.second); }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    Spans out;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        if (!keep(mode, inSpans(a, xs[i]), inSpans(b, xs[i]))) continue;
        if (!out.empty() && out.back().second == xs[i]) {
            out.back().second = xs[i + 1];
        } else {
            out.emplace_back(xs[i], xs[i + 1]);
        }
    }
    return out;
}

// Cuts both regions into horizontal bands at every edge, combines the spans
// of each band, and joins a band to the one above when their spans match.
std::vector<RECT> combine(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
    // The distinct horizontal edges of both regions; between neighbouring edges lies a band in
    // which no rectangle starts or ends.
    std::vector<LONG> ys;
    for (const RECT& r : a) { ys.push_back(r.top); ys.push_back(r.bottom); }
    for (const RECT& r : b) { ys.push_back(r.top); ys.push_back(r.bottom); }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    std::vector<RECT> out;
    Spans above;
    size_t aboveStart = 0;
    LONG aboveBottom = 0;
    // Trace: a={0,0,10,10}, b={0,5,10,20}, RGN_OR gives bands 0-5, 5-10 and 10-20, each with span
    // (0,10); the later two extend the first rectangle, leaving one rectangle {0,0,10,20}.
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const LONG top = ys[i], bottom = ys[i + 1];
        const Spans spans = combineSpans(spansInBand(a, top, bottom), spansInBand(b, top, bottom), mode);
        // An empty band never matches and resets `above`, so rows on either side of a gap stay
        // separate rectangles.
        if (!spans.empty() && spans == above && aboveBottom == top) {
            // Every rectangle of the row above, from aboveStart to the end of the output, grows
            // down to this band's bottom.
            for (size_t k = aboveStart; k < out.size(); ++k) out[k].bottom = bottom;
            aboveBottom = bottom;
            continue;
        }
        aboveStart = out.size();
        for (const auto& s : spans) out.push_back(RECT{s.first, top, s.second, bottom});
        above = spans;
        aboveBottom = bottom;
    }
    return out;
}

}  // namespace

// Unlike lookupRegion, an unknown handle sets no error here.
std::vector<RECT> RegionRects(HRGN rgn) {
    auto region = lookupHandle<Region>(HandleValue(rgn));
    return region ? region->rects() : std::vector<RECT>();
}

// A value of 0 means the handle table did not take the object; the error is set before the handle
// is made from it.
HRGN CreateRegionFromRects(const std::vector<RECT>& rects) {
    const uint32_t value = allocHandle(std::make_shared<Region>(withoutEmpty(rects)));
    if (value == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return MakeHandle<HRGN>(value);
}

}  // namespace pellumo::win32

using namespace pellumo::win32;

// Equal coordinates give an empty rectangle that CreateRegionFromRects drops, leaving an empty
// region.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    // GDI orders the corners itself.
    RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    return CreateRegionFromRects({r});
}

HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data) {
    // Transforms are not offered; the block must hold the rectangles it counts.
    const size_t header = sizeof(RGNDATAHEADER);
    // count < header is tested first so count - header cannot wrap; dividing the room instead of
    // multiplying nCount keeps a huge count from overflowing.
    if (xform != nullptr || data == nullptr || count < header || data->rdh.dwSize != header ||
        data->rdh.iType != RDH_RECTANGLES || data->rdh.nCount > (count - header) / sizeof(RECT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // nRgnSize and rcBound from the header are not read; the rectangles are copied as given, empty
    // ones aside.
    std::vector<RECT> rects(data->rdh.nCount);
    if (!rects.empty()) {
        std::memcpy(rects.data(), reinterpret_cast<const char*>(data) + header, rects.size() * sizeof(RECT));
    }
    return CreateRegionFromRects(rects);
}

DWORD GetRegionData(HRGN rgn, DWORD count, RGNDATA* data) {
    auto region = lookupRegion(rgn);
    if (!region) return 0;
    const std::vector<RECT> rects = region->rects();
    // With data null this size is all the caller gets; a smaller count writes nothing and returns
    // 0.
    const DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    if (data == nullptr) return needed;
    if (count < needed) return 0;
    RGNDATAHEADER rdh{};
    rdh.dwSize = sizeof(RGNDATAHEADER);
    rdh.iType = RDH_RECTANGLES;
    rdh.nCount = static_cast<DWORD>(rects.size());
    rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    rdh.rcBound = boundsOf(rects);
    std::memcpy(data, &rdh, sizeof(rdh));
    if (!rects.empty()) {
        std::memcpy(reinterpret_cast<char*>(data) + sizeof(rdh), rects.data(), rects.size() * sizeof(RECT));
    }
    return count;
}

// The result is built from copies and assigned to dest last, so dest may also be src1 or src2;
// src2 is looked up only for modes other than RGN_COPY.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    auto target = lookupRegion(dest);
    auto a = lookupRegion(src1);
    if (!target || !a || mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
    std::vector<RECT> result;
    if (mode == RGN_COPY) {
        result = a->rects();
    } else {
        auto b = lookupRegion(src2);
        if (!b) return RGN_ERROR;
        result = combine(a->rects(), b->rects(), mode);
    }
    const int type = regionType(result);
    target->assign(std::move(result));
    return type;
}

// Shifts a copy and assigns it back whole, so a reader on another thread sees either the old or
// the moved list.
int OffsetRgn(HRGN rgn, int dx, int dy) {
    auto region = lookupRegion(rgn);
    if (!region) return RGN_ERROR;
    std::vector<RECT> rects = region->rects();
    for (RECT& r : rects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    const int type = regionType(rects);
    region->assign(std::move(rects));
    return type;
}

// Edges are exclusive: for {0,0,10,10}, (9,9) is inside and (10,0) is not.
BOOL PtInRegion(HRGN rgn, int x, int y) {
    for (const RECT& r : RegionRects(rgn)) {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return TRUE;
    }
    return FALSE;
}

// An empty region gives the box {0,0,0,0} and NULLREGION.
int GetRgnBox(HRGN rgn, RECT* rect) {
    auto region = lookupRegion(rgn);
    if (!region || rect == nullptr) return RGN_ERROR;
    const std::vector<RECT> rects = region->rects();
    *rect = boundsOf(rects);
    return regionType(rects);
}

// Frees any GDI object: regions, palettes, bitmaps, fonts.
BOOL DeleteObject(HGDIOBJ obj) {
    // Only objects flagged as GDI objects, such as regions and palettes, are released; any other
    // or unknown handle fails with ERROR_INVALID_HANDLE.
    const uint32_t value = HandleValue(obj);
    auto object = lookupHandleObject(value);
    if (!object || !object->isGdiObject()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    releaseHandle(value);
    return TRUE;
}
