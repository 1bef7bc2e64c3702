// Window records: handles, creation and destruction, position, visibility,
// activation, enabling, text, regions and the invalid area; and the part of
// the desktop session that finds and shows windows of other processes.
#include "win32/windowrecord.h"

#include "session/Session.h"
#include "win32/icon.h"
#include "win32/monitor.h"
#include "win32/region.h"
#include "win32/remotemessage.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <strings.h>
#include <thread>
#include <unistd.h>

namespace pellumo::win32 {
namespace {

constexpr uint32_t kIndexMask = (1u << session::kSlotShift) - 1;

struct WindowTable {
    std::map<uint32_t, std::shared_ptr<WindowRecord>> windows;
    std::vector<uint32_t> zorder;  // top-level windows, topmost first
    uint32_t nextIndex = 1;
    uint32_t slot = 0;
    bool slotKnown = false;
    uint32_t active = 0;
    bool appActive = false;
    uint32_t pendingDeactivate = 0;
    uint32_t capture = 0;
};

// The window table and its lock are never taken down: windows are still
// destroyed at exit (the application's forms, from its exit handler), after
// statics made later than the first window are gone.
WindowTable& Table() {
    static WindowTable* table = new WindowTable;
    return *table;
}

std::atomic<DWORD> guiThread{0};

uint32_t OwnSlot() {
    WindowTable& t = Table();
    if (!t.slotKnown) {
        try {
            t.slot = session::processSlot();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "pellumo: no desktop session (%s); windows stay private to this process\n", e.what());
            t.slot = 0;
        }
        t.slotKnown = true;
    }
    return t.slot;
}

HWND H(uint32_t value) { return MakeHandle<HWND>(value); }

bool IsTopLevel(const WindowRecord& w) { return w.parent == nullptr; }

bool EqualNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

void Raise(WindowTable& t, uint32_t value) {
    auto it = std::find(t.zorder.begin(), t.zorder.end(), value);
    if (it == t.zorder.end()) return;
    t.zorder.erase(it);
    const bool topmost = t.windows[value]->exStyle & WS_EX_TOPMOST;
    auto pos = t.zorder.begin();
    if (!topmost) {
        while (pos != t.zorder.end() && (t.windows[*pos]->exStyle & WS_EX_TOPMOST)) ++pos;
    }
    t.zorder.insert(pos, value);
}

// Puts value right behind after in the z-order; false when after is not a
// top-level window of ours.
bool PlaceAfter(WindowTable& t, uint32_t value, uint32_t after) {
    if (after == value || std::find(t.zorder.begin(), t.zorder.end(), after) == t.zorder.end()) return false;
    auto it = std::find(t.zorder.begin(), t.zorder.end(), value);
    if (it == t.zorder.end()) return false;
    t.zorder.erase(it);
    auto pos = std::find(t.zorder.begin(), t.zorder.end(), after);
    t.zorder.insert(pos + 1, value);
    if (!(t.windows[after]->exStyle & WS_EX_TOPMOST)) t.windows[value]->exStyle &= ~WS_EX_TOPMOST;
    return true;
}

void Lower(WindowTable& t, uint32_t value) {
    auto it = std::find(t.zorder.begin(), t.zorder.end(), value);
    if (it == t.zorder.end()) return;
    t.zorder.erase(it);
    t.zorder.push_back(value);
}

std::vector<HWND> TopLevelSnapshot() {
    std::lock_guard<std::mutex> guard(CoreLock());
    std::vector<HWND> result;
    for (uint32_t v : Table().zorder) result.push_back(H(v));
    return result;
}

// ---- activation -------------------------------------------------------------

void SendActivateApp(bool active) {
    for (HWND w : TopLevelSnapshot()) DeliverMessage(w, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

void ActivateWindow(HWND hwnd, bool fromDisplay) {
    WindowTable& t = Table();
    HWND old;
    bool appWasActive;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        // A window that is never on the display (the application's own, the
        // hidden utility windows) cannot be the one the user works in.
        auto it = t.windows.find(HandleValue(hwnd));
        if (it == t.windows.end() || !it->second->displayed) return;
        t.pendingDeactivate = 0;
        if (t.active == HandleValue(hwnd)) return;
        old = H(t.active);
        appWasActive = t.appActive;
        t.active = HandleValue(hwnd);
        t.appActive = true;
    }
    if (old) {
        DeliverMessage(old, WM_NCACTIVATE, FALSE, 0);
        DeliverMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
        DeliverMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    if (!appWasActive) SendActivateApp(true);
    DeliverMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    DeliverMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    DeliverMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    if (!fromDisplay) Driver().activate(hwnd);
}

void DeactivateApp(HWND hwnd) {
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        if (Table().active != HandleValue(hwnd)) return;
        Table().active = 0;
        Table().appActive = false;
    }
    DeliverMessage(hwnd, WM_NCACTIVATE, FALSE, 0);
    DeliverMessage(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    SendActivateApp(false);
    DeliverMessage(hwnd, WM_KILLFOCUS, 0, 0);
}

// The active window went away: the next shown window of ours takes over,
// or the application is no longer active.
void PassActivationOn(HWND hwnd) {
    HWND next = nullptr;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        WindowTable& t = Table();
        if (t.active != HandleValue(hwnd)) return;
        for (uint32_t v : t.zorder) {
            auto& w = t.windows[v];
            if (v != HandleValue(hwnd) && w->visible && !w->iconic && w->enabled && !w->destroyed && w->displayed &&
                !(w->exStyle & WS_EX_NOACTIVATE)) {
                next = H(v);
                break;
            }
        }
    }
    if (next) ActivateWindow(next, false);
    else DeactivateApp(hwnd);
}

// ---- position -----------------------------------------------------------------

// assumedBefore: where a worker thread found the window when it recorded the
// move, so that the move carried out later is not taken for no change;
// workerMove: the number of the move it recorded.
BOOL SetWindowPosOnGui(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags, bool fromDisplay,
                       const RECT* assumedBefore = nullptr, uint64_t workerMove = 0) {
    auto w = LookupWindow(hwnd);
    if (!w) return FALSE;
    WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
    RECT before;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        before = assumedBefore ? *assumedBefore : w->rect;
    }
    if (flags & SWP_NOMOVE) pos.x = before.left, pos.y = before.top;
    if (flags & SWP_NOSIZE) pos.cx = before.right - before.left, pos.cy = before.bottom - before.top;
    if (!(flags & SWP_NOSENDCHANGING)) DeliverMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (pos.cx < 0) pos.cx = 0;
    if (pos.cy < 0) pos.cy = 0;

    RECT after{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
    const bool sized = (after.right - after.left) != (before.right - before.left) ||
                       (after.bottom - after.top) != (before.bottom - before.top);
    bool moved, shown = false, hidden = false, zChanged = false, iconic = false, activates = false;
    ZOrder order = ZOrder::Top;
    RECT native;  // the client area, which is what the display shows
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        if (w->destroyed) return FALSE;
        if (workerMove != 0 && w->workerMoves != workerMove) {
            // A worker recorded a later move meanwhile: the window goes to
            // that place, since this one's own would undo it until its turn.
            pos.x = w->rect.left, pos.y = w->rect.top;
            after = RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
        }
        moved = after.left != before.left || after.top != before.top;
        w->rect = after;
        native = ClientAreaOf(*w);
        if ((pos.flags & SWP_SHOWWINDOW) && !w->visible) {
            // A window that appears is painted whole.
            w->visible = shown = true;
            w->needsPaint = true;
            w->updateRect = ClientRectOf(*w);
        }
        if ((pos.flags & SWP_HIDEWINDOW) && w->visible) {
            w->visible = false;
            hidden = true;
        }
        if (sized) {
            w->updateRect = ClientRectOf(*w);
            w->surface->resize(w->updateRect.right, w->updateRect.bottom);
            w->needsPaint = true;
        }
        if (!(pos.flags & SWP_NOZORDER) && IsTopLevel(*w)) {
            zChanged = true;
            WindowTable& t = Table();
            if (pos.hwndInsertAfter == HWND_TOPMOST) {
                w->exStyle |= WS_EX_TOPMOST;
                order = ZOrder::Topmost;
                Raise(t, w->value);
            } else if (pos.hwndInsertAfter == HWND_NOTOPMOST) {
                w->exStyle &= ~WS_EX_TOPMOST;
                order = ZOrder::NoTopmost;
                Raise(t, w->value);
            } else if (pos.hwndInsertAfter == HWND_BOTTOM) {
                order = ZOrder::Bottom;
                Lower(t, w->value);
            } else if (pos.hwndInsertAfter != HWND_TOP && PlaceAfter(t, w->value, HandleValue(pos.hwndInsertAfter))) {
                // Directly behind another window; behind one that is not
                // topmost the window is not topmost any more.
                order = (w->exStyle & WS_EX_TOPMOST) ? ZOrder::Top : ZOrder::NoTopmost;
            } else {
                order = ZOrder::Top;
                Raise(t, w->value);
            }
        }
        // Other threads may change these once the lock is let go.
        iconic = w->iconic;
        activates = IsTopLevel(*w) && !(w->exStyle & WS_EX_NOACTIVATE);
    }
    if (!moved) pos.flags |= SWP_NOMOVE;
    if (!sized) pos.flags |= SWP_NOSIZE;
    if (!fromDisplay) {
        if (moved || sized) Driver().move(hwnd, native);
        if (zChanged) Driver().setZOrder(hwnd, order);
        if (shown) Driver().show(hwnd, iconic ? ShowState::Minimized : ShowState::Normal, !(pos.flags & SWP_NOACTIVATE));
        if (hidden) Driver().show(hwnd, ShowState::Hidden, false);
    }
    if (shown && !(pos.flags & SWP_NOACTIVATE) && activates)
        ActivateWindow(hwnd, fromDisplay);
    if (hidden) PassActivationOn(hwnd);
    DeliverMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

// ---- the cursor ----------------------------------------------------------------

// Where the display last saw the cursor, for the threads that cannot ask it.
std::mutex cursorLock;
POINT lastCursor{0, 0};

void RememberCursor(POINT p) {
    std::lock_guard<std::mutex> guard(cursorLock);
    lastCursor = p;
}

POINT LastCursor() {
    std::lock_guard<std::mutex> guard(cursorLock);
    return lastCursor;
}

// Where the left button last went down: the system's drag-move keeps that
// point of the window under the pointer. And whether it is down now, as the
// display last reported.
POINT lastLeftPress{0, 0};
bool leftDown = false;

// Off the GUI thread: the GUI thread asks the display at its next look at
// the queue; a GUI thread busy elsewhere leaves the last known position.
POINT CursorFromGuiThread() {
    constexpr int kCursorWaitMs = 100;
    if (GuiThreadId() == 0) return LastCursor();
    struct Answer {
        std::mutex lock;
        std::condition_variable done;
        bool ready = false;
        POINT pos{0, 0};
    };
    auto answer = std::make_shared<Answer>();
    RunOnGuiThread([answer] {
        const POINT p = Driver().cursorPos();
        RememberCursor(p);
        {
            std::lock_guard<std::mutex> guard(answer->lock);
            answer->pos = p;
            answer->ready = true;
        }
        answer->done.notify_all();
    });
    std::unique_lock<std::mutex> guard(answer->lock);
    if (answer->done.wait_for(guard, std::chrono::milliseconds(kCursorWaitMs), [&] { return answer->ready; }))
        return answer->pos;
    guard.unlock();
    return LastCursor();
}

// ---- the desktop session ----------------------------------------------------

std::vector<session::WindowInfo> ListForSession() {
    std::lock_guard<std::mutex> guard(CoreLock());
    std::vector<session::WindowInfo> list;
    for (uint32_t v : Table().zorder) {
        const auto& w = Table().windows[v];
        list.push_back(session::WindowInfo{v, w->className, w->text, w->visible, w->iconic, ::getpid()});
    }
    return list;
}

void ServeSession() {
    session::LocalHost host;
    host.listTopLevel = ListForSession;
    host.send = ReceiveRemoteSend;
    host.post = ReceiveRemotePost;
    host.showWindow = [](uint32_t hwnd, int cmd) { return ShowWindowAsync(H(hwnd), cmd) != FALSE; };
    try {
        session::serve(std::move(host));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pellumo: other programs cannot reach this one's windows (%s)\n", e.what());
    }
}

std::vector<session::WindowInfo> RemoteWindows() {
    std::vector<session::WindowInfo> result;
    try {
        for (auto& info : session::listWindows())
            if (info.pid != ::getpid()) result.push_back(std::move(info));
    } catch (const std::exception&) {
    }
    return result;
}

bool RemoteInfo(HWND hwnd, session::WindowInfo* out) {
    for (auto& info : RemoteWindows()) {
        if (info.hwnd == HandleValue(hwnd)) {
            *out = info;
            return true;
        }
    }
    return false;
}

// A handle of another process of the session (by its slot).
bool IsRemoteHandle(HWND hwnd) {
    const uint32_t slot = session::slotOfHandle(HandleValue(hwnd));
    std::lock_guard<std::mutex> guard(CoreLock());
    return slot != 0 && slot != OwnSlot();
}

}  // namespace

// ---- the core's shared pieces ------------------------------------------------

std::mutex& CoreLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// No window here has a menu bar.
RECT FrameOf(const WindowRecord& w) {
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, w.style, FALSE, w.exStyle);
    return RECT{-r.left, -r.top, r.right, r.bottom};
}

