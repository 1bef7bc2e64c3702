// The notification area over Qt: the desktop's (QSystemTrayIcon, one per
// icon) or, with PELLUMO_TRAY=yes where the desktop has none, a small
// always-on-top window of our own at the bottom right of the screen. Either
// turns the mouse on an icon into the Win32 mouse messages of the shell.
#include "win32/driver/QtTray.h"

#include "win32/driver/QtApplication.h"
#include "win32/driver/QtToolkit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace pellumo::win32 {
namespace {

// Copies the surface row by row into a new ARGB32 image, width * 4 bytes a row, so each pixel's
// alpha byte is kept; row y starts at element y * width of the surface's pixels.
QImage ImageOf(const Surface& s) {
    QImage image(s.width, s.height, QImage::Format_ARGB32);
    for (int y = 0; y < s.height; ++y)
        std::memcpy(image.scanLine(y), s.pixels.data() + static_cast<size_t>(y) * s.width, static_cast<size_t>(s.width) * 4);
    return image;
}

// ---- the desktop's area -------------------------------------------------------
class DesktopArea : public NotificationArea {
public:
    // The icon must not be null, since modify dereferences it; the tray object is parented to
    // qApp.
    void add(uint32_t id, std::shared_ptr<const Surface> icon, const std::string& tip) override {
        auto* tray = new QSystemTrayIcon(qApp);
        FIcons[id] = tray;
        // The tray is the connection's context, so the handler goes with the icon; only the id is
        // captured, and the handler reaches no state of the area.
        QObject::connect(tray, &QSystemTrayIcon::activated, tray, [id](QSystemTrayIcon::ActivationReason reason) {
            Activated(id, reason);
        });
        // Runs after the map entry exists, because modify does nothing for an id it cannot find;
        // the picture and tip are set before the icon is shown.
        modify(id, std::move(icon), tip);
        tray->show();
    }

    void modify(uint32_t id, std::shared_ptr<const Surface> icon, const std::string& tip) override {
        auto it = FIcons.find(id);
        if (it == FIcons.end()) return;
        it->second->setIcon(QIcon(QPixmap::fromImage(ImageOf(*icon))));
        it->second->setToolTip(QString::fromStdString(tip));
    }

    // The icon is hidden at once and handed to DeleteWhenIdle instead of being deleted here; with
    // its map entry gone, later calls with this id do nothing.
    void remove(uint32_t id) override {
        auto it = FIcons.find(id);
        if (it == FIcons.end()) return;
        it->second->hide();
        DeleteWhenIdle(it->second);
        FIcons.erase(it);
    }

private:
    // The desktop tells clicks, not presses: each becomes the press and
    // release the shell would have reported.
    static void Activated(uint32_t id, QSystemTrayIcon::ActivationReason reason) {
        // A double click gives the double-click message and then a release, as the shell reports a
        // second press; any other reason reports nothing.
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            NotifyIconInput(id, WM_LBUTTONDOWN);
            NotifyIconInput(id, WM_LBUTTONUP);
            break;
        case QSystemTrayIcon::DoubleClick:
            NotifyIconInput(id, WM_LBUTTONDBLCLK);
            NotifyIconInput(id, WM_LBUTTONUP);
            break;
        case QSystemTrayIcon::Context:
            NotifyIconInput(id, WM_RBUTTONDOWN);
            NotifyIconInput(id, WM_RBUTTONUP);
            break;
        case QSystemTrayIcon::MiddleClick:
            NotifyIconInput(id, WM_MBUTTONDOWN);
            NotifyIconInput(id, WM_MBUTTONUP);
            break;
        default: break;
        }
    }

    // The trays by icon id; their parent is qApp.
    std::map<uint32_t, QSystemTrayIcon*> FIcons;
};

// ---- our own area ---------------------------------------------------------------
constexpr int Cell = 24;
// Each icon has a slot Cell pixels square, with its picture centred in it: (24 - 16) / 2 = 4
// pixels of margin on each side.
constexpr int IconSize = 16;

// A frameless tool window that stays on top and is shown without activation, so clicking an icon
// leaves the program's focus where it was.
class OwnAreaWindow : public QWidget {
public:
    OwnAreaWindow()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
        setObjectName(QStringLiteral("PellumoNotificationArea"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Qt shows tips in the active window only, and this one never takes
        // the focus: the tip of the icon under a resting mouse shows all the same.
        setAttribute(Qt::WA_AlwaysShowToolTips);
        // Move events then arrive with no button held, and mouseMoveEvent turns them into
        // WM_MOUSEMOVE.
        setMouseTracking(true);
    }

    struct Entry {
        uint32_t id;
        QImage picture;
        QString tip;
    };
    // Left-to-right slot order: entry i occupies x from i * Cell to i * Cell + Cell - 1, which is
    // the layout At reads back.
    std::vector<Entry> entries;

    // The window is hidden when empty; otherwise it is anchored to the bottom right of the free
    // area. With free area 0..1919 by 0..1049 and three icons, the width is 72 and the window sits
    // at x = 1848, y = 1026.
    void relayout() {
        if (entries.empty()) {
            hide();
            return;
        }
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
        const int width = Cell * static_cast<int>(entries.size());
        setGeometry(free.right() + 1 - width, free.bottom() + 1 - Cell, width, Cell);
        update();
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xEC, 0xEC, 0xEC));
        painter.setPen(QColor(0xB0, 0xB0, 0xB0));
        // The border is drawn one pixel inside, because a one-pixel pen on the full rect would
        // fall past the right and bottom edges.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        const int inset = (Cell - IconSize) / 2;
        for (size_t i = 0; i < entries.size(); ++i)
            painter.drawImage(QRect(static_cast<int>(i) * Cell + inset, inset, IconSize, IconSize), entries[i].picture);
    }

    void mousePressEvent(QMouseEvent* e) override { Button(e, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN); }
    void mouseReleaseEvent(QMouseEvent* e) override { Button(e, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP); }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        Button(e, WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (const Entry* entry = At(e->position().toPoint())) NotifyIconInput(entry->id, WM_MOUSEMOVE);
    }

    // Tip events are consumed here. The tip of the icon under the mouse is shown, and any tip is
    // hidden over an empty slot or an icon without a tip.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            const Entry* entry = At(help->pos());
            if (entry && !entry->tip.isEmpty()) QToolTip::showText(help->globalPos(), entry->tip, this);
            else QToolTip::hideText();
            return true;
        }
        return QWidget::event(e);
    }

