// TLabel: a text drawn on its parent (through DrawText, so it wraps and
// shows access keys as a label on Windows does). It takes the clicks on it,
// so they do not reach the form behind.
#pragma once

#include "vcl/Controls.h"
#include "vcl/Panels.h"

#include <memory>
#include <string>

namespace vcl {

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // Lines break at spaces to fit the width.
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    // An ampersand marks the next character as the access key (underlined).
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    void Loaded() override;

protected:
    void Paint() override;
    void TextChanged() override { AdjustBounds(); }
    void FontChanged() override;

private:
    void AdjustBounds();
    // The DrawText flags of the label's look.
    UINT TextFlags() const;
    bool FAutoSize = true;
    bool FTransparent = false;
    TAlignment FAlignment = TAlignment::taLeftJustify;
    bool FWordWrap = false;
    bool FShowAccelChar = true;
};

}  // namespace vcl

// ---- native controls ---------------------------------------------------------------

namespace vcl::widgetset {
class NativeControl;
}

namespace vcl {

// A windowed control whose face is a native widget of the display, made by
// its widgetset class once the control's window exists. The control holds
// the state (text, items, position...) itself and hands it to the widget, so
// it works the same without a display. Its window is made as soon as it has
// a parent.
class TWidgetControl : public TWinControl {
public:
    explicit TWidgetControl(TComponent* AOwner);
    ~TWidgetControl() override;

    void SetParent(TWinControl* AParent) override;

    std::string Hint() const { return FHint; }
    void SetHint(const std::string& Value);
    bool ShowHint = false;

protected:
    void CreateHandle() override;
    // The kind's widgetset object for the new window (nullptr: none).
    virtual std::unique_ptr<widgetset::NativeControl> CreateWidget();
    // Hands the control's whole state to a new widget.
    virtual void InitWidget() {}
    void FontChanged() override;
    // Each kind calls this first in its destructor, so the widget reports
    // nothing to a control that is being taken apart.
    void DestroyWidget();
    template <class W>
    W* Native() const {
        return static_cast<W*>(FNative.get());
    }

private:
    std::unique_ptr<widgetset::NativeControl> FNative;
    std::string FHint;
};

class TEdit : public TWidgetControl {
public:
    explicit TEdit(TComponent* AOwner);
    ~TEdit() override;
    std::string Text() const { return FCaption; }
    void SetText(const std::string& Value) { SetCaption(Value); }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    TNotifyEvent OnChange;

protected:
    std::unique_ptr<widgetset::NativeControl> CreateWidget() override;
    void InitWidget() override;
    void TextChanged() override;

private:
    void UserEdited(const std::string& Text);
    bool FReadOnly = false;
};

class TMemo : public TWidgetControl {
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;
    // The lines joined with "\r\n".
    std::string Text() const { return FCaption; }
    void SetText(const std::string& Value) { SetCaption(Value); }
    // False: Enter types no line break (it still reaches OnKeyPress).
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // Selects the whole text, so that typing replaces it.
    void SelectAll();
    TNotifyEvent OnChange;

protected:
    std::unique_ptr<widgetset::NativeControl> CreateWidget() override;
    void InitWidget() override;
    void TextChanged() override;

private:
    void UserEdited(const std::string& Text);
    bool FReadOnly = false;
    bool FWantReturns = true;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
};

// A push button; Enter on the focused button clicks it, as in a dialog.
class TButton : public TWidgetControl {
public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;

protected:
    std::unique_ptr<widgetset::NativeControl> CreateWidget() override;
    void InitWidget() override;
    void TextChanged() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
};

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWidgetControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    ~TCheckBox() override;
    bool Checked() const { return FState == TCheckBoxState::cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }
    TCheckBoxState State() const { return FState; }
    // A change of the state runs OnClick, as on Windows.
    void SetState(TCheckBoxState Value);
    bool AllowGrayed = false;

protected:
    std::unique_ptr<widgetset::NativeControl> CreateWidget() override;
    void InitWidget() override;
    void TextChanged() override;
    void BiDiModeChanged() override;

private:
    void UserToggled();
    TCheckBoxState FState = TCheckBoxState::cbUnchecked;
};

// A frame with a caption; the controls on it are its children.
class TGroupBox : public TWidgetControl {
public:
    explicit TGroupBox(TComponent* AOwner);
    ~TGroupBox() override;

protected:
    std::unique_ptr<widgetset::NativeControl> CreateWidget() override;
    void InitWidget() override;
    void TextChanged() override;
};

}  // namespace vcl
