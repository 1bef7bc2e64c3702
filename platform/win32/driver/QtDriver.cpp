// The Qt display driver: one QWidget per window. The widget shows the
// window's surface and turns Qt's input, move, size, activation and close
// events into calls of the window core.
#include "win32/driver/Driver.h"
#include "win32/driver/NullDriver.h"
#include "win32/driver/QtApplication.h"
#include "win32/driver/QtDisplay.h"
#include "win32/driver/QtKeyboard.h"
#include "win32/driver/QtMessageBox.h"
#include "win32/driver/QtRaster.h"
#include "win32/driver/QtToolkit.h"
#include "win32/driver/QtTray.h"
#include "win32/driver/Surface.h"
#include "win32/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QPixmap>
#include <QPixmapCache>
#include <QScreen>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace pellumo::win32 {

void EnsureQtApplication() {
    if (QCoreApplication::instance()) return;
    // Pictures reach the X server through the connection, not through shared
    // memory: a window that repaints the same small area every tick (a
    // marquee) would otherwise wait for a round trip to the server before
    // each paint. The setting is read when the display opens and is not
    // handed on to the programs this one starts.
    const bool sharedMemoryOff = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (!sharedMemoryOff) qputenv("QT_XCB_NO_MITSHM", "1");
    OpenDisplayOrExit([] { NewApplication(); });
    if (!sharedMemoryOff) qunsetenv("QT_XCB_NO_MITSHM");
    // What no control names a font for (menus, hints, the toolkit's own
    // dialogs) is drawn in the system's dialog font.
    QApplication::setFont(WindowsFont(FontSpec{}));
}

namespace {

WPARAM VirtualKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<WPARAM>(key - Qt::Key_A + 'A');
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WPARAM>(key - Qt::Key_0 + '0');
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<WPARAM>(0x70 + key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Period: return 0xBE;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Comma: return 0xBC;
    default: return 0;
    }
}

WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WPARAM keys = 0;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

class NativeWindow : public QWidget {
public:
    NativeWindow(HWND hwnd, QWidget* parent) : QWidget(parent), FHwnd(hwnd) {
        setMouseTracking(true);
        // Only a top-level window takes the keyboard itself: a child (a panel,
        // a page) never does, so the keys of a window that gets the focus
        // reach the form unless a control that takes input (an edit, a list,
        // a button, whose Qt widget has its own policy) holds them.
        setFocusPolicy(parent ? Qt::NoFocus : Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // Set while the driver itself changes the widget, so that the events this
    // causes are not reported back as the display's own changes.
    int applying = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        auto surface = WindowSurface(FHwnd);
        if (!surface || surface->width <= 0 || surface->height <= 0) {
            painter.fillRect(event->rect(), Qt::black);
            return;
        }
        const QImage image(reinterpret_cast<const uchar*>(surface->pixels.data()), surface->width, surface->height,
                           surface->width * 4, QImage::Format_RGB32);
        // One rectangle at a time: under a clip of many rectangles (the
        // update region less the child windows) Qt draws the picture span by
        // span and hands large ones to its thread pool on every paint; under a
        // single rectangle it copies the rows straight into the backing store.
        for (const QRect& r : event->region()) {
            painter.setClipRect(r);
            painter.drawImage(r.topLeft(), image, r);
        }
    }

    void mousePressEvent(QMouseEvent* e) override { Mouse(e, true); }
    void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, false); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(e, true); }
    void mouseMoveEvent(QMouseEvent* e) override {
        DisplayInput(FHwnd, WM_MOUSEMOVE, MouseKeys(e->buttons(), e->modifiers()), Position(e));
    }
    void leaveEvent(QEvent*) override { DisplayInput(FHwnd, WM_MOUSELEAVE, 0, 0); }
    void wheelEvent(QWheelEvent* e) override {
        const int delta = e->angleDelta().y();
        const QPoint p = e->globalPosition().toPoint();
        DisplayInput(FHwnd, WM_MOUSEWHEEL, (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16) | MouseKeys(e->buttons(), e->modifiers()),
                     MAKELPARAM(p.x(), p.y()));
    }
    void keyPressEvent(QKeyEvent* e) override {
        const WPARAM vk = VirtualKey(e->key());
        const QString text = e->text();
        const uint32_t ch = text.size() == 1 && text[0].unicode() >= 8 ? text[0].unicode() : 0;
        if (vk || ch) DisplayKeyDown(FHwnd, vk, KeyData(e, false), ch);
    }
    // Tab and Shift+Tab typed anywhere in the window (a control that takes
    // Tab itself keeps it) reach the top-level window here: the form, not
    // Qt's creation-order chain, picks the next control.
    bool focusNextPrevChild(bool next) override {
        if (!isWindow()) return QWidget::focusNextPrevChild(next);
        // Qt asks here too when it hides the window that has the focus. On
        // Windows the focus does not move on by itself then: the window
        // itself takes it, and the program, which hid the control, says
        // where it goes (a later Tab from the hidden control would undo that).
        if (QWidget* focused = focusWidget(); focused && !focused->isVisible()) {
            setFocus(Qt::OtherFocusReason);
            return true;
        }
        HWND from = FHwnd;
        // The window's own focus child: the application's may be gone for
        // a moment while the display passes activation around.
        for (QWidget* w = focusWidget(); w; w = w->parentWidget()) {
            if (auto* n = dynamic_cast<NativeWindow*>(w)) {
                from = n->FHwnd;
                break;
            }
        }
        DisplayInput(FHwnd, CM_SELECTNEXT, next ? TRUE : FALSE, reinterpret_cast<LPARAM>(from));
        return true;
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (const WPARAM vk = VirtualKey(e->key())) DisplayInput(FHwnd, WM_KEYUP, vk, KeyData(e, true));
    }
    void moveEvent(QMoveEvent*) override {
        if (!applying && isWindow()) DisplayMoved(FHwnd, geometry().x(), geometry().y());
    }
    void resizeEvent(QResizeEvent* e) override {
        if (!applying) DisplayResized(FHwnd, e->size().width(), e->size().height());
    }
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        DisplayCloseRequested(FHwnd);
    }
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::ActivationChange && !applying) {
            DisplayActivated(FHwnd, isActiveWindow());
        } else if (e->type() == QEvent::WindowStateChange && !applying) {
            DisplayShowState(FHwnd, isMinimized() ? ShowState::Minimized : ShowState::Normal);
        }
    }

