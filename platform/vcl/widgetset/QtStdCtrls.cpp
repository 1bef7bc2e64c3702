/*
 * Wraps Qt widgets as the native side of the standard controls. A constructor builds the widget
 * and hands it to Attach; the edit, memo and button constructors then stop if Native() is false,
 * and otherwise connect the widget's signal to the control's callback through Report. Setters find
 * the widget through Widget() and do nothing when it is null. Setters that change what the user
 * edits or checks run inside Applying, and the handlers test IsApplying, so a change made by the
 * control is not reported back to it as the user's.
 */
#include "vcl/widgetset/QtStdCtrls.h"

#include "vcl/widgetset/QtNative.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QToolButton>

namespace vcl::widgetset {
namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The class library marks accelerators with "&" as Qt does; "&&" is a plain "&" in both.
class NativeCheckBox : public Forwarding<QCheckBox> {
public:
    using Forwarding<QCheckBox>::Forwarding;
    // Set by QtCheckBox's constructor; called on a click instead of Qt's own change of state.
    std::function<void()> clicked;

protected:
    // The control owns the state: a click only reports, the control sets it.
    void nextCheckState() override {
        // Because the base class is not called, Qt does not step the state (unchecked, checked,
        // partial) itself. The box keeps its state until SetState applies the one the control
        // chose.
        if (clicked) clicked();
    }
};

class NativeMemo : public Forwarding<QPlainTextEdit> {
public:
    // When false, Return and Enter never reach the text: SetWantReturns clears it for a memo that
    // must not take line breaks.
    bool wantReturns = true;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (!wantReturns && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
            // The key goes to ForwardKey and is accepted, so Qt neither inserts a line break nor
            // passes the key on to the parent widget.
            ForwardKey(this, e);
            e->accept();
            return;
        }
        // All other keys, and Return while wantReturns is true, get the plain text edit's usual
        // handling.
        Forwarding<QPlainTextEdit>::keyPressEvent(e);
    }
};

}  // namespace

// ---- QtEdit --------------------------------------------------------------------

QtEdit::QtEdit(HWND host) : NativeControl(host) {
    auto* edit = new Forwarding<QLineEdit>();
    Attach(edit);
    if (!Native()) return;
    // textEdited fires for the user's typing and not for setText. The IsApplying test also keeps
    // out edits made inside Applying.
    QObject::connect(edit, &QLineEdit::textEdited, [this](const QString& text) {
        if (!IsApplying() && OnUserEdit) Report([&] { OnUserEdit(text.toStdString()); });
    });
}

void QtEdit::SetText(const std::string& text) {
    // Applying marks the change as the control's own, so the handler above does not report it.
    if (auto* e = static_cast<QLineEdit*>(Widget())) Applying([&] { e->setText(Q(text)); });
}

void QtEdit::SetReadOnly(bool readOnly) {
    if (auto* e = static_cast<QLineEdit*>(Widget())) e->setReadOnly(readOnly);
}

// ---- QtMemo --------------------------------------------------------------------

QtMemo::QtMemo(HWND host) : NativeControl(host) {
    // Built and configured before Attach, so the widget is complete when it is attached.
    auto* memo = new NativeMemo();
    // A memo has no scroll bars (the class library's default), and its text
    // starts at its edge, so a memo one line high shows that line.
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->document()->setDocumentMargin(0);
    // No memo of the system wants tabs: Tab moves on in the form.
    memo->setTabChangesFocus(true);
    Attach(memo);
    if (!Native()) return;
    QObject::connect(memo, &QPlainTextEdit::textChanged, [this, memo] {
        // textChanged also fires for setPlainText, so this IsApplying test is what keeps SetText
        // from echoing back as a user edit.
        if (IsApplying() || !OnUserEdit) return;
        // Qt separates lines with "\n"; the control's side uses "\r\n", so "a\nb" is reported as
        // "a\r\nb".
        const std::string text = memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
        Report([&] { OnUserEdit(text); });
    });
}

void QtMemo::SetText(const std::string& text) {
    auto* m = static_cast<QPlainTextEdit*>(Widget());
    if (!m) return;
    QString t = Q(text);
    // The reverse of the handler's conversion: "a\r\nb" becomes "a\nb". A lone "\r" is left as it
    // is.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Applying([&] { m->setPlainText(t); });
}

void QtMemo::SetReadOnly(bool readOnly) {
    if (auto* m = static_cast<QPlainTextEdit*>(Widget())) m->setReadOnly(readOnly);
}

void QtMemo::SetWantReturns(bool wantReturns) {
    // dynamic_cast because only a NativeMemo carries wantReturns; any other widget leaves the call
    // without effect.
    if (auto* m = dynamic_cast<NativeMemo*>(Widget())) m->wantReturns = wantReturns;
}

void QtMemo::SelectAll() {
    if (auto* m = static_cast<QPlainTextEdit*>(Widget())) m->selectAll();
}

