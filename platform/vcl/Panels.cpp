/*
 * TCustomPanel paints a single frame, an outer bevel, a border ring in Color, an inner bevel, a
 * filled middle and a centred caption, each inside the last, and AdjustClientRect adds up the same
 * widths so aligned children start where the drawing stops. Its canvas holds the paint DC only
 * inside PaintWindow, with FPainting set; outside a paint, Canvas borrows a window DC, which
 * FreeCanvasHandle gives back before the next paint and at destruction. Each setter stores its
 * value, realigns the children and invalidates.
 */
#include "vcl/Panels.h"

namespace vcl {
namespace {

// Bevels in the desktop's 3D colours; the single border is the window frame.
constexpr TColor BevelLight = clBtnHighlight;
constexpr TColor BevelDark = clBtnShadow;
constexpr TColor FrameColor = clWindowFrame;

}  // namespace

TCustomPanel::TCustomPanel(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {
    FWidth = 185;
    FHeight = 41;
    // Paint covers the whole client area.
    ControlStyle.Include(csOpaque);
}

TCustomPanel::~TCustomPanel() { FreeCanvasHandle(); }

void TCustomPanel::SetBevelInner(TBevelCut Value) {
    FBevelInner = Value;
    AlignControls();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
    FBevelOuter = Value;
    AlignControls();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int Value) {
    // Clamped to at least 1: 0 or -3 becomes 1.
    FBevelWidth = Value < 1 ? 1 : Value;
    AlignControls();
    Invalidate();
}

void TCustomPanel::SetBorderWidth(int Value) {
    FBorderWidth = Value < 0 ? 0 : Value;
    AlignControls();
    Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
    FBorderStyle = Value;
    AlignControls();
    Invalidate();
}

TCanvas* TCustomPanel::Canvas() {
    // While painting, the canvas already holds the paint DC; outside a paint, a window DC is taken
    // once and reused until FreeCanvasHandle.
    if (!FPainting && !FCanvas->Handle()) {
        FWindowDC = GetDC(Handle());
        FCanvas->SetHandle(FWindowDC);
        FCanvas->Font()->Assign(Font());
    }
    return FCanvas.get();
}

void TCustomPanel::FreeCanvasHandle() {
    if (!FWindowDC) return;
    FCanvas->SetHandle(nullptr);
    if (FHandle) ReleaseDC(FHandle, FWindowDC);
    FWindowDC = nullptr;
}

void TCustomPanel::PaintWindow(HDC DC) {
    FreeCanvasHandle();
    FPainting = true;
    FCanvas->SetHandle(DC);
    FCanvas->Font()->Assign(Font());
    // Unbinding and clearing FPainting on the way out, even when Paint throws, lets a later Canvas
    // call take a window DC again.
    try {
        Paint();
        TWinControl::PaintWindow(DC);
    } catch (...) {
        FCanvas->SetHandle(nullptr);
        FPainting = false;
        throw;
    }
    FCanvas->SetHandle(nullptr);
    FPainting = false;
}

void TCustomPanel::AdjustClientRect(TRect& Rect) {
    // Must add up what Paint draws: bsSingle, border 3, and raised outer and lowered inner bevels
    // of width 2 give 1+3+2+2 = 8, so (0,0,100,50) becomes (8,8,92,42).
    int inset = FBorderWidth;
    if (FBorderStyle == TBorderStyle::bsSingle) ++inset;
    if (FBevelOuter != bvNone) inset += FBevelWidth;
    if (FBevelInner != bvNone) inset += FBevelWidth;
    Rect = vcl::Rect(Rect.Left + inset, Rect.Top + inset, Rect.Right - inset, Rect.Bottom - inset);
}

void TCustomPanel::Frame3D(TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
    TBrush* brush = FCanvas->Brush();
    // Each pass draws one ring and shrinks Rect by a pixel, so Rect comes back as the inside; the
    // bottom and right strokes go last and take the bottom-left and top-right corners. Width 0
    // draws nothing.
    for (int i = 0; i < Width; ++i) {
        brush->SetColor(TopColor);
        FCanvas->FillRect(vcl::Rect(Rect.Left, Rect.Top, Rect.Right, Rect.Top + 1));
        FCanvas->FillRect(vcl::Rect(Rect.Left, Rect.Top, Rect.Left + 1, Rect.Bottom));
        brush->SetColor(BottomColor);
        FCanvas->FillRect(vcl::Rect(Rect.Left, Rect.Bottom - 1, Rect.Right, Rect.Bottom));
        FCanvas->FillRect(vcl::Rect(Rect.Right - 1, Rect.Top, Rect.Right, Rect.Bottom));
        Rect = vcl::Rect(Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1);
    }
}

void TCustomPanel::Bevel(TRect& Rect, TBevelCut Cut) {
    if (Cut == bvNone) return;
    // Lowered puts the dark colour top and left; any other cut, bvSpace too, draws raised.
    const bool lowered = Cut == bvLowered;
    Frame3D(Rect, lowered ? BevelDark : BevelLight, lowered ? BevelLight : BevelDark, FBevelWidth);
}

void TCustomPanel::Paint() {
    TRect r = ClientRect();
    if (FBorderStyle == TBorderStyle::bsSingle) Frame3D(r, FrameColor, FrameColor, 1);
    Bevel(r, FBevelOuter);
    Frame3D(r, FColor, FColor, FBorderWidth);
    Bevel(r, FBevelInner);
    TBrush* brush = FCanvas->Brush();
    brush->SetColor(FColor);
    brush->SetStyle(TBrushStyle::bsSolid);
    FCanvas->FillRect(r);
    if (FCaption.empty()) return;
    const SIZE extent = FCanvas->TextExtent(FCaption);
    brush->SetStyle(TBrushStyle::bsClear);
    // Centred by halving the spare space: 40 pixels of text in 100 gives Left+30; TextRect clips a
    // longer caption to r.
    FCanvas->TextRect(r, r.Left + (r.Width() - extent.cx) / 2, r.Top + (r.Height() - extent.cy) / 2, FCaption);
    brush->SetStyle(TBrushStyle::bsSolid);
}

}  // namespace vcl