private:
    LPARAM Position(QMouseEvent* e) { return MAKELPARAM(e->position().toPoint().x(), e->position().toPoint().y()); }

    void Mouse(QMouseEvent* e, bool down) {
        UINT msg;
        switch (e->button()) {
        case Qt::LeftButton: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case Qt::RightButton: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case Qt::MiddleButton: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        default: return;
        }
        DisplayInput(FHwnd, msg, MouseKeys(e->buttons(), e->modifiers()), Position(e));
    }

    static LPARAM KeyData(QKeyEvent* e, bool up) {
        LPARAM data = 1 | static_cast<LPARAM>((e->nativeScanCode() > 8 ? e->nativeScanCode() - 8 : 0) & 0xFF) << 16;
        if (e->isAutoRepeat()) data |= LPARAM(1) << 30;
        if (up) data |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
        return data;
    }

    HWND FHwnd;
};

// ---- the end of the desktop session --------------------------------------------

// SIGTERM, SIGHUP and SIGINT (Ctrl-C in a terminal) reach the GUI thread
// through a pipe, since a signal handler may do next to nothing itself.
int signalPipe[2] = {-1, -1};
volatile sig_atomic_t signalsCaught = 0;

void OnEndSignal(int sig) {
    if (signalsCaught) {
        // The end is under way. A second SIGTERM or SIGHUP (a session
        // manager sends both) changes nothing; Ctrl-C now asks to end at
        // once, as without a handler, once a running recording is whole.
        if (sig != SIGINT) return;
        RunForcedEndHandlers();
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    signalsCaught = 1;
    // At once: what the program meets before the pipe is read (a click
    // that was waiting with the signal) opens nothing.
    MarkEnding();
    const int saved = errno;
    const char byte = static_cast<char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// The session manager's questions and the signals that end the session
// become WM_QUERYENDSESSION and WM_ENDSESSION to the program's windows;
// after WM_ENDSESSION the message loop ends.
class SessionEnd : public QObject {
public:
    SessionEnd() : QObject(qApp) {
        QObject::connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            CommitData(manager);
        });
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { End(); });
        // The session manager's "die" arrives as the application's quit.
        qApp->installEventFilter(this);
        CatchSignals();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != qApp || event->type() != QEvent::Quit) return false;
        End();
        return true;
    }

