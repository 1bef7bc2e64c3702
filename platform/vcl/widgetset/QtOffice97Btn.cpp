#include "vcl/widgetset/QtOffice97Btn.h"

#include "vcl/widgetset/QtNative.h"
#include "win32/driver/QtToolkit.h"
#include "win32/driver/Surface.h"

#include <QPainter>
#include <QPolygon>
#include <QToolButton>

#include <algorithm>

using namespace pellumo::win32;

namespace vcl::widgetset {
namespace {

// The frame colours of the classic look, as Windows draws a 3D button.
const QColor kHighlight(255, 255, 255);
const QColor kLight(223, 223, 223);
const QColor kShadow(128, 128, 128);
const QColor kDarkShadow(0, 0, 0);
// The flat look's frame, and the blue of the glyphs.
const QColor kFlatFrame(10, 36, 106);
const QColor kGlyphBlue(0, 0, 160);
const QColor kGlyphHot(0, 64, 255);

void Line(QPainter& p, int x1, int y1, int x2, int y2, const QColor& c) {
    p.setPen(c);
    p.drawLine(x1, y1, x2, y2);
}

// Two pixels of a raised (or, pressed, a sunken) Windows button edge.
void Frame3D(QPainter& p, const QRect& r, bool sunken) {
    const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    if (sunken) {
        p.setPen(kDarkShadow);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        Line(p, l + 1, t + 1, rt - 1, t + 1, kShadow);
        Line(p, l + 1, t + 1, l + 1, b - 1, kShadow);
        return;
    }
    Line(p, l, t, rt - 1, t, kHighlight);
    Line(p, l, t, l, b - 1, kHighlight);
    Line(p, l, b, rt, b, kDarkShadow);
    Line(p, rt, t, rt, b, kDarkShadow);
    Line(p, l + 1, t + 1, rt - 2, t + 1, kLight);
    Line(p, l + 1, t + 1, l + 1, b - 2, kLight);
    Line(p, l + 1, b - 1, rt - 1, b - 1, kShadow);
    Line(p, rt - 1, t + 1, rt - 1, b - 1, kShadow);
}

// The glyphs, drawn into the 11-pixel square at (x, y).
void DrawGlyph(QPainter& p, Office97Glyph glyph, int x, int y, bool hot, bool enabled) {
    const QColor blue = !enabled ? kShadow : hot ? kGlyphHot : kGlyphBlue;
    p.save();
    p.setPen(Qt::NoPen);
    switch (glyph) {
    case Office97Glyph::None: break;
    case Office97Glyph::Bullet:
        // A round bullet with a glint.
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(blue);
        p.drawEllipse(QRectF(x + 1, y + 1, 9, 9));
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QRectF(x + 3, y + 3, 3, 3));
        break;
    case Office97Glyph::Bulb: {
        // A light bulb: the glass and its screw base.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(enabled ? QColor(96, 80, 0) : kShadow, 1));
        p.setBrush(!enabled ? kLight : hot ? QColor(255, 240, 64) : QColor(255, 220, 0));
        p.drawEllipse(QRectF(x + 1.5, y + 0.5, 8, 7));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(enabled ? QColor(112, 112, 112) : kShadow);
        p.drawRect(x + 4, y + 8, 3, 3);
        p.setBrush(enabled ? QColor(200, 200, 200) : kLight);
        p.drawRect(x + 4, y + 9, 3, 1);
        break;
    }
    case Office97Glyph::Up:
    case Office97Glyph::Down: {
        // A solid triangle, whole pixels: each row two narrower than the last.
        p.setBrush(blue);
        for (int row = 0; row < 5; ++row) {
            const int half = glyph == Office97Glyph::Up ? row : 4 - row;
            p.drawRect(x + 5 - half, y + 3 + row, 2 * half + 1, 1);
        }
        break;
    }
    }
    p.restore();
}

class Office97Widget : public Forwarding<QToolButton> {
public:
    QtOffice97Button* owner = nullptr;

    Office97Face CurrentFace() const { return owner && owner->Face ? owner->Face() : Office97Face{}; }