RECT ClientRectOf(const WindowRecord& w) {
    const RECT f = FrameOf(w);
    return RECT{0, 0, std::max<LONG>(w.rect.right - w.rect.left - f.left - f.right, 0),
                std::max<LONG>(w.rect.bottom - w.rect.top - f.top - f.bottom, 0)};
}

RECT ClientAreaOf(const WindowRecord& w) {
    const RECT f = FrameOf(w), c = ClientRectOf(w);
    return RECT{w.rect.left + f.left, w.rect.top + f.top, w.rect.left + f.left + c.right, w.rect.top + f.top + c.bottom};
}

bool IsLocalHandle(HWND hwnd) {
    std::lock_guard<std::mutex> guard(CoreLock());
    return Table().windows.count(HandleValue(hwnd)) != 0;
}

std::shared_ptr<WindowRecord> LookupWindow(HWND hwnd) {
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        auto it = Table().windows.find(HandleValue(hwnd));
        if (it != Table().windows.end() && !it->second->destroyed) return it->second;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

DWORD GuiThreadId() { return guiThread.load(); }

void InitGuiThread() {
    DWORD expected = 0;
    if (!guiThread.compare_exchange_strong(expected, GetCurrentThreadId())) return;
    bool inSession = false;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        inSession = OwnSlot() != 0;
    }
    // Without a session OwnSlot has named the cause, and there is nothing to serve.
    if (inSession) ServeSession();
    // Registered after the driver was made, so this runs before it goes.
    std::atexit([] {
        StopTakingMessages();
        DetachDisplay();
    });
}

