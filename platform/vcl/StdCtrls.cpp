#include "vcl/StdCtrls.h"

namespace vcl {

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    FWidth = 65;
    FHeight = 17;
}

void TLabel::SetAutoSize(bool Value) {
    FAutoSize = Value;
    AdjustBounds();
}

void TLabel::SetTransparent(bool Value) {
    FTransparent = Value;
    Invalidate();
}

void TLabel::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    Invalidate();
}

void TLabel::Loaded() {
    TGraphicControl::Loaded();
    AdjustBounds();
}

void TLabel::FontChanged() {
    AdjustBounds();
    Invalidate();
}

// With AutoSize the label is exactly as large as its text.
void TLabel::AdjustBounds() {
    if (!FAutoSize) return;
    Canvas()->Font()->Assign(Font());
    const SIZE extent = Canvas()->TextExtent(FCaption.empty() ? " " : FCaption);
    SetBounds(FLeft, FTop, FCaption.empty() ? 0 : extent.cx, extent.cy);
}

void TLabel::Paint() {
    TCanvas* canvas = Canvas();
    canvas->Font()->Assign(Font());
    if (!FTransparent) {
        canvas->Brush()->SetColor(FColor);
        canvas->FillRect(ClientRect());
    }
    canvas->Brush()->SetStyle(TBrushStyle::bsClear);
    const int width = canvas->TextWidth(FCaption);
    int x = 0;
    if (FAlignment == TAlignment::taRightJustify) x = FWidth - width;
    if (FAlignment == TAlignment::taCenter) x = (FWidth - width) / 2;
    canvas->TextOut(x, 0, FCaption);
}

}  // namespace vcl