void QtMemo::SetBorder(bool border) {
    if (auto* m = static_cast<QPlainTextEdit*>(Widget())) m->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

// ---- QtButton ------------------------------------------------------------------

QtButton::QtButton(HWND host, bool tool) : NativeControl(host) {
    QAbstractButton* button;
    if (tool) {
        auto* t = new Forwarding<QToolButton>();
        // Icon only: a tool button shows its glyph and no caption text.
        t->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button = t;
    } else {
        auto* b = new Forwarding<QPushButton>();
        // Keeps a focused push button from becoming a dialog's default button and taking Return.
        b->setAutoDefault(false);
        button = b;
    }
    Attach(button);
    if (!Native()) return;
    // Buttons have no programmatic click path, so there is no IsApplying test here.
    QObject::connect(button, &QAbstractButton::clicked, [this] {
        if (OnClick) Report([&] { OnClick(); });
    });
}

void QtButton::SetCaption(const std::string& caption) {
    if (auto* b = static_cast<QAbstractButton*>(Widget())) b->setText(Q(caption));
}

namespace {

// A disabled button's glyph as Windows draws it: the glyph's dark parts
// embossed, in the button highlight one pixel down and right beneath the
// button shadow; light parts vanish into the face.
QImage Embossed(const QImage& glyph) {
    // Starts fully transparent, so pixels that are neither dark nor covered by a highlight stay
    // see-through.
    QImage result(glyph.size(), QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    const QRgb highlight = qRgb(255, 255, 255);
    const QRgb shadow = qRgb(128, 128, 128);
    auto dark = [&](int x, int y) {
        const QRgb c = glyph.pixel(x, y);
        // A pixel is dark when it is not fully transparent and its gray level is below 192: gray
        // 100 is dark, gray 200 vanishes.
        return qAlpha(c) != 0 && qGray(c) < 192;
    };
    // Highlights go in first and shadows second, so a shadow overwrites any highlight it meets. A
    // lone dark pixel at (2,2) gives shadow at (2,2) and highlight at (3,3). Dark pixels in the
    // last row or column get no highlight.
    for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x)
            if (dark(x, y) && x + 1 < glyph.width() && y + 1 < glyph.height()) result.setPixel(x + 1, y + 1, highlight);
    for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x)
            if (dark(x, y)) result.setPixel(x, y, shadow);
    return result;
}

}  // namespace

void QtButton::SetGlyph(int width, int height, const uint32_t* pixels) {
    auto* b = static_cast<QAbstractButton*>(Widget());
    if (!b) return;
    const QImage image = ImageOf(width, height, pixels, true);
    QIcon icon;
    // A null image leaves the icon empty, so setIcon below clears any earlier glyph.
    if (!image.isNull()) {
        icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal);
        icon.addPixmap(QPixmap::fromImage(Embossed(image)), QIcon::Disabled);
        // The icon size is the image's size, so the glyph is not scaled.
        b->setIconSize(image.size());
    }
    b->setIcon(icon);
}

void QtButton::SetFlat(bool flat) {
    // A tool button with autoRaise draws its frame only while the mouse is over it.
    if (auto* t = dynamic_cast<QToolButton*>(Widget())) t->setAutoRaise(flat);
    else if (auto* p = dynamic_cast<QPushButton*>(Widget())) p->setFlat(flat);
}

// ---- QtCheckBox ----------------------------------------------------------------

QtCheckBox::QtCheckBox(HWND host) : NativeControl(host) {
    auto* box = new NativeCheckBox();
    // Tristate lets SetState show the grayed state 2.
    box->setTristate(true);
    // Set before Attach. This constructor does not test Native().
    box->clicked = [this] {
        if (OnClick) Report([&] { OnClick(); });
    };
    Attach(box);
}

void QtCheckBox::SetCaption(const std::string& caption) {
    if (auto* b = static_cast<QCheckBox*>(Widget())) b->setText(Q(caption));
}

void QtCheckBox::SetState(int state) {
    auto* b = static_cast<QCheckBox*>(Widget());
    if (!b) return;
    // 1 is checked and 2 is partial; any other value, such as 3 or -1, shows as unchecked.
    const Qt::CheckState s = state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
    Applying([&] { b->setCheckState(s); });
}

void QtCheckBox::SetRightToLeft(bool rightToLeft) {
    if (QWidget* b = Widget()) b->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

// ---- QtGroupBox ----------------------------------------------------------------

QtGroupBox::QtGroupBox(HWND host) : NativeControl(host) {
    auto* box = new QGroupBox();
    box->setAutoFillBackground(false);
    // Mouse events pass through the box to the widgets beneath it.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    Attach(box);
}

void QtGroupBox::SetCaption(const std::string& caption) {
    if (auto* b = static_cast<QGroupBox*>(Widget())) b->setTitle(Q(caption));
}

}  // namespace vcl::widgetset