private:
    void CommitData(QSessionManager& manager) {
        FQueried = QueryEndSession();
        if (FQueried) return;
        if (manager.allowsInteraction()) manager.cancel();
        EndSession(false);
    }

    void End() {
        if (FEnded) return;
        FEnded = true;
        MarkEnding();
        // Asked now when the session manager did not ask first; the answers
        // cannot hold off an end that is already decided.
        if (!FQueried) QueryEndSession();
        EndSession(true);
        DropPostedMessages();
        PostQuitMessage(0);
    }

    void CatchSignals() {
        if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        struct sigaction action {};
        action.sa_handler = OnEndSignal;
        sigemptyset(&action.sa_mask);
        for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&action.sa_mask, sig);
        action.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(sig, &action, nullptr);
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        QObject::connect(notifier, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
            }
            Guarded([this] { End(); });
        });
    }

    bool FQueried = false;
    bool FEnded = false;
};

// The desktop's entries over Qt. Each makes the QApplication it needs when
// there is none yet, so a program without windows opens the display only
// when it draws text or shows a box.
class QtDesktopDriver : public NullDriver {
public:
    std::optional<int> messageBox(const std::string& caption, const std::string& text, UINT type) override {
        return ShowQtMessageBox(caption, text, type);
    }
    NotificationArea* notificationArea() override { return TheNotificationArea(); }
    bool modifierKeyDown(int vk) override { return ModifierKeyDown(vk); }
    SIZE textExtent(const FontSpec& font, const std::string& text) override { return raster::textExtent(font, text); }
    void textOut(Surface& target, int x, int y, const std::string& text, const FontSpec& font, COLORREF color,
                 bool opaque, COLORREF background, const RECT* clip) override {
        raster::textOut(target, x, y, text, font, color, opaque, background, clip);
    }
    int drawText(Surface* target, const std::string& text, const FontSpec& font, RECT& rect, UINT format,
                 COLORREF color, bool opaque, COLORREF background, const RECT* clip) override {
        return raster::drawText(target, text, font, rect, format, color, opaque, background, clip);
    }
    bool loadImage(const std::string& path, Surface& target) override { return raster::loadImage(path, target); }
    bool loadPicture(const std::string& path, Surface& target) override { return LoadIconPicture(path, target); }
};

// The desktop's entries and one QWidget per window.
class QtDriver : public QtDesktopDriver {
public:
    QtDriver() {
        EnsureQtApplication();
        QApplication::setQuitOnLastWindowClosed(false);
        FWakeTimer = new QTimer(qApp);
        FWakeTimer->setSingleShot(true);
        new SessionEnd;
        CacheScreen();
    }