bool IsGuiThread() { return guiThread.load() == GetCurrentThreadId(); }

std::shared_ptr<Surface> WindowSurface(HWND hwnd) {
    auto w = LookupWindow(hwnd);
    return w ? w->surface : nullptr;
}

std::vector<HWND> LocalTopLevelWindows() { return TopLevelSnapshot(); }

void SetApplicationIcon(HICON icon) {
    // The icon's pixels never change once made: sharing them is a copy.
    std::shared_ptr<const Surface> pixels = icon ? IconSurface(icon) : nullptr;
    if (IsGuiThread()) Driver().setApplicationIcon(pixels);
    else RunOnGuiThread([pixels] { Driver().setApplicationIcon(pixels); });
}

// A minimized window is painted too: a display without a window manager
// leaves it on the screen, where it must show what is true.
HWND WindowNeedingPaint(HWND filter) {
    std::lock_guard<std::mutex> guard(CoreLock());
    for (auto& [value, w] : Table().windows) {
        if (w->needsPaint && w->visible && !w->destroyed && MatchesWindowFilter(H(value), filter))
            return H(value);
    }
    return nullptr;
}

bool MatchesWindowFilter(HWND hwnd, HWND filter) {
    if (!filter) return true;
    if (HandleValue(filter) == 0xFFFFFFFF) return hwnd == nullptr;
    // caller may hold CoreLock: walk the parents without locking again
    auto& windows = Table().windows;
    for (HWND h = hwnd; h; ) {
        if (h == filter) return true;
        auto it = windows.find(HandleValue(h));
        h = it == windows.end() ? nullptr : it->second->parent;
    }
    return false;
}

