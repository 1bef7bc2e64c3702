// Device contexts: a DC draws on a surface, that of a window (GetDC,
// BeginPaint) or of the bitmap selected into a memory DC, so drawing works
// outside WM_PAINT as well.
#include "win32/driver/Driver.h"
#include "win32/gdi.h"
#include "win32/windowrecord.h"

#include <algorithm>
#include <utility>

namespace pellumo::win32 {
namespace {

// Registers the DC in the handle table; the handle stays valid until ReleaseDC, EndPaint or
// DeleteDC releases it.
HDC NewDC(std::shared_ptr<DCObject> dc) { return MakeHandle<HDC>(allocHandle(std::move(dc))); }

// Intersects r with the DC's clip, when it has one; the result may be empty, e.g. r {0,0,50,50}
// with clip {60,0,90,90} gives {60,0,50,50}, which FillSurface and CopySurface then skip.
RECT ClipOf(const DCObject& dc, RECT r) {
    if (!dc.hasClip) return r;
    return RECT{std::max(r.left, dc.clip.left), std::max(r.top, dc.clip.top), std::min(r.right, dc.clip.right),
                std::min(r.bottom, dc.clip.bottom)};
}

// The flag tells ReleaseDC that a window's surface changed and must be handed to the driver.
void MarkDrawn(DCObject& dc) { dc.drawn = true; }

}  // namespace

// Sets ERROR_INVALID_HANDLE for an unknown handle, so callers only need to return their failure
// value.
std::shared_ptr<DCObject> LookupDC(HDC hdc) {
    auto dc = lookupHandle<DCObject>(HandleValue(hdc));
    if (!dc) SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

}  // namespace pellumo::win32

using namespace pellumo::win32;

// A null hwnd gives a DC with no window; a window without a surface gives nullptr and no DC.
HDC GetDC(HWND hwnd) {
    auto dc = std::make_shared<DCObject>();
    if (hwnd) {
        auto surface = WindowSurface(hwnd);
        if (!surface) return nullptr;
        dc->window = hwnd;
        dc->target = surface;
    }
    return NewDC(dc);
}

// Fails unless the DC belongs to hwnd. The DC keeps no changed region, so drawing on a window DC
// from the GUI thread invalidates the whole client rectangle.
int ReleaseDC(HWND hwnd, HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc || dc->window != hwnd) return 0;
    if (dc->window && dc->drawn && IsGuiThread()) {
        RECT all;
        if (GetClientRect(hwnd, &all)) Driver().invalidate(hwnd, all);
    }
    releaseHandle(HandleValue(hdc));
    return 1;
}

// Under CoreLock the update rectangle is clipped to the client area and the pending paint cleared.
// For example, update {-5,10,300,40} with client {0,0,200,100} gives {0,10,200,40}. A window with
// no pending paint gets an empty rcPaint. Because it is also the DC's clip, all drawing is then
// dropped.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    auto w = LookupWindow(hwnd);
    if (!w || !paint) return nullptr;
    auto dc = std::make_shared<DCObject>();
    dc->window = hwnd;
    dc->target = w->surface;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        const RECT all = ClientRectOf(*w);
        paint->rcPaint = w->needsPaint ? w->updateRect : RECT{0, 0, 0, 0};
        paint->rcPaint = RECT{std::max(paint->rcPaint.left, all.left), std::max(paint->rcPaint.top, all.top),
                              std::min(paint->rcPaint.right, all.right), std::min(paint->rcPaint.bottom, all.bottom)};
        w->needsPaint = false;
    }
    paint->fErase = TRUE;
    dc->hasClip = true;
    dc->clip = paint->rcPaint;
    paint->hdc = NewDC(dc);
    return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    auto dc = LookupDC(paint->hdc);
    if (!dc || dc->window != hwnd) return FALSE;
    releaseHandle(HandleValue(paint->hdc));
    // Only the painted rectangle is handed to the driver, and only while the window still exists.
    if (LookupWindow(hwnd) && IsGuiThread()) Driver().invalidate(hwnd, paint->rcPaint);
    return TRUE;
}

// The reference DC is ignored. The DC draws on its own 1x1 surface until SelectObject gives it a
// bitmap.
HDC CreateCompatibleDC(HDC) {
    auto dc = std::make_shared<DCObject>();
    dc->target = std::make_shared<Surface>();
    dc->target->resize(1, 1);
    return NewDC(dc);
}