    void createWindow(const NativeWindowSpec& spec) override {
        QWidget* parent = spec.parent ? Find(spec.parent) : nullptr;
        if (!spec.displayed) return;
        auto* w = new NativeWindow(spec.hwnd, parent);
        FWindows[HandleValue(spec.hwnd)] = w;
        w->applying++;
        if (!parent) {
            Qt::WindowFlags flags = Qt::Window;
            if (!(spec.style & WS_CAPTION)) flags |= Qt::FramelessWindowHint;
            if (spec.exStyle & WS_EX_TOOLWINDOW) flags |= Qt::Tool;
            if (spec.exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
            // As on Windows, a shadow only where the window class asks for one;
            // on X11 shadows are the compositing manager's, where one runs.
            if (!(spec.classStyle & CS_DROPSHADOW)) flags |= Qt::NoDropShadowWindowHint;
            if (spec.exStyle & WS_EX_NOACTIVATE) {
                flags |= Qt::WindowDoesNotAcceptFocus;
                w->setAttribute(Qt::WA_ShowWithoutActivating);
            }
            w->setWindowFlags(flags);
            w->setWindowTitle(QString::fromStdString(spec.text));
        }
        w->setGeometry(spec.rect.left, spec.rect.top, spec.rect.right - spec.rect.left, spec.rect.bottom - spec.rect.top);
        w->applying--;
    }

    void destroyWindow(HWND hwnd) override {
        auto it = FWindows.find(HandleValue(hwnd));
        if (it == FWindows.end()) return;
        NativeWindow* w = it->second;
        const bool topLevel = w->isWindow();
        FWindows.erase(it);
        std::erase(FTopmosts, w);
        if (FCapture == w) FCapture = nullptr;
        w->applying++;
        w->hide();
        // The widget may be inside one of its own event handlers now.
        DeleteWhenIdle(w);
        // The style keeps the pictures it drew for the window's controls
        // (a button's face in the button's colours) for a later paint; a
        // window that is gone has none, and a dialog opened again gets new
        // controls, whose pictures the style makes anew.
        if (topLevel) QPixmapCache::clear();
    }

    void setText(HWND hwnd, const std::string& text) override {
        if (auto* w = Find(hwnd)) w->setWindowTitle(QString::fromStdString(text));
    }

    void show(HWND hwnd, ShowState state, bool activate) override {
        auto* w = Find(hwnd);
        if (!w) return;
        w->applying++;
        switch (state) {
        case ShowState::Hidden: w->hide(); break;
        case ShowState::Minimized: w->showMinimized(); break;
        case ShowState::Normal:
            w->setAttribute(Qt::WA_ShowWithoutActivating, !activate || (w->windowFlags() & Qt::WindowDoesNotAcceptFocus));
            if (w->isMinimized()) w->showNormal();
            else w->show();
            if (activate && w->isWindow()) {
                w->raise();
                w->activateWindow();
            }
            Stacked(w);
            break;
        }
        w->applying--;
    }

    void move(HWND hwnd, const RECT& r) override {
        auto* w = Find(hwnd);
        if (!w) return;
        w->applying++;
        w->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        w->applying--;
    }

    void setRegion(HWND hwnd, const std::vector<RECT>& rects, bool hasRegion) override {
        auto* w = Find(hwnd);
        if (!w) return;
        if (!hasRegion) {
            w->clearMask();
            return;
        }
        QRegion region;
        for (const RECT& r : rects) region += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        // An empty region hides the whole window; a widget mask that is empty
        // means "no mask", so keep one transparent pixel outside instead.
        if (region.isEmpty()) region = QRegion(-1, -1, 1, 1);
        w->setMask(region);
    }

    void setZOrder(HWND hwnd, ZOrder order) override {
        auto* w = Find(hwnd);
        if (!w) return;
        w->applying++;
        switch (order) {
        case ZOrder::Top:
            w->raise();
            Stacked(w);
            break;
        case ZOrder::Bottom: w->lower(); break;
        case ZOrder::Topmost:
        case ZOrder::NoTopmost: {
            const bool on = order == ZOrder::Topmost;
            if (w->isWindow() && bool(w->windowFlags() & Qt::WindowStaysOnTopHint) != on) {
                // In place: QWidget::setWindowFlags would destroy and make
                // the native window again (it blinks, and loses its place).
                // The platform window changes its stacking state as it is.
                Qt::WindowFlags flags = w->windowFlags();
                flags.setFlag(Qt::WindowStaysOnTopHint, on);
                w->overrideWindowFlags(flags);
                if (QWindow* handle = w->windowHandle()) handle->setFlags(flags);
                if (!on) std::erase(FTopmosts, w);
            }
            w->raise();
            Stacked(w);
            break;
        }
        }
        w->applying--;
    }

    void invalidate(HWND hwnd, const RECT& r) override {
        if (auto* w = Find(hwnd)) w->update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    }

    void setCapture(HWND hwnd) override {
        if (FCapture) FCapture->releaseMouse();
        FCapture = hwnd ? Find(hwnd) : nullptr;
        if (FCapture && FCapture->isVisible()) FCapture->grabMouse();
    }

    void enable(HWND hwnd, bool enabled) override {
        if (auto* w = Find(hwnd)) w->setEnabled(enabled);
    }

    void activate(HWND hwnd) override {
        auto* w = Find(hwnd);
        if (!w || !w->isVisible()) return;
        w->applying++;
        w->raise();
        w->activateWindow();
        Stacked(w);
        w->applying--;
    }

    void focus(HWND hwnd) override {
        if (auto* w = Find(hwnd)) w->setFocus(Qt::OtherFocusReason);  // its focus proxy: the native control
    }

    void beep() override { QApplication::beep(); }

    void endNativeLoops() override {
        // Each close ends one loop; the bound keeps a widget that refuses
        // to close from holding this up.
        for (int i = 0; i < 16; ++i) {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
            } else if (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
                else modal->close();
            } else {
                return;
            }
        }
    }

