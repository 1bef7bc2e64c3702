// TSpeedButton: a small button with a picture (glyph) and a hint, over a
// native tool button. TBitBtn: a push button with a glyph beside its
// caption.
#pragma once

#include "vcl/StdCtrls.h"

#include <memory>

namespace vcl {

class TSpeedButton : public TWidgetControl {
public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;

    // The picture; the colour of its bottom-left pixel is see-through.
    TBitmap* Glyph() const { return FGlyph.get(); }
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);

protected:
    std::unique_ptr<widgetset::NativeControl> CreateWidget() override;
    void InitWidget() override;
    void TextChanged() override;

private:
    void GlyphChanged();
    std::unique_ptr<TBitmap> FGlyph;
    bool FFlat = false;
};

class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* AOwner);

    // The picture, left of the caption; the colour of its bottom-left pixel
    // is see-through.
    TBitmap* Glyph() const { return FGlyph.get(); }

protected:
    void InitWidget() override;

private:
    void GlyphChanged();
    std::unique_ptr<TBitmap> FGlyph;
};

}  // namespace vcl
