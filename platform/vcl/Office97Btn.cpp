#include "vcl/Office97Btn.h"

#include "vcl/widgetset/QtOffice97Btn.h"

#include <algorithm>

namespace vcl {
namespace {

using widgetset::Office97Glyph;

widgetset::NativeFont NativeOf(const TFont* font) {
    widgetset::NativeFont f;
    f.name = font->Name();
    f.height = font->Height();
    f.bold = font->Style().Contains(fsBold);
    f.italic = font->Style().Contains(fsItalic);
    f.underline = font->Style().Contains(fsUnderline);
    f.color = ColorToRGB(font->Color());
    return f;
}

// The height of Text in Font as DrawText lays it out in Width.
int TextHeight(TFont* Font, const std::string& Text, int Width, UINT Flags) {
    TCanvas measure;
    measure.Font()->Assign(Font);
    HDC dc = CreateCompatibleDC(nullptr);
    measure.SetHandle(dc);
    RECT r{0, 0, std::max(Width, 1), 0};
    const int height = DrawTextA(measure.Handle(), Text.c_str(), static_cast<int>(Text.size()), &r, Flags | DT_CALCRECT);
    measure.SetHandle(nullptr);
    DeleteDC(dc);
    return height;
}

}  // namespace

TOffice97Button::TOffice97Button(TComponent* AOwner) : TWidgetControl(AOwner), FHoverFont(std::make_unique<TFont>()) {
    SetBounds(0, 0, 75, 25);
    FHoverFont->OnChange = [this](TObject*) { LookChanged(); };
}

TOffice97Button::~TOffice97Button() { DestroyWidget(); }

void TOffice97Button::SetHoverFont(TFont* Value) { FHoverFont->Assign(Value); }
void TOffice97Button::SetFont(TFont* Value) { Font()->Assign(Value); }

void TOffice97Button::SetOffice2000Look(bool Value) {
    FOffice2000Look = Value;
    LookChanged();
}

void TOffice97Button::SetShowGlyph(bool Value) {
    FShowGlyph = Value;
    LookChanged();
}

void TOffice97Button::SetWordWrap(bool Value) {
    FWordWrap = Value;
    LookChanged();
}

void TOffice97Button::SetControlType(TOffice97ButtonType Value) {
    FControlType = Value;
    LookChanged();
}

void TOffice97Button::SetInactiveColor(TColor Value) {
    FInactiveColor = Value;
    LookChanged();
}

// A command button has no glyph; the others show theirs when ShowGlyph.
bool TOffice97Button::HasGlyph() const { return FShowGlyph && FControlType != bsButton; }

// The button's height rule: three pixels above and three below the taller
// of the glyph and the caption. The caption is laid out as it is painted:
// wrapped (WordWrap) to the room right of the glyph, otherwise one line;
// measured in both fonts, so that the hover font never needs more room than
// the button has. Equal captions, fonts and looks give equal heights.
void TOffice97Button::FitHeight() {
    using namespace widgetset::office97;
    const int room = FWidth - TextLeft(HasGlyph()) - kMargin;
    const UINT flags = FWordWrap ? DT_WORDBREAK : DT_SINGLELINE;
    int content = HasGlyph() ? kGlyphSize : 0;
    content = std::max(content, TextHeight(Font(), FCaption, room, flags));
    content = std::max(content, TextHeight(FHoverFont.get(), FCaption, room, flags));
    SetHeight(content + 2 * kPadding);
}

std::unique_ptr<widgetset::NativeControl> TOffice97Button::CreateWidget() {
    auto button = std::make_unique<widgetset::QtOffice97Button>(FHandle);
    button->Face = [this] { return Face(); };
    button->OnClick = [this] { Click(); };
    return button;
}

void TOffice97Button::InitWidget() {
    auto* b = Native<widgetset::QtOffice97Button>();
    b->SetCaption(FCaption);
    b->Refresh();
}

void TOffice97Button::TextChanged() {
    TWidgetControl::TextChanged();
    if (auto* b = Native<widgetset::QtOffice97Button>()) {
        b->SetCaption(FCaption);
        b->Refresh();
    }
}

void TOffice97Button::FontChanged() {
    TWidgetControl::FontChanged();
    LookChanged();
}

void TOffice97Button::Invalidate() {
    TWidgetControl::Invalidate();
    LookChanged();
}

void TOffice97Button::KeyDown(WORD& Key, TShiftState Shift) {
    TWidgetControl::KeyDown(Key, Shift);
    if (Key == VK_RETURN && FEnabled) {
        Key = 0;
        Click();
    }
}

void TOffice97Button::LookChanged() {
    if (auto* b = Native<widgetset::QtOffice97Button>()) b->Refresh();
}

widgetset::Office97Face TOffice97Button::Face() const {
    widgetset::Office97Face f;
    f.caption = FCaption;
    f.font = NativeOf(Font());
    f.hoverFont = NativeOf(FHoverFont.get());
    f.color = ColorToRGB(FColor);
    f.inactiveColor = ColorToRGB(FInactiveColor);
    f.office2000Look = FOffice2000Look;
    if (HasGlyph()) {
        switch (FControlType) {
        case bsRadioButton: f.glyph = Office97Glyph::Bullet; break;
        case bsHintButton: f.glyph = Office97Glyph::Bulb; break;
        case bsUpButton: f.glyph = Office97Glyph::Up; break;
        case bsDownButton: f.glyph = Office97Glyph::Down; break;
        case bsButton: break;
        }
    }
    f.wordWrap = FWordWrap;
    f.command = FControlType == bsButton;
    f.handCursor = Cursor == crHandPoint;
    f.tabStop = TabStop;
    return f;
}

}  // namespace vcl