    // What the control's fields ask of the widget beyond the paint.
    void Apply(const Office97Face& face) {
        setFocusPolicy(face.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        if (face.handCursor) setCursor(Qt::PointingHandCursor);
        else unsetCursor();
    }

protected:
    void enterEvent(QEnterEvent* e) override {
        Apply(CurrentFace());
        QToolButton::enterEvent(e);
        update();
    }
    void leaveEvent(QEvent* e) override {
        QToolButton::leaveEvent(e);
        update();
    }
    void paintEvent(QPaintEvent*) override {
        const Office97Face face = CurrentFace();
        Apply(face);
        QPainter p(this);
        const QRect all = rect();
        const bool enabled = isEnabled();
        const bool hot = enabled && underMouse();
        const bool down = enabled && isDown();
        p.fillRect(all, ColourOf(face.color));
        if (face.office2000Look) {
            // Flat: a thin frame while the mouse is over it or it is pressed.
            if (hot || down) {
                if (down) p.fillRect(all.adjusted(1, 1, -1, -1), ColourOf(face.color).darker(112));
                p.setPen(kFlatFrame);
                p.setBrush(Qt::NoBrush);
                p.drawRect(all.adjusted(0, 0, -1, -1));
            }
        } else if (face.command || hot || down) {
            // Classic: a command button stands raised; a topic or page
            // button rises under the mouse.
            Frame3D(p, all, down);
        }
        const int shift = down && !face.office2000Look ? 1 : 0;

        const bool glyph = face.glyph != Office97Glyph::None;
        const QFont font = FontOf(hot ? face.hoverFont : face.font);
        const QString caption = QString::fromStdString(face.caption);
        const UINT flags = face.wordWrap ? DT_WORDBREAK : DT_SINGLELINE;
        const int left = office97::TextLeft(glyph);
        RECT measure{left, 0, all.width() - office97::kMargin, 0};
        const int height = LayOutText(nullptr, font, caption, measure, flags | DT_CALCRECT);
        const int top = (all.height() - height) / 2;
        RECT text{left + shift, top + shift, all.width() - office97::kMargin + shift, top + height + shift};
        if (glyph) {
            const int line = CellHeight(font);
            const int gy = face.wordWrap ? top + (line - office97::kGlyphSize) / 2
                                         : (all.height() - office97::kGlyphSize) / 2;
            DrawGlyph(p, face.glyph, office97::kMargin + shift, gy + shift, hot, enabled);
        }
        p.setPen(ColourOf(enabled ? (hot ? face.hoverFont.color : face.font.color) : face.inactiveColor));
        LayOutText(&p, font, caption, text, flags | (face.command ? DT_CENTER : 0));
        if (hasFocus()) {
            QPen dots(QColor(0, 0, 0));
            dots.setStyle(Qt::DotLine);
            p.setPen(dots);
            p.setBrush(Qt::NoBrush);
            p.drawRect(all.adjusted(2, 2, -3, -3));
        }
    }
};

}  // namespace

QtOffice97Button::QtOffice97Button(HWND host) : NativeControl(host) {
    auto* button = new Office97Widget();
    button->owner = this;
    button->setAttribute(Qt::WA_Hover);
    Attach(button);
    if (!Native()) return;
    QObject::connect(button, &QAbstractButton::clicked, [this] {
        if (OnClick) Report([&] { OnClick(); });
    });
}

// The widget outlives this part of the object by a moment (the base deletes
// it): it asks nothing of it any more.
QtOffice97Button::~QtOffice97Button() {
    if (auto* b = static_cast<Office97Widget*>(Widget())) b->owner = nullptr;
}

void QtOffice97Button::SetCaption(const std::string& caption) {
    if (auto* b = static_cast<QToolButton*>(Widget())) b->setText(QString::fromStdString(caption));
}

void QtOffice97Button::Refresh() {
    auto* b = static_cast<Office97Widget*>(Widget());
    if (!b) return;
    if (Face) b->Apply(Face());
    b->update();
}

}  // namespace vcl::widgetset
