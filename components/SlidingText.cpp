#include "components/SlidingText.h"

#include "vcl/Forms.h"

#include <algorithm>

using namespace vcl;

namespace components {
namespace {

constexpr int Step = 5;
// A text wider than this is drawn step by step rather than held in a strip.
constexpr int LongestStrip = 16384;

void ShrinkRect(TRect& R, int By) { R = Rect(R.Left + By, R.Top + By, R.Right - By, R.Bottom - By); }

}  // namespace

TSlidingText::TSlidingText(TComponent* AOwner) : TCustomPanel(AOwner) {
    FActive = false;
    FText.clear();
    FDirection = tdLeft;
    FSpeedInterval = 100;
    FTimer = new TTimer(this);
    FTimer->SetEnabled(false);
    FTimer->SetOnTimer([this](TObject* Sender) { Tick(Sender); });
    FTimer->SetInterval(100);
    FStartPosition = 1;
    FPosition = 0;
    FBuffer = new TImage(this);
    FBuffer->SetVisible(false);
    FBuffer->SetTop(0);
    FBuffer->SetLeft(0);
    SetCaption("");
    SetColor(clBlack);
}

TSlidingText::~TSlidingText() {
    SetActive(false);
    FTimer->SetEnabled(false);
    FTimer->SetOnTimer(nullptr);
    TObject::Free(FTimer);
    TObject::Free(FBuffer);
    FreeCanvasHandle();
}

void TSlidingText::SetActive(bool Value) {
    if (Value == FActive) return;
    FTimer->SetEnabled(Value);
    FActive = Value;
}

void TSlidingText::SetSpeedInterval(TSpeedInterval Value) {
    Value = std::clamp<TSpeedInterval>(Value, 1, 10000);
    if (FActive) FTimer->SetEnabled(false);
    if (Value != FSpeedInterval) {
        FTimer->SetInterval(Value);
        FSpeedInterval = Value;
    }
    if (FActive) FTimer->SetEnabled(true);
}

// The offset stays: who starts a new text sets StartPosition.
void TSlidingText::SetText(const std::string& Value) {
    if (FActive) FTimer->SetEnabled(false);
    FText = Value;
    TRect r;
    PrepareCanvas(true, r);
    FreeCanvasHandle();
    if (FActive) FTimer->SetEnabled(true);
}

void TSlidingText::PrepareCanvas(bool Fill, TRect& R) {
    R = ClientRect();
    ShrinkRect(R, BorderWidth());
    if (BevelOuter() != bvNone) ShrinkRect(R, BevelWidth());
    if (BevelInner() != bvNone) ShrinkRect(R, BevelWidth());
    ShrinkRect(R, 4);
    TBrush* brush = Canvas()->Brush();
    brush->SetColor(Color());
    brush->SetStyle(TBrushStyle::bsSolid);
    if (Fill) Canvas()->FillRect(R);
}

void TSlidingText::Tick(TObject* Sender) {
    TRect r;
    PrepareCanvas(false, r);
    FBuffer->SetHeight(r.Bottom - r.Top);
    FBuffer->SetWidth(r.Right - r.Left);
    TCanvas* buffer = FBuffer->Canvas();
    buffer->Brush()->SetColor(Canvas()->Brush()->Color());
    buffer->Font()->Assign(Canvas()->Font());
    switch (FDirection) {
    case tdLeft: {
        // Width is the whole panel's: a pass starts beyond the inner area.
        DrawFrame(Width() - FPosition, r);
        FPosition += Step;
        const bool passOver = FPosition >= TextWidth() + Width();
        FreeCanvasHandle();
        if (passOver) {
            FPosition = 0;
            if (OnShowingTextARoundIsOver) OnShowingTextARoundIsOver(Sender);
        }
        Application->ProcessMessages();
        break;
    }
    case tdRight: {
        DrawFrame(FPosition + 3, r);
        FPosition += Step;
        if (FPosition >= r.Right) {
            FPosition = r.Left - TextWidth();
            FreeCanvasHandle();
            if (OnShowingTextARoundIsOver) OnShowingTextARoundIsOver(Sender);
        }
        FreeCanvasHandle();
        break;
    }
    case tdNone:
        Canvas()->Font()->SetColor(FTextColor);
        Canvas()->TextOut(0, 0, FText);
        FreeCanvasHandle();
        break;
    }
}

void TSlidingText::DrawFrame(int X, const TRect& R) {
    TCanvas* buffer = FBuffer->Canvas();
    const int width = FBuffer->Picture()->Width(), height = FBuffer->Picture()->Height();
    buffer->FillRect(Rect(0, 0, width, height));
    buffer->Font()->SetColor(FTextColor);
    if (FText.empty()) {
        // nothing to show
    } else if (PrepareStrip(buffer, height)) {
        BitBlt(buffer->Handle(), X - FStripMargin, 0, FStrip->Width(), height, FStrip->Canvas()->Handle(), 0, 0,
               SRCCOPY);
    } else {
        buffer->TextOut(X, 0, FText);
    }
    BitBlt(Canvas()->Handle(), R.Left, R.Top, width, height, buffer->Handle(), 0, 0, SRCCOPY);
}

// Laying out the text costs far more than copying its pixels: it is drawn
// once per text, font, colours and height, on the buffer's background.
bool TSlidingText::PrepareStrip(TCanvas* Buffer, int Height) {
    TFont* font = Buffer->Font();
    const TStripKey key{FText, font->Name(), font->Height(), Height, font->Style(), font->Color(),
                        Buffer->Brush()->Color()};
    if (FStripDrawn && key == FStripKey) return true;
    FStripDrawn = false;
    const SIZE extent = Buffer->TextExtent(FText);
    // Italic and overhanging glyphs reach past the advance by less than a line's height.
    const int margin = extent.cy;
    if (extent.cx + 2 * margin > LongestStrip) return false;
    if (!FStrip) FStrip = std::make_unique<TBitmap>();
    FStrip->SetSize(extent.cx + 2 * margin, Height);
    TCanvas* strip = FStrip->Canvas();
    strip->Brush()->Assign(Buffer->Brush());
    strip->Font()->Assign(font);
    strip->FillRect(Rect(0, 0, FStrip->Width(), Height));
    strip->TextOut(margin, 0, FText);
    FStripKey = key;
    FStripMargin = margin;
    FStripDrawn = true;
    return true;
}

// Measured once per text and font: a pass's end is checked every step.
int TSlidingText::TextWidth() {
    TFont* font = Canvas()->Font();
    if (FText != FWidthText || font->Name() != FWidthFont || font->Height() != FWidthHeight ||
        !(font->Style() == FWidthStyle)) {
        FTextWidth = Canvas()->TextWidth(FText);
        FWidthText = FText;
        FWidthFont = font->Name();
        FWidthHeight = font->Height();
        FWidthStyle = font->Style();
    }
    return FTextWidth;
}

// The buffer's bitmap keeps the size it had when first drawn on: a new
// buffer takes the new inner size at the next tick.
void TSlidingText::WMSize(TMessage&) {
    FPosition = 0;
    TObject::Free(FBuffer);
    FBuffer = new TImage(this);
    FBuffer->SetVisible(false);
}

void TSlidingText::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_SIZE) WMSize(Message);
    TCustomPanel::Dispatch(Message);
}

}  // namespace components
