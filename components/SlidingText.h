// A panel that scrolls one line of text through its inner area, a few
// pixels per timer tick, and reports each finished pass. Every step is
// composed off-screen and copied to the panel in one piece.
#pragma once

#include "vcl/ExtCtrls.h"
#include "vcl/Panels.h"

#include <cstdint>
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

    bool FActive = false;
    std::string FText;
    TDirection FDirection = tdLeft;
    TSpeedInterval FSpeedInterval = 100;
    vcl::TTimer* FTimer = nullptr;
    vcl::TImage* FBuffer = nullptr;
    vcl::TColor FTextColor = vcl::clBlack;
    int FStartPosition = 1;
    int FPosition = 0;
};

}  // namespace components
