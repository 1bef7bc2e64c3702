#include "vcl/Office97Btn.h"

#include "vcl/widgetset/QtControl.h"

namespace vcl {

// Placeholder until the button's widget lands: state only.
TOffice97Button::TOffice97Button(TComponent* AOwner) : TWidgetControl(AOwner), FHoverFont(std::make_unique<TFont>()) {
    SetBounds(0, 0, 75, 25);
}
TOffice97Button::~TOffice97Button() { DestroyWidget(); }
void TOffice97Button::SetHoverFont(TFont* Value) { FHoverFont->Assign(Value); }
void TOffice97Button::SetFont(TFont* Value) { Font()->Assign(Value); }
void TOffice97Button::SetOffice2000Look(bool Value) { FOffice2000Look = Value; }
void TOffice97Button::SetShowGlyph(bool Value) { FShowGlyph = Value; }
void TOffice97Button::SetWordWrap(bool Value) { FWordWrap = Value; }
void TOffice97Button::SetControlType(TOffice97ButtonType Value) { FControlType = Value; }
void TOffice97Button::SetInactiveColor(TColor Value) { FInactiveColor = Value; }
void TOffice97Button::FitHeight() { SetHeight(20); }
std::unique_ptr<widgetset::QtControl> TOffice97Button::CreateWidget() { return nullptr; }
void TOffice97Button::InitWidget() {}
void TOffice97Button::TextChanged() {}
void TOffice97Button::FontChanged() { TWidgetControl::FontChanged(); }
void TOffice97Button::LookChanged() {}

}  // namespace vcl
