// The window core's own interface, for the class library and the display
// driver (the system's code uses the Win32 names of Windows.h).
#pragma once

#include "win32/Windows.h"
#include "win32/driver/Driver.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pellumo::win32 {

struct WindowSpec {
    std::string className;
    std::string text;
    DWORD style = WS_POPUP;
    DWORD exStyle = 0;
    RECT rect{0, 0, 0, 0};
    HWND parent = nullptr;
    WNDPROC proc = nullptr;     // nullptr: DefWindowProcA
    LONG_PTR userData = 0;      // GWL_USERDATA, set before WM_CREATE
    bool displayed = true;      // false: never shown on the display
    UINT classStyle = 0;        // CS_* of the window's class
};

// Creates a window owned by the calling thread; sends WM_CREATE, WM_SIZE and
// WM_MOVE. A window created with WS_VISIBLE is shown afterwards.
// Returns nullptr when WM_CREATE answers -1.
HWND CreateWindowFromSpec(const WindowSpec& spec);

// The thread that runs the message loop and alone touches the display.
// The first call makes the calling thread the GUI thread and starts serving
// its top-level windows to the desktop session.
void InitGuiThread();
bool IsGuiThread();
// The GUI thread; 0 until InitGuiThread.
DWORD GuiThreadId();

// The end of the program, in this order. StopTakingMessages: other threads
// and processes can no longer reach its windows with a sent message (the
// session service stops and removes its socket; a send that still waits
// fails, and so does every later one, at once: the GUI thread no longer
// looks). DetachDisplay: no other thread reaches the display driver any
// more (their wakes are dropped), so the driver can be taken down. Both run
// at exit by themselves; the class library calls them around freeing its
// forms. GUI thread only.
void StopTakingMessages();
void DetachDisplay();

// A forced end (a second Ctrl-C while the program ends) kills the process
// at once; fn runs before, inside the signal handler, so it may only do what
// a signal handler may (no lock, no allocation; plain system calls such as
// pwrite). Up to 8 are kept. RunForcedEndHandlers runs them, in the order
// given; the display driver's signal handler calls it.
void AtForcedEnd(void (*fn)());
void RunForcedEndHandlers();

// Whether the program is ending. Set by the first quit posted
// (PostQuitMessage, or a WM_QUIT posted) or taken by any loop, by a
// session-end signal and by the end of the application's run, and kept until
// the process exits. Everything that would open a window or wait for a
// person asks it (a modal form, a menu, a box, a native dialog, the
// assistant's waits, a seek): while ending, nothing new opens, and a box's
// text goes to stderr with its default answer. MarkEnding may be called from
// a signal handler.
bool Ending();
void MarkEnding();

// Whether a loop has taken the WM_QUIT: the queue hands it out once, as on
// Windows, and the loops around the one that took it end by this.
bool QuitTaken();

// A loop of the display's own (an open menu, a native dialog or box) runs
// while this lives. It is refused while the program is ending: the caller
// then opens nothing. Meanwhile what is posted to the queue is dispatched,
// as the loops of Windows' menus and dialogs do, so a close posted from
// another program reaches its window while a menu is open. GUI thread only.
class NativeLoop {
public:
    NativeLoop();
    ~NativeLoop();
    NativeLoop(const NativeLoop&) = delete;
    NativeLoop& operator=(const NativeLoop&) = delete;
    bool Refused() const { return refused; }

private:
    bool refused;
};

// Runs fn on the GUI thread at its next look at the queue (never blocks).
void RunOnGuiThread(std::function<void()> fn);

// The application's icon: the display shows it for every window (nullptr:
// none). The icon is copied.
void SetApplicationIcon(HICON icon);

// The desktop session ends. QueryEndSession sends WM_QUERYENDSESSION to
// every top-level window of the process and is true when none refused;
// EndSession sends them WM_ENDSESSION (WParam 1: the session really ends).
// GUI thread only.
bool QueryEndSession();
void EndSession(bool ending);
// What is still posted when the session has ended is never handled, as
// Windows ends the process after WM_ENDSESSION: a burst of keys from a
// remote control does not hold the end up. GUI thread only.
void DropPostedMessages();

// The application title: the caption of the error box.
void SetApplicationTitle(const std::string& title);
std::string ApplicationTitle();

// Shows what escaped a handler: the installed handler (the class library's
// error box) or else MessageBoxA with the application title.
void SetExceptionHandler(std::function<void(std::exception_ptr)> handler);
void ReportException(std::exception_ptr error);
std::string ExceptionText(std::exception_ptr error);

// Calls fn and reports whatever it throws; the boundary of every dispatch.
template <class Fn>
auto Guarded(Fn&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (...) {
        ReportException(std::current_exception());
        return decltype(fn())();
    }
}

// The backing image of a window's client area (nullptr for a bad handle).
std::shared_ptr<Surface> WindowSurface(HWND hwnd);

// This process's top-level windows, topmost first.
std::vector<HWND> LocalTopLevelWindows();

// ---- from the display ---------------------------------------------------
// Changes that come from the display are applied to the window record and
// sent to the window procedure, but never handed back to the driver.
void DisplayInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A key press; charCode is the character it types (0: none), which
// TranslateMessage posts as WM_CHAR.
void DisplayKeyDown(HWND hwnd, WPARAM vk, LPARAM lParam, uint32_t charCode);
// The client area moved to (x, y) or took this size on the display; the
// window's rectangle keeps its caption and frames around it.
void DisplayMoved(HWND hwnd, int x, int y);
void DisplayResized(HWND hwnd, int width, int height);
void DisplayActivated(HWND hwnd, bool active);
void DisplayShowState(HWND hwnd, ShowState state);
void DisplayCloseRequested(HWND hwnd);
// Runs the calls and sent messages other threads and processes handed to
// the GUI thread; for loops of the display's own (a native modal box).
void HandleIncomingMessages();

// Message numbers private to the platform layer, all of them here.
inline constexpr UINT WM_PELLUMO_FIRST = WM_APP + 0x3F00;
// Posted by TCustomForm::Release: the form is freed once the messages
// before it have been handled.
inline constexpr UINT CM_RELEASE = WM_PELLUMO_FIRST + 1;
// Posted by the display to a top-level window for Tab (wParam TRUE) or
// Shift+Tab (FALSE) typed in it; lParam is the window with the keyboard
// focus. The form moves the focus on in its own tab order.
inline constexpr UINT CM_SELECTNEXT = WM_PELLUMO_FIRST + 0x10;

}  // namespace pellumo::win32