    void* nativeWidget(HWND hwnd) override { return static_cast<QWidget*>(Find(hwnd)); }

    void setApplicationIcon(std::shared_ptr<const Surface> pixels) override {
        if (!pixels || pixels->width <= 0 || pixels->height <= 0) {
            QApplication::setWindowIcon(QIcon());
            return;
        }
        const QImage image(reinterpret_cast<const uchar*>(pixels->pixels.data()), pixels->width, pixels->height,
                           pixels->width * 4, QImage::Format_ARGB32);
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image.copy())));
    }

    RECT primaryScreen() override {
        if (IsGuiThread()) CacheScreen();
        std::lock_guard<std::mutex> guard(FScreenLock);
        return FScreen;
    }

    std::vector<Screen> screens() override {
        if (IsGuiThread()) CacheScreen();
        std::lock_guard<std::mutex> guard(FScreenLock);
        return FScreens;
    }

    POINT cursorPos() override {
        const QPoint p = QCursor::pos();
        return POINT{p.x(), p.y()};
    }

    void processEvents(int timeoutMs) override {
        // Windows destroyed inside event handlers go here, whichever loop
        // of the program turns: before the events, and after what these
        // events' handlers destroyed.
        DeleteIdleObjects();
        if (timeoutMs == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        } else {
            if (timeoutMs > 0) FWakeTimer->start(timeoutMs);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            FWakeTimer->stop();
        }
        DeleteIdleObjects();
    }

    void wake() override {
        // A queued call both ends a wait and, inside a loop of Qt's own
        // (a native modal box), lets the core answer what waits for it.
        if (FWakePending.exchange(true)) return;
        QMetaObject::invokeMethod(qApp, [this] {
            FWakePending = false;
            HandleIncomingMessages();
        }, Qt::QueuedConnection);
    }

private:
    // X puts a window that is mapped or raised above all others, and without
    // a window manager nothing keeps the stay-on-top ones above it: the
    // driver does, as the window core's own order has it. FTopmosts holds
    // them from the lowest to the highest.
    void Stacked(NativeWindow* w) {
        if (!w->isWindow()) return;
        if (w->windowFlags() & Qt::WindowStaysOnTopHint) {
            std::erase(FTopmosts, w);
            FTopmosts.push_back(w);
            return;
        }
        for (NativeWindow* top : FTopmosts) {
            if (!top->isVisible()) continue;
            top->applying++;
            top->raise();
            top->applying--;
        }
    }

    NativeWindow* Find(HWND hwnd) {
        auto it = FWindows.find(HandleValue(hwnd));
        return it == FWindows.end() ? nullptr : it->second;
    }

    void CacheScreen() {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect g = screen ? screen->geometry() : QRect(0, 0, 640, 480);
        std::lock_guard<std::mutex> guard(FScreenLock);
        FScreen = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        FScreens.clear();
        QList<QScreen*> all = QGuiApplication::screens();
        if (screen) all.removeAll(screen), all.prepend(screen);
        for (QScreen* s : all) {
            const QRect m = s->geometry(), w = s->availableGeometry();
            FScreens.push_back(Screen{RECT{m.left(), m.top(), m.left() + m.width(), m.top() + m.height()},
                                      RECT{w.left(), w.top(), w.left() + w.width(), w.top() + w.height()}});
        }
        if (FScreens.empty()) FScreens.push_back(Screen{FScreen, FScreen});
    }

    std::unordered_map<uint32_t, NativeWindow*> FWindows;
    std::vector<NativeWindow*> FTopmosts;
    NativeWindow* FCapture = nullptr;
    QTimer* FWakeTimer;
    std::atomic<bool> FWakePending{false};
    std::mutex FScreenLock;
    RECT FScreen{};
    std::vector<Screen> FScreens;
};

}  // namespace

std::unique_ptr<DisplayDriver> MakeQtDriver() { return std::make_unique<QtDriver>(); }
std::unique_ptr<DisplayDriver> MakeQtDesktopDriver() { return std::make_unique<QtDesktopDriver>(); }

}  // namespace pellumo::win32