HWND CreateWindowFromSpec(const WindowSpec& spec) {
    InitGuiThread();
    auto w = std::make_shared<WindowRecord>();
    w->thread = GetCurrentThreadId();
    w->className = spec.className;
    w->text = spec.text;
    w->style = spec.style & ~WS_VISIBLE;
    w->exStyle = spec.exStyle;
    w->rect = spec.rect;
    w->parent = spec.parent;
    w->proc = spec.proc ? spec.proc : DefWindowProcA;
    w->userData = spec.userData;
    w->enabled = !(spec.style & WS_DISABLED);
    w->displayed = spec.displayed;
    const RECT client = ClientRectOf(*w), area = ClientAreaOf(*w);  // not in the table yet: no lock
    w->surface->resize(client.right, client.bottom);
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        WindowTable& t = Table();
        if (t.windows.size() >= kIndexMask - 1) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        const uint32_t base = OwnSlot() << session::kSlotShift;
        while (t.windows.count(base | t.nextIndex) || t.nextIndex == 0) t.nextIndex = (t.nextIndex + 1) & kIndexMask;
        w->value = base | t.nextIndex;
        t.nextIndex = (t.nextIndex + 1) & kIndexMask;
        t.windows.emplace(w->value, w);
        if (!spec.parent) {
            t.zorder.push_back(w->value);
            Raise(t, w->value);
        }
    }
    if (!spec.parent) session::windowsChanged();
    const HWND hwnd = H(w->value);
    // The record is in the table now, where other threads may change it.
    NativeWindowSpec native{hwnd, spec.parent, spec.text, area, spec.style & ~WS_VISIBLE, spec.exStyle, spec.displayed};
    native.classStyle = spec.classStyle;
    Driver().createWindow(native);
    if (DeliverMessage(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    DeliverMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    DeliverMessage(hwnd, WM_MOVE, 0, MAKELPARAM(area.left, area.top));
    if (spec.style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL ShowWindowOnGui(HWND hwnd, int cmd, bool fromDisplay) {
    auto w = LookupWindow(hwnd);
    if (!w) return FALSE;
    bool wasVisible, wasIconic;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        wasVisible = w->visible;
        wasIconic = w->iconic;
    }
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    switch (cmd) {
    case SW_HIDE:
        if (!wasVisible) break;
        DeliverMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPosOnGui(hwnd, nullptr, 0, 0, 0, 0, keep | SWP_HIDEWINDOW | SWP_NOACTIVATE, fromDisplay);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        if (!wasIconic) {
            {
                std::lock_guard<std::mutex> guard(CoreLock());
                w->iconic = true;
                w->style |= WS_MINIMIZE;
            }
            if (!fromDisplay && wasVisible) Driver().show(hwnd, ShowState::Minimized, false);
            DeliverMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        if (!wasVisible) {
            DeliverMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
            SetWindowPosOnGui(hwnd, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW | SWP_NOACTIVATE, fromDisplay);
        }
        PassActivationOn(hwnd);
        break;
    default: {
        const bool activate = cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA;
        if (wasIconic && (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWMAXIMIZED)) {
            RECT r;
            {
                std::lock_guard<std::mutex> guard(CoreLock());
                w->iconic = false;
                w->style &= ~WS_MINIMIZE;
                w->needsPaint = true;
                r = w->updateRect = ClientRectOf(*w);
            }
            if (!fromDisplay && wasVisible) Driver().show(hwnd, ShowState::Normal, activate);
            DeliverMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
            if (wasVisible && activate) ActivateWindow(hwnd, fromDisplay);
        }
        if (!wasVisible) {
            DeliverMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
            SetWindowPosOnGui(hwnd, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE),
                              fromDisplay);
        } else if (activate && !wasIconic && cmd != SW_SHOW) {
            ActivateWindow(hwnd, fromDisplay);
        }
    }
    }
    return wasVisible ? TRUE : FALSE;
}

// ---- from the display ---------------------------------------------------------

namespace {

bool IsMouseButtonDown(UINT msg) {
    return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
}

HWND TopLevelOf(HWND hwnd) {
    std::lock_guard<std::mutex> guard(CoreLock());
    auto& windows = Table().windows;
    for (;;) {
        auto it = windows.find(HandleValue(hwnd));
        if (it == windows.end() || !it->second->parent) return hwnd;
        hwnd = it->second->parent;
    }
}

// As Windows does before mouse input: the window's hit test decides whether
// the mouse acts on it at all, and a press on a window that is not active
// asks the window whether it is activated and whether the press is eaten.
bool MouseWanted(HWND hwnd, UINT msg) {
    if (msg == WM_MOUSELEAVE) return true;
    const LRESULT hit = DeliverMessage(hwnd, WM_NCHITTEST, 0, 0);
    if (hit == HTNOWHERE || hit == HTTRANSPARENT) return false;
    if (!IsMouseButtonDown(msg)) return true;
    const HWND top = TopLevelOf(hwnd);
    if (GetActiveWindow() == top) return true;
    const LRESULT answer =
        DeliverMessage(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(static_cast<int>(hit), static_cast<int>(msg)));
    return answer != MA_NOACTIVATEANDEAT && answer != MA_ACTIVATEANDEAT;
}

}  // namespace

void DisplayInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = LookupWindow(hwnd);
    if (!w) return;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        if (!w->enabled) return;
    }
    const bool mouse = (msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL) || msg == WM_MOUSELEAVE;
    if (mouse && !Guarded([&] { return MouseWanted(hwnd, msg); })) return;
    MSG m{hwnd, msg, wParam, lParam, GetTickCount(), Driver().cursorPos()};
    RememberCursor(m.pt);
    if (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) {
        std::lock_guard<std::mutex> guard(cursorLock);
        if (msg == WM_LBUTTONDOWN) lastLeftPress = m.pt;
        leftDown = msg == WM_LBUTTONDOWN || (msg != WM_LBUTTONUP && (wParam & MK_LBUTTON));
    }
    PostToQueue(m);
}

// The display reports the client area: the window's rectangle around the
// client area reported, or false when the core has it there already (a
// change of its own coming back).
bool WindowAroundReported(HWND hwnd, const POINT* clientPos, const SIZE* clientSize, RECT* outer) {
    auto w = LookupWindow(hwnd);
    if (!w) return false;
    std::lock_guard<std::mutex> guard(CoreLock());
    const RECT area = ClientAreaOf(*w), f = FrameOf(*w);
    const POINT p = clientPos ? *clientPos : POINT{area.left, area.top};
    const SIZE s = clientSize ? *clientSize : SIZE{area.right - area.left, area.bottom - area.top};
    if (p.x == area.left && p.y == area.top && s.cx == area.right - area.left && s.cy == area.bottom - area.top)
        return false;
    *outer = RECT{p.x - f.left, p.y - f.top, p.x + s.cx + f.right, p.y + s.cy + f.bottom};
    return true;
}