private:
    // The index alone would let x = -5 pass, because integer division truncates toward zero (-5 /
    // 24 is 0), so negative x is checked separately. x = 50 gives slot 2, and any slot past the
    // last entry gives null.
    const Entry* At(QPoint p) const {
        const int index = p.x() / Cell;
        if (p.x() < 0 || p.y() < 0 || p.y() >= Cell || index >= static_cast<int>(entries.size())) return nullptr;
        return &entries[static_cast<size_t>(index)];
    }

    // Presses outside every icon, and buttons other than left, right and middle, report nothing.
    void Button(QMouseEvent* e, UINT left, UINT right, UINT middle) {
        const Entry* entry = At(e->position().toPoint());
        if (!entry) return;
        switch (e->button()) {
        case Qt::LeftButton: NotifyIconInput(entry->id, left); break;
        case Qt::RightButton: NotifyIconInput(entry->id, right); break;
        case Qt::MiddleButton: NotifyIconInput(entry->id, middle); break;
        default: break;
        }
    }
};

class OwnArea : public NotificationArea {
public:
    void add(uint32_t id, std::shared_ptr<const Surface> icon, const std::string& tip) override {
        FWindow.entries.push_back({id, ImageOf(*icon), QString::fromStdString(tip)});
        FWindow.relayout();
    }

    // Every entry with this id changes; the icon count stays the same, so a repaint is enough and
    // no relayout is needed.
    void modify(uint32_t id, std::shared_ptr<const Surface> icon, const std::string& tip) override {
        for (auto& entry : FWindow.entries) {
            if (entry.id != id) continue;
            entry.picture = ImageOf(*icon);
            entry.tip = QString::fromStdString(tip);
        }
        FWindow.update();
    }

    // Removes every entry with this id; relayout shrinks the window from its right-anchored
    // position, or hides it when no icons remain.
    void remove(uint32_t id) override {
        std::erase_if(FWindow.entries, [id](const OwnAreaWindow::Entry& e) { return e.id == id; });
        FWindow.relayout();
    }

private:
    // The window is built with the area, and it lives as long as the area does.
    OwnAreaWindow FWindow;
};

enum class TrayMode { Auto, Yes, No };

// Only the exact lowercase strings "yes" and "no" select those modes. An unset or empty value, or
// "auto", gives Auto silently; any other value gives Auto with one warning per process.
TrayMode ModeFromEnvironment() {
    const char* value = std::getenv("PELLUMO_TRAY");
    if (value && std::strcmp(value, "yes") == 0) return TrayMode::Yes;
    if (value && std::strcmp(value, "no") == 0) return TrayMode::No;
    if (value && *value && std::strcmp(value, "auto") != 0) {
        // Said once: the area is asked for at every change of an icon.
        static const bool named = [value] {
            std::fprintf(stderr, "pellumo: PELLUMO_TRAY=%s is not one of auto, yes, no; auto is used\n", value);
            return true;
        }();
        (void)named;
    }
    return TrayMode::Auto;
}

}  // namespace

// The areas are made on first use and kept until the process ends.
NotificationArea* TheNotificationArea() {
    // The mode is read on every call, and "no" returns before any application is created. The
    // desktop's area wins in both Auto and Yes; the program's own window is used only for Yes when
    // the desktop has no area.
    const TrayMode mode = ModeFromEnvironment();
    if (mode == TrayMode::No) return nullptr;
    EnsureQtApplication();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        static DesktopArea* desktop = new DesktopArea;
        return desktop;
    }
    if (mode == TrayMode::Yes) {
        static OwnArea* own = new OwnArea;
        return own;
    }
    return nullptr;
}

// Unlike raster::loadImage, this keeps the alpha channel (ARGB32) and records no depth or palette.
// On a failed load, target is left as it was.
bool LoadIconPicture(const std::string& path, Surface& target) {
    EnsureQtApplication();
    QImage image;
    if (!image.load(QString::fromStdString(path))) return false;
    image = image.convertToFormat(QImage::Format_ARGB32);
    target.resize(0, 0);
    target.resize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(target.row(y), image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
    return true;
}

}  // namespace pellumo::win32