BOOL DeleteDC(HDC hdc) {
    auto dc = LookupDC(hdc);
    // Window DCs are refused here; they end through ReleaseDC or EndPaint.
    if (!dc || dc->window) return FALSE;
    releaseHandle(HandleValue(hdc));
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    auto dc = LookupDC(hdc);
    auto object = lookupHandleObject(HandleValue(obj));
    if (!dc || !object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Each kind returns the previously selected handle of that kind, nullptr the first time. An
    // unknown kind returns nullptr without setting an error.
    if (auto bitmap = std::dynamic_pointer_cast<BitmapObject>(object)) {
        if (dc->window) return nullptr;  // only memory DCs take bitmaps
        HGDIOBJ old = dc->bitmap;
        dc->bitmap = static_cast<HBITMAP>(obj);
        dc->target = bitmap->surface;
        return old;
    }
    if (auto font = std::dynamic_pointer_cast<FontObject>(object)) {
        HGDIOBJ old = dc->font;
        dc->font = static_cast<HFONT>(obj);
        dc->fontSpec = font->spec;
        return old;
    }
    if (auto brush = std::dynamic_pointer_cast<BrushObject>(object)) {
        HGDIOBJ old = dc->brush;
        dc->brush = static_cast<HBRUSH>(obj);
        dc->brushColor = brush->color;
        return old;
    }
    return nullptr;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto dc = LookupDC(hdc);
    auto b = lookupHandle<BrushObject>(HandleValue(brush));
    if (!dc || !rect || !b) return 0;
    FillSurface(*dc->target, ClipOf(*dc, *rect), b->color);
    MarkDrawn(*dc);
    return 1;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
    auto dc = LookupDC(hdc);
    if (!dc || !text || length < 0) return FALSE;
    // The clip pointer is passed only when the DC has one, so an unclipped DC is bounded by the
    // surface alone.
    Driver().textOut(*dc->target, x, y, std::string(text, length), dc->fontSpec, dc->textColor, dc->bkMode == OPAQUE,
                     dc->bkColor, dc->hasClip ? &dc->clip : nullptr);
    MarkDrawn(*dc);
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* size) {
    auto dc = LookupDC(hdc);
    if (!dc || !text || length < 0 || !size) return FALSE;
    *size = Driver().textExtent(dc->fontSpec, std::string(text, length));
    return TRUE;
}

int DrawTextA(HDC hdc, LPCSTR text, int length, RECT* rect, UINT format) {
    auto dc = LookupDC(hdc);
    if (!dc || !text || !rect) return 0;
    // A negative length means text is read up to its terminating nul.
    const std::string s = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
    // With DT_CALCRECT no target is passed, so the driver only measures into rect and the DC is
    // not marked drawn.
    const bool draws = !(format & DT_CALCRECT);
    const int height = Driver().drawText(draws ? dc->target.get() : nullptr, s, dc->fontSpec, *rect, format,
                                         dc->textColor, dc->bkMode == OPAQUE, dc->bkColor,
                                         dc->hasClip ? &dc->clip : nullptr);
    if (draws) MarkDrawn(*dc);
    return height;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    auto dc = LookupDC(hdc);
    if (!dc) return CLR_INVALID;
    // Colors are kept to their low 24 bits; the previous color is returned.
    return std::exchange(dc->textColor, color & 0xFFFFFF);
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    auto dc = LookupDC(hdc);
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->bkColor, color & 0xFFFFFF);
}

int SetBkMode(HDC hdc, int mode) {
    auto dc = LookupDC(hdc);
    // Returns the previous mode, or 0 for a mode other than OPAQUE or TRANSPARENT.
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    return std::exchange(dc->bkMode, mode);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
    auto d = LookupDC(dest);
    auto s = LookupDC(src);
    // The error is set here only when both DCs exist, since LookupDC already reported a bad
    // handle.
    if (!d || !s || rop != SRCCOPY) {
        if (d && s) SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The source origin moves with the clipped destination, keeping pixels aligned. With clip
    // {0,0,100,100}, x=-10, y=5, w=50, h=20 gives x=0, width 40 and sx+10. A fully clipped copy
    // gets a non-positive size, and CopySurface then skips it.
    if (d->hasClip) {
        const RECT c = ClipOf(*d, RECT{x, y, x + width, y + height});
        sx += c.left - x;
        sy += c.top - y;
        x = c.left;
        y = c.top;
        width = c.right - c.left;
        height = c.bottom - c.top;
    }
    CopySurface(*d->target, x, y, width, height, *s->target, sx, sy);
    MarkDrawn(*d);
    return TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto dc = LookupDC(hdc);
    // Reads ignore the DC's clip and check only the surface bounds.
    if (!dc || !dc->target->contains(x, y)) return CLR_INVALID;
    return ColorRefOf(dc->target->row(y)[x]);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto dc = LookupDC(hdc);
    if (!dc || !dc->target->contains(x, y)) return CLR_INVALID;
    // The write ignores the DC's clip; the returned color is the requested one masked to 24 bits.
    dc->target->row(y)[x] = ArgbOf(color);
    MarkDrawn(*dc);
    return color & 0xFFFFFF;
}
