/*
 * Both buttons own a glyph bitmap whose change hook hands the picture to the native button.
 * Setters keep their value in a field and pass it on only when the native button exists;
 * InitWidget replays the caption, the flat state and the glyph once it is made. ShowGlyph sends
 * the surface's pixels with their size, or a zero size with no pixels to clear the picture.
 */
#include "vcl/Buttons.h"

#include "vcl/widgetset/QtStdCtrls.h"
#include "win32/driver/Surface.h"

namespace vcl {

TSpeedButton::TSpeedButton(TComponent* AOwner) : TWidgetControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
    FWidth = 23;
    FHeight = 22;
    TabStop = false;
    FGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
}

// The native button's click hook captures this, so the widget is destroyed here, while the button
// is still whole.
TSpeedButton::~TSpeedButton() { DestroyWidget(); }

std::unique_ptr<widgetset::NativeControl> TSpeedButton::CreateWidget() {
    auto button = std::make_unique<widgetset::QtButton>(FHandle, true);
    button->OnClick = [this] { Click(); };
    return button;
}

void TSpeedButton::InitWidget() {
    auto* b = Native<widgetset::QtButton>();
    b->SetCaption(FCaption);
    b->SetFlat(FFlat);
    GlyphChanged();
}

void TSpeedButton::TextChanged() {
    TWidgetControl::TextChanged();
    if (auto* b = Native<widgetset::QtButton>()) b->SetCaption(FCaption);
}

void TSpeedButton::SetFlat(bool Value) {
    FFlat = Value;
    if (auto* b = Native<widgetset::QtButton>()) b->SetFlat(Value);
}

namespace {

void ShowGlyph(widgetset::QtButton* Button, const TBitmap& Glyph) {
    if (!Button) return;
    const auto surface = Glyph.Surface();
    if (!surface || Glyph.Empty()) Button->SetGlyph(0, 0, nullptr);
    else Button->SetGlyph(surface->width, surface->height, surface->pixels.data());
}

}  // namespace

void TSpeedButton::GlyphChanged() { ShowGlyph(Native<widgetset::QtButton>(), *FGlyph); }

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(std::make_unique<TBitmap>()) {
    FGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
}

void TBitBtn::InitWidget() {
    TButton::InitWidget();
    GlyphChanged();
}

void TBitBtn::GlyphChanged() { ShowGlyph(Native<widgetset::QtButton>(), *FGlyph); }

}  // namespace vcl