void DisplayMoved(HWND hwnd, int x, int y) {
    const POINT pos{x, y};
    RECT r;
    if (!WindowAroundReported(hwnd, &pos, nullptr, &r)) return;
    Guarded([&] { SetWindowPosOnGui(hwnd, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, true); });
}

void DisplayResized(HWND hwnd, int width, int height) {
    const SIZE size{width, height};
    RECT r;
    if (!WindowAroundReported(hwnd, nullptr, &size, &r)) return;
    Guarded([&] {
        SetWindowPosOnGui(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE, true);
    });
}

void DisplayActivated(HWND hwnd, bool active) {
    Guarded([&] {
        if (!LookupWindow(hwnd)) return;
        if (active) {
            ActivateWindow(hwnd, true);
            return;
        }
        // Wait for the activation that usually follows within the same batch
        // of display events, so a switch between two of our windows does not
        // look like the application losing the focus.
        {
            std::lock_guard<std::mutex> guard(CoreLock());
            if (Table().active != HandleValue(hwnd)) return;
            Table().pendingDeactivate = HandleValue(hwnd);
        }
        RunOnGuiThread([hwnd] {
            {
                std::lock_guard<std::mutex> guard(CoreLock());
                if (Table().pendingDeactivate != HandleValue(hwnd)) return;
                Table().pendingDeactivate = 0;
            }
            DeactivateApp(hwnd);
        });
    });
}

void DisplayShowState(HWND hwnd, ShowState state) {
    Guarded([&] {
        ShowWindowOnGui(hwnd, state == ShowState::Hidden ? SW_HIDE : state == ShowState::Minimized ? SW_MINIMIZE : SW_RESTORE,
                        true);
    });
}

void DisplayCloseRequested(HWND hwnd) {
    if (!LookupWindow(hwnd)) return;
    PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace pellumo::win32

using namespace pellumo::win32;
namespace session = pellumo::session;

// ---- Win32 -----------------------------------------------------------------------

BOOL DestroyWindow(HWND hwnd) {
    auto w = LookupWindow(hwnd);
    if (!w) return FALSE;
    if (w->thread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        for (auto& [value, child] : Table().windows)
            if (child->parent == hwnd && !child->destroyed) children.push_back(MakeHandle<HWND>(value));
    }
    for (HWND child : children) DestroyWindow(child);
    if (IsWindowVisible(hwnd))
        SetWindowPosOnGui(hwnd, nullptr, 0, 0, 0, 0,
                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW, false);
    PassActivationOn(hwnd);
    DeliverMessage(hwnd, WM_DESTROY, 0, 0);
    DeliverMessage(hwnd, WM_NCDESTROY, 0, 0);
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        WindowTable& t = Table();
        w->destroyed = true;
        t.windows.erase(w->value);
        t.zorder.erase(std::remove(t.zorder.begin(), t.zorder.end(), w->value), t.zorder.end());
        if (t.capture == w->value) t.capture = 0;
        if (t.active == w->value) t.active = 0;
    }
    if (IsTopLevel(*w)) session::windowsChanged();
    KillTimersOf(hwnd);
    DropMessagesOf(hwnd);
    Driver().destroyWindow(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    if (IsLocalHandle(hwnd)) return TRUE;
    session::WindowInfo info;
    return IsRemoteHandle(hwnd) && RemoteInfo(hwnd, &info) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    if (auto w = LookupWindow(hwnd)) {
        std::lock_guard<std::mutex> guard(CoreLock());
        return w->visible ? TRUE : FALSE;
    }
    session::WindowInfo info;
    return IsRemoteHandle(hwnd) && RemoteInfo(hwnd, &info) && info.visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    if (auto w = LookupWindow(hwnd)) {
        std::lock_guard<std::mutex> guard(CoreLock());
        return w->iconic ? TRUE : FALSE;
    }
    session::WindowInfo info;
    return IsRemoteHandle(hwnd) && RemoteInfo(hwnd, &info) && info.iconic ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    auto w = LookupWindow(hwnd);
    if (!w) return FALSE;
    std::lock_guard<std::mutex> guard(CoreLock());
    return w->enabled ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    auto w = LookupWindow(hwnd);
    if (!w) return FALSE;
    bool wasDisabled;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        wasDisabled = !w->enabled;
        if (w->enabled == (enable != FALSE)) return wasDisabled;
        w->enabled = enable != FALSE;
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
    }
    if (!IsGuiThread()) {
        // The window hears of it on its own thread, in the order of the calls.
        RunOnGuiThread([hwnd, enable] {
            if (!IsWindow(hwnd)) return;
            Driver().enable(hwnd, enable != FALSE);
            Guarded([&] { return DeliverMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0); });
        });
        return wasDisabled;
    }
    Driver().enable(hwnd, enable != FALSE);
    if (!enable) {
        std::lock_guard<std::mutex> guard(CoreLock());
        if (Table().capture == HandleValue(hwnd)) Table().capture = 0;
    }
    DeliverMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
    if (!IsLocalHandle(hwnd)) {
        if (!IsRemoteHandle(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        session::WindowInfo info;
        const bool wasVisible = RemoteInfo(hwnd, &info) && info.visible;
        try {
            if (!session::showWindowRemote(HandleValue(hwnd), cmd)) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        } catch (const std::exception&) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        }
        return wasVisible ? TRUE : FALSE;
    }
    if (!IsGuiThread()) return ShowWindowAsync(hwnd, cmd);
    return ShowWindowOnGui(hwnd, cmd, false);
}

