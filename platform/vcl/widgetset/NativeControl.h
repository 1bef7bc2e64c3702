// The common part of the native controls: a Qt widget put on the window of
// a class-library control, filling it and following its size. Each control
// kind has its own class on this one (QtEdit, QtListView, ...). The class
// library's public headers name only this class, never a Qt type; the
// widget itself is reached by the widget set's own classes alone.
//
// Without a display (the null or recording driver) no widget is made and
// Native() is false; the control then keeps its state on its own.
#pragma once

#include "win32/Windows.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace vcl::widgetset {

struct NativeFont {
    std::string name;
    int height = -11;  // negative: character height in pixels
    bool bold = false;
    bool italic = false;
    COLORREF color = 0;
    bool underline = false;
};

class NativeControl {
public:
    virtual ~NativeControl();
    NativeControl(const NativeControl&) = delete;
    NativeControl& operator=(const NativeControl&) = delete;

    bool Native() const;
    void SetFont(const NativeFont& font);
    void SetHint(const std::string& hint);

    // Runs a change the control makes itself: what the widget reports while
    // it runs is not handed back to the control.
    void Applying(const std::function<void()>& change);
    bool IsApplying() const { return FApplying > 0; }

    // Calls a handler of the control from a Qt event, as a dispatch
    // boundary: what it throws goes to the error box (result false).
    static bool Report(const std::function<void()>& handler);

protected:
    explicit NativeControl(HWND host);
    // Puts the widget on the host window; it fills the window from now on.
    void Attach(QWidget* widget);
    QWidget* Widget() const;
    HWND Host() const { return FHost; }
    // After the widget has taken a new font: what depends on its size.
    virtual void FontChanged() {}

private:
    struct Private;
    std::unique_ptr<Private> d;
    HWND FHost;
    int FApplying = 0;
};

}  // namespace vcl::widgetset
