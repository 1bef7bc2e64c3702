// Private to the window core: the window record and the hooks between
// window.cpp, winproc.cpp, message.cpp and timer.cpp.
#pragma once

#include "win32/window.h"

#include <mutex>

namespace pellumo::win32 {

struct WindowRecord {
    uint32_t value = 0;
    DWORD thread = 0;
    std::string className;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    // The whole window, caption and frames included: screen coordinates for
    // a top-level window, the parent's client coordinates for a child. The
    // client area lies inside it by the frame of the style (FrameOf).
    RECT rect{};
    HWND parent = nullptr;
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    bool visible = false;
    bool iconic = false;
    bool enabled = true;
    bool destroyed = false;
    bool displayed = true;  // false: never on the display, never activated
    bool hasRegion = false;
    std::vector<RECT> region;
    bool regionQueued = false;  // a worker's region waits for the GUI thread
    uint64_t workerMoves = 0;   // moves recorded by workers, so a queued one knows when a later one came
    bool needsPaint = false;
    RECT updateRect{};
    std::shared_ptr<Surface> surface = std::make_shared<Surface>();
};

// Guards every window record and the window table. Never held while a
// window procedure or the driver runs.
std::mutex& CoreLock();

// What the window's caption and frames take on each side of its client
// area (left, top, right, bottom as widths); all 0 for a window without
// them. The caller holds CoreLock.
RECT FrameOf(const WindowRecord& w);
// The client area: in client coordinates (0, 0, width, height), and where
// it lies in the coordinates of the window's rectangle. The caller holds CoreLock.
RECT ClientRectOf(const WindowRecord& w);
RECT ClientAreaOf(const WindowRecord& w);

// A live window of this process, or nullptr (last error set). The returned
// record stays valid while the caller holds it, also through a destroy.
std::shared_ptr<WindowRecord> LookupWindow(HWND hwnd);
bool IsLocalHandle(HWND hwnd);

// Delivers a message through the window's procedure chain on this thread.
LRESULT DeliverMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// message.cpp
void PostToQueue(const MSG& msg);
// Posts a message that came from another process, unless 10,000 posted
// messages wait already (false then).
bool PostFromAnotherProcess(const MSG& msg);
void DropMessagesOf(HWND hwnd);
void WakeGui();

// window.cpp: the first window (topmost first) that waits for WM_PAINT.
HWND WindowNeedingPaint(HWND filter);

// timer.cpp
bool TakeDueTimer(HWND filter, bool remove, MSG* out);
int MillisecondsToNextTimer();  // -1: no timer
void KillTimersOf(HWND hwnd);

// A window filter of PeekMessageA: 0 any, else the window or its children.
bool MatchesWindowFilter(HWND hwnd, HWND filter);

}  // namespace pellumo::win32

namespace pellumo::win32 {

// message.cpp: SendMessageA from a thread that does not own the window;
// waits until the owner has handled it, at most timeoutMs (-1: no bound).
// keep stays alive until the message has run (what its LParam points at).
// remote: the message comes from another process. Once the program stops
// taking sent messages (StopTakingMessages) a send fails at once, and one
// still waiting fails then: Ending.
enum class Delivery { Done, NoAnswer, Ending };
Delivery SendToOwnerThread(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int timeoutMs, LRESULT* result,
                           std::shared_ptr<const void> keep = nullptr, bool remote = false);
// Whether messages from other processes are still taken.
bool TakesRemoteMessages();

// window.cpp: runs the parts of SetWindowPos and ShowWindow on the GUI thread.
BOOL ShowWindowOnGui(HWND hwnd, int cmd, bool fromDisplay);

// window.cpp: the system's drag-move of WM_SYSCOMMAND SC_MOVE; returns once
// the left button is up (or the capture went elsewhere).
void RunMoveLoop(HWND hwnd);

}  // namespace pellumo::win32
