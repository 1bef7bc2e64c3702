// The native widgets of the standard controls: edit, memo, push and tool
// buttons, check box and group box.
#pragma once

#include "vcl/widgetset/NativeControl.h"

#include <functional>
#include <string>

namespace vcl::widgetset {

// QLineEdit.
class QtEdit : public NativeControl {
public:
    explicit QtEdit(HWND host);
    void SetText(const std::string& text);
    void SetReadOnly(bool readOnly);
    std::function<void(const std::string&)> OnUserEdit;
};

// QPlainTextEdit; line breaks are "\r\n" on the control's side.
class QtMemo : public NativeControl {
public:
    explicit QtMemo(HWND host);
    void SetText(const std::string& text);
    void SetReadOnly(bool readOnly);
    void SetBorder(bool border);
    void SetWantReturns(bool wantReturns);
    void SelectAll();
    std::function<void(const std::string&)> OnUserEdit;
};

// QPushButton, or for a speed button QToolButton with a glyph.
class QtButton : public NativeControl {
public:
    QtButton(HWND host, bool tool);
    void SetCaption(const std::string& caption);
    // 32-bit pixels; the colour of the bottom-left pixel is see-through.
    void SetGlyph(int width, int height, const uint32_t* pixels);
    void SetFlat(bool flat);
    std::function<void()> OnClick;
};

// QCheckBox.
class QtCheckBox : public NativeControl {
public:
    explicit QtCheckBox(HWND host);
    void SetCaption(const std::string& caption);
    // 0 unchecked, 1 checked, 2 grayed.
    void SetState(int state);
    // The box at the right edge, the text right-aligned left of it.
    void SetRightToLeft(bool rightToLeft);
    // The user clicked: the control decides the new state.
    std::function<void()> OnClick;
};

// QGroupBox. It paints only its frame and caption, so what the class library
// draws on the group's window (labels) shows through.
class QtGroupBox : public NativeControl {
public:
    explicit QtGroupBox(HWND host);
    void SetCaption(const std::string& caption);
};

}  // namespace vcl::widgetset
