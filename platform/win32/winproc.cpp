// Window procedures: the chain that subclassing builds, the call with its
// nesting cap, and the default procedure.
#include "win32/windowrecord.h"

#include <algorithm>

namespace pellumo::win32 {
namespace {

// Deep enough for any honest chain of subclass procedures and nested sends;
// a procedure that sends to itself without end stops here instead of
// overflowing the stack.
constexpr int kMaxNesting = 256;
// Each thread counts its own depth, because a message for a window of another thread runs on that
// thread, through SendToOwnerThread, and is counted there.
thread_local int nesting = 0;

// Being an object, it lowers the count again even when the procedure throws, so one exception does
// not leave the thread permanently closer to the cap.
struct NestingGuard {
    NestingGuard() { ++nesting; }
    ~NestingGuard() { --nesting; }
};

}  // namespace

// A window of another thread gets the message through SendToOwnerThread with no time bound; the
// result then stays 0 unless the owner answered.
LRESULT DeliverMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = LookupWindow(hwnd);  // keeps the record alive during the call
    if (!w) return 0;
    if (w->thread != GetCurrentThreadId()) {
        LRESULT result = 0;
        SendToOwnerThread(hwnd, msg, wParam, lParam, -1, &result);
        return result;
    }
    WNDPROC proc;
    {
        // The procedure is only copied under CoreLock and called after the lock is released, since
        // a procedure may itself call SetWindowLongA or GetWindowLongA, which take the same
        // non-recursive mutex.
        std::lock_guard<std::mutex> guard(CoreLock());
        proc = w->proc;
    }
    // Going through CallWindowProcA puts every delivery under the nesting cap.
    return CallWindowProcA(proc, hwnd, msg, wParam, lParam);
}

}  // namespace pellumo::win32

using namespace pellumo::win32;

// Answers the previous value, or 0 with ERROR_INVALID_PARAMETER for an unknown index or a null
// procedure, which leaves the old one in place.
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value) {
    auto w = LookupWindow(hwnd);
    if (!w) return 0;
    std::lock_guard<std::mutex> guard(CoreLock());
    LONG_PTR old = 0;
    switch (index) {
    case GWL_WNDPROC:
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWL_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    case GWL_STYLE:
        old = static_cast<LONG_PTR>(w->style);
        // Only the stored bits change; whether the window is shown is the separate visible flag,
        // which this does not touch.
        w->style = static_cast<DWORD>(value);
        return old;
    case GWL_EXSTYLE:
        old = static_cast<LONG_PTR>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        return old;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG_PTR GetWindowLongA(HWND hwnd, int index) {
    auto w = LookupWindow(hwnd);
    if (!w) return 0;
    std::lock_guard<std::mutex> guard(CoreLock());
    switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_USERDATA: return w->userData;
    // WS_VISIBLE is reported from the visible flag, so a window shown by ShowWindow has it even if
    // its stored style lacks it.
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

// At depth 256 the procedure is not called and 0 comes back, so a procedure that sends to itself
// endlessly unwinds 256 frames, each receiving 0.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    if (nesting >= kMaxNesting) return 0;
    NestingGuard guard;
    return proc(hwnd, msg, wParam, lParam);
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked off before it is matched.
        switch (wParam & 0xFFF0) {
        // Going through WM_CLOSE lets the window's procedure refuse; only the default answer
        // destroys the window.
        case SC_CLOSE: return SendMessageA(hwnd, WM_CLOSE, 0, 0);
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        case SC_MOVE: RunMoveLoop(hwnd); return 0;
        }
        return 0;
    // The position and size are those of the whole window. For example, x 100, y 50, cx 300, cy
    // 200 with frames 4, 24, 4, 4 gives WM_MOVE at (104, 74) and WM_SIZE 292 by 172, clamped at 0
    // when the frames are wider.
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        auto w = LookupWindow(hwnd);
        if (!pos || !w) return 0;
        // Both tell of the client area, inside the caption and frames.
        RECT frame;
        {
            std::lock_guard<std::mutex> guard(CoreLock());
            frame = FrameOf(*w);
        }
        if (!(pos->flags & SWP_NOMOVE))
            DeliverMessage(hwnd, WM_MOVE, 0, MAKELPARAM(pos->x + frame.left, pos->y + frame.top));
        if (!(pos->flags & SWP_NOSIZE)) {
            const int width = std::max<int>(pos->cx - frame.left - frame.right, 0);
            const int height = std::max<int>(pos->cy - frame.top - frame.bottom, 0);
            DeliverMessage(hwnd, WM_SIZE, IsIconic(hwnd) ? SIZE_MINIMIZED : SIZE_RESTORED, MAKELPARAM(width, height));
        }
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Answering 1 marks the background as erased without drawing anything.
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_MOUSEACTIVATE: {
        // A child asks its parent first, as on Windows.
        auto w = LookupWindow(hwnd);
        const HWND parent = w ? w->parent : nullptr;
        // A nonzero answer from the parent wins, so an ancestor chain is asked upwards; 0 falls
        // through to MA_ACTIVATE.
        if (parent && (w->style & WS_CHILD)) {
            if (const LRESULT r = SendMessageA(parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
        }
        return MA_ACTIVATE;
    }
    case WM_NCACTIVATE: return TRUE;
    case WM_QUERYENDSESSION: return TRUE;  // a window that does not care lets the session end
    case WM_SETTEXT: return SetWindowTextA(hwnd, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT: return GetWindowTextA(hwnd, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    default: return 0;
    }
}
