// TCustomPanel and TPanel: a windowed control with a caption and bevels.
// Its canvas draws on the paint DC while it paints and on a DC of its window
// otherwise, so descendants can draw between paints too.
#pragma once

#include "vcl/Controls.h"

#include <memory>

namespace vcl {

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
inline constexpr TBevelCut bvNone = TBevelCut::bvNone;
inline constexpr TBevelCut bvLowered = TBevelCut::bvLowered;
inline constexpr TBevelCut bvRaised = TBevelCut::bvRaised;
inline constexpr TBevelCut bvSpace = TBevelCut::bvSpace;

enum class TBorderStyle { bsNone, bsSingle };

class TCustomPanel : public TWinControl {
public:
    explicit TCustomPanel(TComponent* AOwner);
    ~TCustomPanel() override;

    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);

    TCanvas* Canvas();

protected:
    void PaintWindow(HDC DC) override;
    // Aligned controls sit inside the border and the bevels.
    void AdjustClientRect(TRect& Rect) override;
    // Background in Color, the bevels, the caption in the middle.
    virtual void Paint();
    // Gives back the window DC that Canvas took outside a paint, so that
    // what was drawn shows.
    void FreeCanvasHandle();

private:
    void Frame3D(TRect& Rect, TColor TopColor, TColor BottomColor, int Width);
    void Bevel(TRect& Rect, TBevelCut Cut);

    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TBorderStyle FBorderStyle = TBorderStyle::bsNone;
    std::unique_ptr<TCanvas> FCanvas;
    HDC FWindowDC = nullptr;
    bool FPainting = false;
};

class TPanel : public TCustomPanel {
public:
    using TCustomPanel::TCustomPanel;
};

}  // namespace vcl