BOOL ShowWindowAsync(HWND hwnd, int cmd) {
    if (!IsLocalHandle(hwnd)) return ShowWindow(hwnd, cmd);
    auto w = LookupWindow(hwnd);
    if (!w) return FALSE;
    bool wasVisible;
    {
        // The answer is the state before the call; the show itself happens on
        // the GUI thread, in the order of the calls.
        std::lock_guard<std::mutex> guard(CoreLock());
        wasVisible = w->visible;
    }
    RunOnGuiThread([hwnd, cmd] {
        if (IsWindow(hwnd)) ShowWindowOnGui(hwnd, cmd, false);
    });
    return wasVisible ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    auto w = LookupWindow(hwnd);
    if (!w) return FALSE;
    if (!IsGuiThread()) {
        RECT before;
        uint64_t move = 0;
        {
            std::lock_guard<std::mutex> guard(CoreLock());
            before = w->rect;
            if (!(flags & SWP_NOMOVE)) {
                const int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
                w->rect = RECT{x, y, x + width, y + height};
                move = ++w->workerMoves;
            }
        }
        RunOnGuiThread([=] {
            if (IsWindow(hwnd)) SetWindowPosOnGui(hwnd, insertAfter, x, y, cx, cy, flags, false, &before, move);
        });
        return TRUE;
    }
    return SetWindowPosOnGui(hwnd, insertAfter, x, y, cx, cy, flags, false);
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    auto w = LookupWindow(hwnd);
    if (!w || !rect) return FALSE;
    std::lock_guard<std::mutex> guard(CoreLock());
    *rect = ClientRectOf(*w);
    return TRUE;
}

namespace {

// Where the client area of the window's parent starts on the screen (0, 0
// for a top-level window): a child's rectangle is kept in its parent's
// client coordinates, so the parents' offsets add up. The caller holds
// CoreLock.
POINT ParentOrigin(const WindowRecord& w) {
    POINT origin{0, 0};
    auto& windows = Table().windows;
    auto it = windows.find(HandleValue(w.parent));
    // A cycle cannot arise, but a bound keeps a damaged table from hanging.
    for (int depth = 0; it != windows.end() && depth < 256; ++depth) {
        const RECT area = ClientAreaOf(*it->second);
        origin.x += area.left;
        origin.y += area.top;
        if (!it->second->parent) break;
        it = windows.find(HandleValue(it->second->parent));
    }
    return origin;
}

// Where a window's client area starts on the screen; (0, 0) for none.
bool ScreenOrigin(HWND hwnd, POINT* origin) {
    *origin = POINT{0, 0};
    if (!hwnd) return true;
    std::lock_guard<std::mutex> guard(CoreLock());
    auto it = Table().windows.find(HandleValue(hwnd));
    if (it == Table().windows.end()) return false;
    const POINT parent = ParentOrigin(*it->second);
    const RECT area = ClientAreaOf(*it->second);
    *origin = POINT{parent.x + area.left, parent.y + area.top};
    return true;
}

}  // namespace

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    auto w = LookupWindow(hwnd);
    if (!w || !rect) return FALSE;
    std::lock_guard<std::mutex> guard(CoreLock());
    const POINT origin = ParentOrigin(*w);
    *rect = RECT{w->rect.left + origin.x, w->rect.top + origin.y, w->rect.right + origin.x, w->rect.bottom + origin.y};
    return TRUE;
}

HWND GetParent(HWND hwnd) {
    auto w = LookupWindow(hwnd);
    if (!w) return nullptr;
    std::lock_guard<std::mutex> guard(CoreLock());
    return w->parent;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
    POINT origin;
    if (!pt || !hwnd || !ScreenOrigin(hwnd, &origin)) return FALSE;
    pt->x -= origin.x;
    pt->y -= origin.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
    POINT origin;
    if (!pt || !hwnd || !ScreenOrigin(hwnd, &origin)) return FALSE;
    pt->x += origin.x;
    pt->y += origin.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    POINT a, b;
    if (!ScreenOrigin(from, &a) || !ScreenOrigin(to, &b)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>((static_cast<uint32_t>(static_cast<WORD>(dy)) << 16) | static_cast<WORD>(dx));
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    auto w = LookupWindow(hwnd);
    if (!w) return FALSE;
    const std::string value = text ? text : "";
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        changed = w->text != value;
        w->text = value;
    }
    // Other programs find a top-level window by its text.
    if (changed && IsTopLevel(*w)) session::windowsChanged();
    if (IsGuiThread()) Driver().setText(hwnd, value);
    else RunOnGuiThread([hwnd, value] {
        if (IsWindow(hwnd)) Driver().setText(hwnd, value);
    });
    return TRUE;
}

static int CopyOut(const std::string& value, LPSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0) return 0;
    const int n = std::min<int>(static_cast<int>(value.size()), maxCount - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = 0;
    return n;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int maxCount) {
    if (auto w = LookupWindow(hwnd)) {
        std::string text;
        {
            std::lock_guard<std::mutex> guard(CoreLock());
            text = w->text;
        }
        return CopyOut(text, buffer, maxCount);
    }
    session::WindowInfo info;
    if (IsRemoteHandle(hwnd) && RemoteInfo(hwnd, &info)) return CopyOut(info.text, buffer, maxCount);
    return CopyOut("", buffer, maxCount);
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int maxCount) {
    if (auto w = LookupWindow(hwnd)) return CopyOut(w->className, buffer, maxCount);
    session::WindowInfo info;
    if (IsRemoteHandle(hwnd) && RemoteInfo(hwnd, &info)) return CopyOut(info.className, buffer, maxCount);
    return 0;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    auto matches = [&](const std::string& cls, const std::string& text) {
        return (!className || EqualNoCase(cls, className)) && (!windowName || EqualNoCase(text, windowName));
    };
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        for (uint32_t v : Table().zorder) {
            const auto& w = Table().windows[v];
            if (matches(w->className, w->text)) return MakeHandle<HWND>(v);
        }
    }
    for (const auto& info : RemoteWindows())
        if (matches(info.className, info.text)) return MakeHandle<HWND>(info.hwnd);
    return nullptr;
}

HWND GetForegroundWindow() {
    std::lock_guard<std::mutex> guard(CoreLock());
    return Table().appActive ? MakeHandle<HWND>(Table().active) : nullptr;
}

HWND GetActiveWindow() {
    std::lock_guard<std::mutex> guard(CoreLock());
    return MakeHandle<HWND>(Table().active);
}

