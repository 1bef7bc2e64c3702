// A panel that scrolls one line of text through its inner area, a few
// pixels per timer tick, and reports each finished pass. Every step is
// composed off-screen and copied to the panel in one piece; the text is
// drawn once into a strip, and a step copies the strip's visible part.
#pragma once

#include "vcl/ExtCtrls.h"
#include "vcl/Panels.h"

#include <cstdint>
#include <memory>
#include <string>

namespace components {

enum class TDirection : uint8_t { tdLeft, tdRight, tdNone };
inline constexpr TDirection tdLeft = TDirection::tdLeft;
inline constexpr TDirection tdRight = TDirection::tdRight;
inline constexpr TDirection tdNone = TDirection::tdNone;

// The timer period in milliseconds, 1 to 10000.
using TSpeedInterval = uint16_t;

class TSlidingText : public vcl::TCustomPanel {
public:
    explicit TSlidingText(vcl::TComponent* AOwner);
    ~TSlidingText() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    TDirection Direction() const { return FDirection; }
    void SetDirection(TDirection Value) { FDirection = Value; }
    TSpeedInterval SpeedInterval() const { return FSpeedInterval; }
    void SetSpeedInterval(TSpeedInterval Value);
    std::string Text() const { return FText; }
    void SetText(const std::string& Value);
    vcl::TColor TextColor() const { return FTextColor; }
    void SetTextColor(vcl::TColor Value) { FTextColor = Value; }
    // Reads 1 whatever was written; writing sets the offset of the next tick.
    int StartPosition() const { return FStartPosition; }
    void SetStartPosition(int Value) { FPosition = Value; }

    // Fired at the end of each pass of tdLeft and tdRight; Sender is the
    // internal timer.
    vcl::TNotifyEvent OnShowingTextARoundIsOver;

    // One step (the timer's OnTimer).
    void Tick(vcl::TObject* Sender);

    void Dispatch(vcl::TMessage& Message) override;

protected:
    // The inner rectangle: the client area inside the border, the bevels and
    // 4 pixels more; sets the panel brush and, with Fill, clears it.
    void PrepareCanvas(bool Fill, vcl::TRect& R);
    void WMSize(vcl::TMessage& Message);

private:
    void DrawFrame(int X, const vcl::TRect& R);
    // Draws the text into the strip unless the strip already shows it as the
    // buffer would; false when the text is too long for a strip.
    bool PrepareStrip(vcl::TCanvas* Buffer, int Height);
    int TextWidth();

    // What the strip was drawn with.
    struct TStripKey {
        std::string Text, FontName;
        int FontHeight = 0, Height = 0;
        vcl::TFontStyles FontStyle;
        vcl::TColor TextColor = vcl::clBlack, Background = vcl::clBlack;
        bool operator==(const TStripKey&) const = default;
    };

    bool FActive = false;
    std::string FText;
    TDirection FDirection = tdLeft;
    TSpeedInterval FSpeedInterval = 100;
    vcl::TTimer* FTimer = nullptr;
    vcl::TImage* FBuffer = nullptr;
    vcl::TColor FTextColor = vcl::clBlack;
    int FStartPosition = 1;
    int FPosition = 0;
    std::unique_ptr<vcl::TBitmap> FStrip;
    TStripKey FStripKey;
    bool FStripDrawn = false;
    int FStripMargin = 0;  // room left and right of the text for glyphs reaching past it
    // The text's width in the panel's font, and what it was measured for.
    int FTextWidth = 0;
    std::string FWidthText, FWidthFont;
    int FWidthHeight = 0;
    vcl::TFontStyles FWidthStyle;
};

}  // namespace components
