#include "vcl/widgetset/QtNative.h"

#include "win32/driver/QtToolkit.h"
#include "win32/driver/Surface.h"
#include "win32/window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QPalette>
#include <QPointer>

using namespace pellumo::win32;

namespace vcl::widgetset {
namespace {

// Keeps the widget as large as its host window.
class HostFollower : public QObject {
public:
    HostFollower(QWidget* host, QWidget* widget) : QObject(widget), FWidget(widget) { host->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && FWidget)
            FWidget->setGeometry(static_cast<QWidget*>(watched)->rect());
        return false;
    }

private:
    QPointer<QWidget> FWidget;
};

}  // namespace

struct NativeControl::Private {
    QPointer<QWidget> host;
    QPointer<QWidget> widget;
};

NativeControl::NativeControl(HWND host) : d(std::make_unique<Private>()), FHost(host) {
    if (host) d->host = static_cast<QWidget*>(Driver().nativeWidget(host));
}

NativeControl::~NativeControl() {
    // The widget goes with the control; the host window may outlive it.
    delete d->widget.data();
}

bool NativeControl::Native() const { return !d->widget.isNull(); }

QWidget* NativeControl::Widget() const { return d->widget.data(); }

void NativeControl::Attach(QWidget* widget) {
    if (!d->host) {
        delete widget;
        return;
    }
    d->widget = widget;
    widget->setParent(d->host);
    widget->setGeometry(d->host->rect());
    new HostFollower(d->host, widget);
    d->host->setFocusProxy(widget);
    // Under the windows of the control's own children (a group's, a page's).
    widget->lower();
    widget->show();
}

QColor ColourOf(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

QFont FontOf(const NativeFont& font) {
    FontSpec spec;
    spec.name = font.name;
    spec.height = font.height;
    spec.bold = font.bold;
    spec.italic = font.italic;
    spec.underline = font.underline;
    return WindowsFont(spec);
}

void NativeControl::SetFont(const NativeFont& font) {
    QWidget* w = Widget();
    if (!w) return;
    w->setFont(FontOf(font));
    // A palette of the widget's own only where the colour differs from the
    // one it inherits: the style caches its pictures under the palette, and
    // each palette set makes a new one, whose pictures stay in the cache
    // after the widget has gone (a dialog opened a hundred times would
    // leave its buttons' pictures a hundred times). A disabled control keeps
    // the greyed text of the system's.
    QPalette p = w->palette();
    const QColor c = ColourOf(font.color);
    bool changed = false;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            if (p.color(group, role) == c) continue;
            p.setColor(group, role, c);
            changed = true;
        }
    }
    if (changed) w->setPalette(p);
    FontChanged();
}

void NativeControl::SetHint(const std::string& hint) {
    if (QWidget* w = Widget()) w->setToolTip(QString::fromStdString(hint));
}

void NativeControl::Applying(const std::function<void()>& change) {
    ++FApplying;
    try {
        change();
    } catch (...) {
        --FApplying;
        throw;
    }
    --FApplying;
}

bool NativeControl::Report(const std::function<void()>& handler) {
    return Guarded([&] {
        handler();
        return true;
    });
}

void ForwardKey(QWidget* widget, QKeyEvent* e) {
    QWidget* host = widget->parentWidget();
    if (!host) return;
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(), e->nativeModifiers(),
                   e->text(), e->isAutoRepeat(), static_cast<ushort>(e->count()));
    QCoreApplication::sendEvent(host, &copy);
}

QImage ImageOf(int width, int height, const uint32_t* pixels, bool transparentCorner) {
    if (width <= 0 || height <= 0 || !pixels) return QImage();
    QImage image(reinterpret_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32);
    QImage copy = image.convertToFormat(QImage::Format_ARGB32);
    if (transparentCorner) {
        // As a glyph: the colour of the bottom-left pixel is see-through.
        const QRgb key = copy.pixel(0, height - 1);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
            for (int x = 0; x < width; ++x)
                if (line[x] == key) line[x] = 0;
        }
    }
    return copy;
}

}  // namespace vcl::widgetset
