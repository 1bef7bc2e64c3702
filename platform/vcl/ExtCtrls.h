// TImage (a picture on its parent), TShape (a filled rectangle with an
// outline) and TTimer (OnTimer on the GUI thread).
#pragma once

#include "vcl/Controls.h"

namespace vcl {

class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;

    TPicture* Picture() const { return FPicture.get(); }
    // The picture's canvas; an empty picture becomes a bitmap of the image's size.
    TCanvas* Canvas();
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool Center = false;
    bool Stretch = false;
    bool Transparent = false;

    // The picture's own change event runs this unless replaced.
    void PictureChanged(TObject* Sender);

protected:
    void Paint() override;

private:
    std::unique_ptr<TPicture> FPicture;
    bool FAutoSize = false;
};

// The pen of a shape's outline.
class TPen : public TPersistent {
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) {
        FColor = Value;
        if (OnChange) OnChange(this);
    }
    TNotifyEvent OnChange;

private:
    TColor FColor = clBlack;
};

// A rectangle filled with Brush and outlined 1 pixel wide with Pen.
class TShape : public TGraphicControl {
public:
    explicit TShape(TComponent* AOwner);
    ~TShape() override;
    TBrush* Brush() const { return FBrush.get(); }
    TPen* Pen() const { return FPen.get(); }

protected:
    void Paint() override;

private:
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TPen> FPen;
};

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    UINT Interval() const { return FInterval; }
    void SetInterval(UINT Value);
    TNotifyEvent OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);

private:
    void UpdateTimer();
    static void TimerProc(HWND, UINT, uintptr_t id, DWORD);
    bool FEnabled = true;
    UINT FInterval = 1000;
    TNotifyEvent FOnTimer;
    uintptr_t FTimerId = 0;
};

}  // namespace vcl
