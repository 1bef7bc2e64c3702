// The stage: the shaped, always-on-top window in which the character is
// shown, and the hint bulb in its top right corner.
#pragma once

#include "oaDirect.h"
#include "oaTypes.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

#include <atomic>
#include <cstdint>
#include <memory>

class TAssistantStage;

using vcl::TBiDiMode;

// A shaped button: its window region is the opaque part of glyph 0 of the
// strip "BULBGLYPHS256"; State picks the glyph drawn.
class THintBulb : public vcl::TWinControl {
public:
    explicit THintBulb(vcl::TComponent* AOwner);
    ~THintBulb() override;

    void SetShown(bool Value);
    bool Shown() const { return FShown; }
    void SetState(BYTE Value);
    BYTE State() const { return FState; }
    bool Pressed() const { return FPressed; }
    HRGN Region() const { return FRegion; }
    HPALETTE GetPalette() const { return nullptr; }
    // Where the bulb stands in the stage (Left, Top), as any thread may read
    // it: the engine thread places the bulb's region there.
    POINT Place() const {
        const uint64_t Place = FPlace;
        return POINT{static_cast<int32_t>(Place >> 32), static_cast<int32_t>(Place & 0xFFFFFFFFu)};
    }

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetEnabled(bool Value) override;
    void Dispatch(vcl::TMessage& Message) override;
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;

protected:
    void CreateHandle() override;
    void PaintWindow(HDC DC) override;
    void Paint(HDC DC);
    void CMMouseEnter();
    void CMMouseLeave();

private:
    std::unique_ptr<vcl::TBitmap> FGlyphs;
    HRGN FRegion = nullptr;
    std::atomic<BYTE> FState{0};
    bool FPressed = false;
    std::atomic<bool> FShown{false};
    std::atomic<uint64_t> FPlace{0};  // Left in the high half, Top in the low
    bool FMouseInside = false;
};

class TAssistantStage : public vcl::TCustomForm {
public:
    explicit TAssistantStage(TAssistantDirector* ADirector);
    ~TAssistantStage() override;

    void SetShowing(bool Value);
    bool Showing() const { return FShowing; }
    void UpdateZOrder();
    HPALETTE GetPalette() const;

    // The window the stage is docked into (0: a popup of its own). A change
    // between popup and child makes the window again.
    HWND ParentWindow() const { return FParentWindow; }
    void SetParentWindow(HWND Value);
    // The window handle as the other threads may read it; 0 while none exists.
    HWND StageWindow() const { return FStageWindow; }

    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode Value);
    vcl::TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(vcl::TPopupMenu* Value) { FPopupMenu = Value; }

    void SetEnabled(bool Value) override;
    // The Enabled property as any thread may read it.
    bool EnabledNow() const { return FEnabledNow; }

    void Dispatch(vcl::TMessage& Message) override;
    void MouseMove(vcl::TShiftState Shift, int X, int Y) override;

    TAssistantDirector* const Director;
    THintBulb* const Bulb;
    std::atomic<bool> AppActive{true};
    std::atomic<bool> Draggable{true};
    std::atomic<bool> Dragging{false};
    vcl::TNotifyEvent OnDragStart;
    vcl::TNotifyEvent OnDragging;
    vcl::TNotifyEvent OnDragStop;
    vcl::TNotifyEvent OnResize;

protected:
    void CreateParams(vcl::TCreateParams& Params) override;
    void CreateHandle() override;

private:
    bool Docked() const { return FParentWindow != nullptr; }
    HWND InsertAfter() const { return Docked() ? HWND_TOP : HWND_TOPMOST; }
    void WMPaint(vcl::TMessage& Message);
    void WMActivate(vcl::TMessage& Message);
    void WMActivateApp(vcl::TMessage& Message);
    void WMEnable(vcl::TMessage& Message);

    std::atomic<bool> FShowing{false};
    bool FLeftDown = false;  // a left press reached the stage (a release alone is no click)
    std::atomic<bool> FEnabledNow{true};
    std::atomic<HWND> FStageWindow{nullptr};
    HWND FParentWindow = nullptr;
    TBiDiMode FBiDiMode = TBiDiMode::bdLeftToRight;
    vcl::TPopupMenu* FPopupMenu = nullptr;
};

// The stage's window region := the engine's current frame region, with the
// bulb's when it is shown. Any thread.
void UpdateStageRegion(TAssistantStage* Stage);
// Hands the activation to one of the program's forms.
void ActivateAppForm();
