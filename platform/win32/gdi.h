// GDI objects behind the handles of dc.cpp, bitmap.cpp and gdi.cpp, and what
// the class library reaches directly: a bitmap's or a DC's surface.
#pragma once

#include "win32/Handles.h"
#include "win32/Windows.h"
#include "win32/driver/Surface.h"

#include <memory>

namespace pellumo::win32 {

struct GdiObject : HandleObject {
    bool isGdiObject() const override { return true; }
};

struct BitmapObject : GdiObject {
    std::shared_ptr<Surface> surface = std::make_shared<Surface>();
};

struct FontObject : GdiObject {
    FontSpec spec;
};

struct BrushObject : GdiObject {
    COLORREF color = 0;
};

struct DCObject : HandleObject {
    HWND window = nullptr;               // a window DC (GetDC, BeginPaint)
    std::shared_ptr<Surface> target;     // what the DC draws on
    HBITMAP bitmap = nullptr;            // selected into a memory DC
    HFONT font = nullptr;
    FontSpec fontSpec;
    HBRUSH brush = nullptr;
    COLORREF brushColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    bool hasClip = false;
    RECT clip{};
    bool drawn = false;  // a window DC that was drawn on shows its surface on release
};

std::shared_ptr<DCObject> LookupDC(HDC hdc);
std::shared_ptr<Surface> BitmapSurface(HBITMAP bitmap);
// A bitmap handle over an existing surface (shared, not copied).
HBITMAP CreateBitmapOnSurface(std::shared_ptr<Surface> surface);
HFONT CreateFontFromSpec(const FontSpec& spec);

}  // namespace pellumo::win32