HWND SetActiveWindow(HWND hwnd) {
    auto w = LookupWindow(hwnd);
    if (!w) return nullptr;
    const HWND old = GetActiveWindow();
    if (IsGuiThread()) ActivateWindow(hwnd, false);
    return old;
}

HWND SetFocus(HWND hwnd) {
    if (!LookupWindow(hwnd)) return nullptr;
    if (IsGuiThread()) Driver().focus(hwnd);
    return nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!IsLocalHandle(hwnd)) return IsRemoteHandle(hwnd) && ShowWindow(hwnd, SW_SHOW) >= 0 ? TRUE : FALSE;
    if (!IsGuiThread()) {
        RunOnGuiThread([hwnd] {
            if (IsWindow(hwnd)) SetForegroundWindow(hwnd);
        });
        return TRUE;
    }
    SetWindowPosOnGui(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE, false);
    ActivateWindow(hwnd, true);
    // Raised and activated on the display also when the core already counts
    // it active: another program's window may be in front of it.
    if (IsWindowVisible(hwnd) && !IsIconic(hwnd)) Driver().activate(hwnd);
    return TRUE;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    std::lock_guard<std::mutex> guard(CoreLock());
    auto& z = Table().zorder;
    auto it = std::find(z.begin(), z.end(), HandleValue(hwnd));
    if (it == z.end()) return nullptr;
    if (cmd == GW_HWNDNEXT) return it + 1 == z.end() ? nullptr : MakeHandle<HWND>(*(it + 1));
    if (cmd == GW_HWNDPREV) return it == z.begin() ? nullptr : MakeHandle<HWND>(*(it - 1));
    return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    if (auto w = LookupWindow(hwnd)) {
        if (processId) *processId = GetCurrentProcessId();
        return w->thread;
    }
    session::WindowInfo info;
    if (IsRemoteHandle(hwnd) && RemoteInfo(hwnd, &info)) {
        if (processId) *processId = static_cast<DWORD>(info.pid);
        return static_cast<DWORD>(info.pid);  // the other process's GUI thread is its main thread
    }
    if (processId) *processId = 0;
    return 0;
}

// Input queues are never shared here; attaching only reports success.
BOOL AttachThreadInput(DWORD, DWORD, BOOL) { return TRUE; }

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL) {
    auto w = LookupWindow(hwnd);
    if (!w) return FALSE;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        const RECT all = ClientRectOf(*w);
        RECT r = rect ? *rect : all;
        if (r.left >= r.right || r.top >= r.bottom) return TRUE;
        if (w->needsPaint) {
            r.left = std::min(r.left, w->updateRect.left);
            r.top = std::min(r.top, w->updateRect.top);
            r.right = std::max(r.right, w->updateRect.right);
            r.bottom = std::max(r.bottom, w->updateRect.bottom);
        }
        w->updateRect = r;
        w->needsPaint = true;
    }
    if (!IsGuiThread()) WakeGui();
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    if (!rgn) return InvalidateRect(hwnd, nullptr, erase);
    RECT box;
    if (GetRgnBox(rgn, &box) == RGN_ERROR) return FALSE;
    return InvalidateRect(hwnd, &box, erase);
}

BOOL ValidateRect(HWND hwnd, const RECT*) {
    auto w = LookupWindow(hwnd);
    if (!w) return FALSE;
    std::lock_guard<std::mutex> guard(CoreLock());
    w->needsPaint = false;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    auto w = LookupWindow(hwnd);
    if (!w) return FALSE;
    bool paint;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        paint = w->needsPaint && w->visible;
    }
    if (paint && IsGuiThread()) {
        DeliverMessage(hwnd, WM_PAINT, 0, 0);
        ValidateRect(hwnd, nullptr);
    }
    return TRUE;
}

namespace {

// A window's region is in the coordinates of its whole rectangle; the
// display shows the client area. The caller holds CoreLock.
std::vector<RECT> RegionOnClientArea(const WindowRecord& w, std::vector<RECT> rects) {
    const RECT f = FrameOf(w);
    for (RECT& r : rects) {
        r.left -= f.left, r.right -= f.left;
        r.top -= f.top, r.bottom -= f.top;
    }
    return rects;
}

}  // namespace

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
    auto w = LookupWindow(hwnd);
    if (!w) return 0;
    // The window owns the region it is given.
    const bool hasRegion = rgn != nullptr;
    std::vector<RECT> rects = hasRegion ? RegionRects(rgn) : std::vector<RECT>{};
    if (hasRegion) DeleteObject(rgn);
    const bool gui = IsGuiThread();
    bool queue = false;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        w->hasRegion = hasRegion;
        if (gui) {
            w->region = rects;
            rects = RegionOnClientArea(*w, std::move(rects));
        } else {
            w->region.swap(rects);
        }
        // One region call waits on the GUI thread at a time; it applies the
        // latest region (a worker may set one per animation frame).
        if (!gui && !w->regionQueued) queue = w->regionQueued = true;
    }
    if (gui) {
        Driver().setRegion(hwnd, rects, hasRegion);
    } else if (queue) {
        RunOnGuiThread([hwnd] {
            auto w = LookupWindow(hwnd);
            if (!w) return;
            std::vector<RECT> latest;
            bool has;
            {
                std::lock_guard<std::mutex> guard(CoreLock());
                w->regionQueued = false;
                latest = RegionOnClientArea(*w, w->region);
                has = w->hasRegion;
            }
            Driver().setRegion(hwnd, latest, has);
        });
    }
    if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

BOOL GetCursorPos(POINT* pt) {
    if (!pt) return FALSE;
    if (!IsGuiThread()) {
        *pt = CursorFromGuiThread();
        return TRUE;
    }
    *pt = Driver().cursorPos();
    RememberCursor(*pt);
    return TRUE;
}

