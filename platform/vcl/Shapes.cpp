/*
 * TBevel draws its shape over its own bounds as one-pixel filled strips in the desktop's shadow
 * and highlight colours; each setter stores its value and invalidates.
 */
#include "vcl/Shapes.h"

namespace vcl {

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
    FWidth = 50;
    FHeight = 50;
}

void TBevel::SetShape(TBevelShape Value) {
    FShape = Value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value) {
    FStyle = Value;
    Invalidate();
}

// Two lines of shadow and highlight; a frame is a lowered box inside a
// raised one (an etched line).
void TBevel::Paint() {
    TCanvas* c = Canvas();
    const TColor shadow = clBtnShadow;
    const TColor highlight = clBtnHighlight;
    // Lowered puts shadow on the top or left stroke, raised puts highlight there.
    const TColor first = FStyle == TBevelStyle::bsLowered ? shadow : highlight;
    const TColor second = FStyle == TBevelStyle::bsLowered ? highlight : shadow;
    auto line = [&](int x1, int y1, int x2, int y2, TColor color) {
        c->Brush()->SetColor(color);
        // Ends are inclusive: FillRect stops before right and bottom, hence the +1.
        c->FillRect(Rect(x1, y1, x2 + 1, y2 + 1));
    };
    auto box = [&](int l, int t, int r, int b, TColor topLeft, TColor bottomRight) {
        line(l, t, r, t, topLeft);
        line(l, t, l, b, topLeft);
        line(l, b, r, b, bottomRight);
        line(r, t, r, b, bottomRight);
    };
    // Last pixel coordinates: a 50 by 50 bevel gives 49.
    const int w = FWidth - 1, h = FHeight - 1;
    switch (FShape) {
    case TBevelShape::bsBox: box(0, 0, w, h, first, second); break;
    case TBevelShape::bsFrame:
        // A box in the second colour one pixel down and right, then one in the first colour over
        // its top-left, leaves doubled edges.
        box(1, 1, w, h, second, second);
        box(0, 0, w - 1, h - 1, first, first);
        break;
    case TBevelShape::bsTopLine:
        line(0, 0, w, 0, first);
        line(0, 1, w, 1, second);
        break;
    case TBevelShape::bsBottomLine:
        line(0, h - 1, w, h - 1, first);
        line(0, h, w, h, second);
        break;
    case TBevelShape::bsLeftLine:
        line(0, 0, 0, h, first);
        line(1, 0, 1, h, second);
        break;
    case TBevelShape::bsRightLine:
        line(w - 1, 0, w - 1, h, first);
        line(w, 0, w, h, second);
        break;
    case TBevelShape::bsSpacer: break;
    }
}

}  // namespace vcl
