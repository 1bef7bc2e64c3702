// TOffice97Button: the flat button of the balloon. It shows its caption
// (word-wrapped when asked) in Font, or in HoverFont while the mouse is over
// it, on Color, with an optional glyph that tells its kind: a command
// button, a topic (radio or hint bullet) or a page arrow (up or down).
// Office2000Look draws the flat frame of that look instead of the classic
// raised one.
#pragma once

#include "vcl/StdCtrls.h"

#include <memory>

namespace vcl::widgetset {
struct Office97Face;
}

namespace vcl {

enum class TOffice97ButtonType { bsButton, bsRadioButton, bsUpButton, bsDownButton, bsHintButton };
inline constexpr TOffice97ButtonType bsButton = TOffice97ButtonType::bsButton;
inline constexpr TOffice97ButtonType bsRadioButton = TOffice97ButtonType::bsRadioButton;
inline constexpr TOffice97ButtonType bsUpButton = TOffice97ButtonType::bsUpButton;
inline constexpr TOffice97ButtonType bsDownButton = TOffice97ButtonType::bsDownButton;
inline constexpr TOffice97ButtonType bsHintButton = TOffice97ButtonType::bsHintButton;

class TOffice97Button : public TWidgetControl {
public:
    explicit TOffice97Button(TComponent* AOwner);
    ~TOffice97Button() override;

    // The font while the mouse is over the button.
    TFont* HoverFont() const { return FHoverFont.get(); }
    void SetHoverFont(TFont* Value);
    void SetFont(TFont* Value);
    bool Office2000Look() const { return FOffice2000Look; }
    void SetOffice2000Look(bool Value);
    bool ShowGlyph() const { return FShowGlyph; }
    void SetShowGlyph(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    TOffice97ButtonType ControlType() const { return FControlType; }
    void SetControlType(TOffice97ButtonType Value);
    // The button answers Escape in its form.
    bool Cancel = false;
    // The text colour while the button is disabled.
    TColor InactiveColor() const { return FInactiveColor; }
    void SetInactiveColor(TColor Value);
    // Sets Height to what the caption (wrapped to the width when WordWrap)
    // and the glyph need.
    void FitHeight();

protected:
    std::unique_ptr<widgetset::NativeControl> CreateWidget() override;
    void InitWidget() override;
    void TextChanged() override;
    void FontChanged() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;

public:
    // Also repaints the widget (Color and Enabled change through here).
    void Invalidate() override;

private:
    void LookChanged();
    bool HasGlyph() const;
    widgetset::Office97Face Face() const;
    std::unique_ptr<TFont> FHoverFont;
    bool FOffice2000Look = false;
    bool FShowGlyph = true;
    bool FWordWrap = false;
    TOffice97ButtonType FControlType = bsButton;
    TColor FInactiveColor = clGray;
};

}  // namespace vcl
