// Private to the widgetset files: the Qt side shared by the control kinds.
#pragma once

#include "vcl/widgetset/NativeControl.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

namespace vcl::widgetset {

// Hands a key the widget has seen to its host window, whose window procedure
// gets it as WM_KEYDOWN / WM_CHAR / WM_KEYUP through the message queue, as a
// native control's keys reach its owner on Windows.
void ForwardKey(QWidget* widget, QKeyEvent* event);

// A Qt widget class whose keys also reach the class-library control. The
// key is taken here, so it does not travel on to the host a second time.
template <class Base>
class Forwarding : public Base {
public:
    using Base::Base;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        Base::keyPressEvent(e);
        ForwardKey(this, e);
        e->accept();
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        Base::keyReleaseEvent(e);
        ForwardKey(this, e);
        e->accept();
    }
};

// A colour and a font of the class library as Qt's.
QColor ColourOf(COLORREF colour);
QFont FontOf(const NativeFont& font);

// A picture of the class library (32-bit pixels, 0xAARRGGBB) as a QImage.
QImage ImageOf(int width, int height, const uint32_t* pixels, bool transparentCorner);

}  // namespace vcl::widgetset