HWND SetCapture(HWND hwnd) {
    auto w = LookupWindow(hwnd);
    if (!w) return nullptr;
    HWND old;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        old = MakeHandle<HWND>(Table().capture);
        Table().capture = w->value;
    }
    if (IsGuiThread()) Driver().setCapture(hwnd);
    return old;
}

HWND GetCapture() {
    std::lock_guard<std::mutex> guard(CoreLock());
    return MakeHandle<HWND>(Table().capture);
}

BOOL ReleaseCapture() {
    HWND old;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        old = MakeHandle<HWND>(Table().capture);
        Table().capture = 0;
    }
    if (old && IsGuiThread()) {
        Driver().setCapture(nullptr);
        DeliverMessage(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

namespace {

// The caption, the menu bar, the frames and edges as Windows draws them in
// its standard look, at 96 dots per inch; -1 for any other index.
int FrameMetric(int index) {
    switch (index) {
    case SM_CYCAPTION: return 19;
    case SM_CYSMCAPTION: return 15;
    case SM_CYMENU: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    default: return -1;
    }
}

}  // namespace

int GetSystemMetrics(int index) {
    if (const int frame = FrameMetric(index); frame >= 0) return frame;
    const RECT screen = Driver().primaryScreen();
    if (index == SM_CXSCREEN) return screen.right - screen.left;
    if (index == SM_CYSCREEN) return screen.bottom - screen.top;
    return ScreenMetric(index);
}

// A sizing frame, else a dialog frame (which a caption or a modal frame
// brings), else a thin border; inside it a static edge and a client edge;
// the caption and the menu bar above the client area.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    int cx = 0, cy = 0;
    if (style & WS_THICKFRAME) cx = FrameMetric(SM_CXFRAME), cy = FrameMetric(SM_CYFRAME);
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        cx = FrameMetric(SM_CXDLGFRAME), cy = FrameMetric(SM_CYDLGFRAME);
    else if (style & WS_BORDER) cx = FrameMetric(SM_CXBORDER), cy = FrameMetric(SM_CYBORDER);
    if (exStyle & WS_EX_STATICEDGE) cx += FrameMetric(SM_CXBORDER), cy += FrameMetric(SM_CYBORDER);
    if (exStyle & WS_EX_CLIENTEDGE) cx += FrameMetric(SM_CXEDGE), cy += FrameMetric(SM_CYEDGE);
    rect->left -= cx;
    rect->right += cx;
    rect->top -= cy;
    rect->bottom += cy;
    if ((style & WS_CAPTION) == WS_CAPTION)
        rect->top -= FrameMetric((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    if (menu) rect->top -= FrameMetric(SM_CYMENU);
    return TRUE;
}

namespace {

// pt in the coordinates of the window's rectangle (the screen for a
// top-level window, the parent's client area for a child).
bool HitsWindow(const WindowRecord& w, POINT pt) {
    if (!w.visible || w.iconic || w.destroyed || !w.displayed) return false;
    if (pt.x < w.rect.left || pt.x >= w.rect.right || pt.y < w.rect.top || pt.y >= w.rect.bottom) return false;
    if (!w.hasRegion) return true;
    const LONG x = pt.x - w.rect.left, y = pt.y - w.rect.top;
    for (const RECT& r : w.region)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

}  // namespace

HWND WindowFromPoint(POINT pt) {
    std::lock_guard<std::mutex> guard(CoreLock());
    WindowTable& t = Table();
    uint32_t found = 0;
    for (uint32_t v : t.zorder) {
        if (HitsWindow(*t.windows[v], pt)) {
            found = v;
            break;
        }
    }
    // Down through the shown children that hold the point; the last made lies on top.
    for (bool deeper = found != 0; deeper;) {
        deeper = false;
        const RECT client = ClientAreaOf(*t.windows[found]);
        const POINT local{pt.x - client.left, pt.y - client.top};
        for (auto it = t.windows.rbegin(); it != t.windows.rend(); ++it) {
            if (HandleValue(it->second->parent) == found && HitsWindow(*it->second, local)) {
                found = it->first;
                pt = local;
                deeper = true;
                break;
            }
        }
    }
    return MakeHandle<HWND>(found);
}

BOOL MessageBeep(UINT) {
    if (IsGuiThread()) Driver().beep();
    else RunOnGuiThread([] { Driver().beep(); });
    return TRUE;
}

namespace pellumo::win32 {

// Our own loop on every display: the window follows the pointer's moves as
// the queue reports them, announced with WM_MOVING, until the left button
// is up, another button goes down, Escape is pressed or the capture is lost.
void RunMoveLoop(HWND hwnd) {
    RECT start;
    if (!GetWindowRect(hwnd, &start)) return;
    // A child moves in its parent's client area.
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&start), 2);
    POINT origin;
    {
        // Asked without the button down (a message from another program,
        // say), there is nothing to drag: no loop waits for a release.
        std::lock_guard<std::mutex> guard(cursorLock);
        if (!leftDown) return;
        origin = lastLeftPress;
    }
    SetCapture(hwnd);
    MSG m{};
    for (;;) {
        // A program that is ending waits for no release.
        if (Ending()) break;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            WaitMessage();
            continue;
        }
        if (m.message == WM_QUIT) break;
        if (m.message == WM_MOUSEMOVE) {
            if (!(m.wParam & MK_LBUTTON)) break;
            RECT r{start.left + m.pt.x - origin.x, start.top + m.pt.y - origin.y, 0, 0};
            r.right = r.left + (start.right - start.left);
            r.bottom = r.top + (start.bottom - start.top);
            DeliverMessage(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
            SetWindowPos(hwnd, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN ||
                   (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE)) {
            break;
        } else if (!((m.message >= WM_MOUSEMOVE && m.message <= WM_MOUSEWHEEL) || (m.message >= WM_KEYDOWN && m.message <= WM_KEYLAST))) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        if (!IsWindow(hwnd) || GetCapture() != hwnd) break;
    }
    if (GetCapture() == hwnd) ReleaseCapture();
}

}  // namespace pellumo::win32
