// Controls: TControl, TWinControl (a control with a window of its own) and
// TGraphicControl (drawn on its parent's window). A control's window runs
// WndProc, which dispatches the messages it knows and leaves the rest to
// DefWindowProcA, so a subclassed window procedure sees every message first.
#pragma once

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "win32/Windows.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
// The reading order of a control's text and which side it aligns to.
enum class TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

// Mouse pointers of a control.
using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crHandPoint = -21;

enum class TControlStyleItem { csOpaque, csClickEvents, csCaptureMouse };
using TControlStyle = TSet<TControlStyleItem>;
inline constexpr TControlStyleItem csOpaque = TControlStyleItem::csOpaque;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

class TWinControl;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Rect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }
    virtual int ClientWidth() const { return FWidth; }
    virtual int ClientHeight() const { return FHeight; }
    void SetClientWidth(int Value) { SetWidth(Value + FWidth - ClientWidth()); }
    void SetClientHeight(int Value) { SetHeight(Value + FHeight - ClientHeight()); }
    TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);

    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // True: the control takes its parent's colour, and follows it when it
    // changes; setting the control's own colour makes it false.
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    void ParentColorChanged();
    TFont* Font() const { return FFont.get(); }
    // True: the control draws in its parent's font, and follows it when it
    // changes; setting the control's own font makes it false.
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    // Takes the parent's font when ParentFont is true.
    void ParentFontChanged();
    // True ParentBiDiMode: the control takes its parent's mode and follows
    // it when it changes; setting the control's own mode makes it false.
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode Value);
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool Value);
    void ParentBiDiModeChanged();
    // Right to left with the text aligned to the right (bdRightToLeft);
    // right-to-left reading (any mode but bdLeftToRight).
    bool UseRightToLeftAlignment() const { return FBiDiMode == TBiDiMode::bdRightToLeft; }
    bool UseRightToLeftReading() const { return FBiDiMode != TBiDiMode::bdLeftToRight; }
    // DrawText flags in the control's mode: left and right alignment swap
    // when it aligns right to left, and right-to-left reading is added.
    UINT DrawTextBiDiModeFlags(UINT Flags) const;

    TControlStyle ControlStyle;
    // The pointer shown over the control.
    TCursor Cursor = crDefault;
    // The help topic of the control; 0: none.
    int HelpContext = 0;

    virtual void Invalidate();
    void Repaint();
    void Update();
    LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
    // A point of the client area on the screen: through the parents to the
    // top-level window, and from there where that window stands.
    TPoint ClientToScreen(const TPoint& Point) const;

    virtual void WndProc(TMessage& Message);
    virtual void Dispatch(TMessage& Message);
    virtual void DefaultHandler(TMessage& Message);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // The mouse, as the owning window hands it on (client coordinates of this
    // control). Click runs OnClick.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void Click();

protected:
    // Where the client area's top-left corner is on the screen.
    virtual TPoint ClientOrigin() const;
    virtual void FontChanged();
    virtual void ColorChanged() {}
    virtual void TextChanged() {}
    virtual void VisibleChanged() {}
    // The control's BiDiMode changed (taken from its parent or set).
    virtual void BiDiModeChanged() { Invalidate(); }
    void RequestAlign();

    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    TAlign FAlign = TAlign::alNone;
    std::string FCaption;
    TColor FColor = clBtnFace;
    std::unique_ptr<TFont> FFont;

private:
    bool FParentFont = true;
    bool FTakingParentFont = false;
    bool FParentColor = false;
    bool FTakingParentColor = false;
    TBiDiMode FBiDiMode = TBiDiMode::bdLeftToRight;
    bool FParentBiDiMode = true;
    bool FTakingParentBiDiMode = false;
};

class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    TCanvas* Canvas() const { return FCanvas.get(); }
    void Invalidate() override;
    // Paints on the parent's paint DC, clipped to the control's bounds.
    void PaintOn(HDC DC);

protected:
    virtual void Paint() {}

private:
    std::unique_ptr<TCanvas> FCanvas;
};

struct TCreateParams {
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;
    std::string WinClassName;
    struct {
        UINT style = 0;  // CS_* of the window's class
    } WindowClass;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // Made on first use, after the parent's; making it makes the windows of
    // the windowed children too.
    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded() { Handle(); }
    void DestroyHandle();

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const { return FControls.at(static_cast<size_t>(Index)); }
    // The topmost visible child control at a client point (nullptr: none).
    TControl* ControlAtPos(const TPoint& Pos) const;
    // Mirrors the children left to right inside the client area (AllLevels:
    // in the windowed children too).
    void FlipChildren(bool AllLevels);
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    // Lays out the aligned child controls in the client area; AControl, the
    // control whose change asked for it, goes first among equals.
    void AlignControls(TControl* AControl = nullptr);

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool Value) override;
    // A disabled window takes no input.
    void SetEnabled(bool Value) override;
    void Invalidate() override;
    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

    // Tab and Shift+Tab in a form visit the windowed controls with TabStop:
    // within each parent by TabOrder (ties in the order they were put
    // there), each container's controls at the container's place.
    bool TabStop = false;
    int TabOrder = 0;

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnPaint;

    // The control that owns a window handle, or nullptr.
    static TWinControl* FromHandle(HWND Wnd);

protected:
    virtual void CreateParams(TCreateParams& Params);
    virtual void CreateHandle();
    virtual void PaintWindow(HDC DC);
    // The part of the client area the aligned controls share.
    virtual void AdjustClientRect(TRect& Rect);
    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyUp(WORD& Key, TShiftState Shift);
    virtual void KeyPress(char& Key);
    void TextChanged() override;
    TPoint ClientOrigin() const override;
    // Hands the new font on to the children that take their parent's.
    void FontChanged() override;
    // The same for the colour and the BiDiMode.
    void ColorChanged() override;
    void BiDiModeChanged() override;
    // True: this window's KeyPress sees the characters typed into the
    // windows inside it first (a form's KeyPreview).
    virtual bool PreviewsKeys() const { return false; }
    // A control left a window inside this one (or this one itself): what
    // still points at it lets go.
    virtual void ControlRemoved(TControl*) {}
    // Position changes the window reported (moved or sized by the display).
    void UpdateBoundsFromWindow();

    HWND FHandle = nullptr;
    std::vector<TControl*> FControls;

private:
    void MouseMessage(TMessage& Message);
    void PreviewKeyPress(char& Key);
    void AlignControl(TControl* AControl, TRect& Remaining);
    static LRESULT WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    TControl* FMouseControl = nullptr;  // the control that took the button press
    bool FUpdatingBounds = false;
    bool FAligning = false;
};

// The control of this program that owns a window, or nullptr.
inline TWinControl* FindControl(HWND Handle) { return TWinControl::FromHandle(Handle); }

// The dialog keys of the form a control lies on (Forms.cpp), for typed
// characters that the form's preview and the control left alone: Escape
// clicks the form's Cancel button; an access key typed on the form itself
// or on a button clicks the button it marks. True: the key was used.
bool DialogChar(TWinControl* Control, char Key);

// The mouse message's key flags, and Alt from the keyboard.
TShiftState KeysToShiftState(WPARAM Keys);
// The keys held with a key message (bit 29 of its data: Alt).
inline constexpr LPARAM AltMask = 0x20000000;
TShiftState KeyDataToShiftState(LPARAM KeyData);

}  // namespace vcl
