// The display driver: everything the window core asks of the screen goes
// through this one interface. The Qt driver is the only code that creates
// native windows; the null driver lets the core run without a display and
// the recording driver lets tests see what the core asked.
//
// Input, paint, move, size, activation and close requests come back into the
// core through the display* functions of win32/window.h.
#pragma once

#include "win32/Windows.h"
#include "win32/driver/Surface.h"

#include <memory>
#include <string>
#include <vector>

namespace pellumo::win32 {

struct NativeWindowSpec {
    HWND hwnd = nullptr;
    HWND parent = nullptr;
    std::string text;
    RECT rect{};
    DWORD style = 0;
    DWORD exStyle = 0;
    bool displayed = true;  // false: a window that never appears (the application's own)
    UINT classStyle = 0;    // CS_DROPSHADOW: a shadow under the window where the display can give one
};

enum class ShowState { Hidden, Normal, Minimized };
enum class ZOrder { Top, Bottom, Topmost, NoTopmost };

class DisplayDriver {
public:
    virtual ~DisplayDriver() = default;

    virtual void createWindow(const NativeWindowSpec& spec) = 0;
    virtual void destroyWindow(HWND hwnd) = 0;
    virtual void setText(HWND hwnd, const std::string& text) = 0;
    virtual void show(HWND hwnd, ShowState state, bool activate) = 0;
    virtual void move(HWND hwnd, const RECT& rect) = 0;
    // hasRegion false: the window is rectangular again.
    virtual void setRegion(HWND hwnd, const std::vector<RECT>& rects, bool hasRegion) = 0;
    virtual void setZOrder(HWND hwnd, ZOrder order) = 0;
    // The window's surface changed in rect (client coordinates).
    virtual void invalidate(HWND hwnd, const RECT& rect) = 0;
    virtual void setCapture(HWND hwnd) = 0;  // nullptr releases
    virtual void enable(HWND hwnd, bool enabled) = 0;
    virtual void activate(HWND hwnd) = 0;
    // The keyboard goes to this window (a control's) once its top-level window is active.
    virtual void focus(HWND) {}
    // The system's short warning sound (MessageBeep).
    virtual void beep() {}

    // The toolkit's own widget of a window (a QWidget* for the Qt driver), on
    // which the class library's widgetsets put native controls; nullptr where
    // the driver has none. GUI thread only.
    virtual void* nativeWidget(HWND) { return nullptr; }

    // The icon of all the program's windows (nullptr: none).
    virtual void setApplicationIcon(std::shared_ptr<const Surface> pixels) { (void)pixels; }

    virtual RECT primaryScreen() = 0;
    // Every screen with its work area (the screen without the desktop's
    // panels, as the desktop tells), the primary first. Any thread.
    struct Screen {
        RECT monitor;
        RECT work;
    };
    virtual std::vector<Screen> screens() {
        const RECT r = primaryScreen();
        return {Screen{r, r}};
    }
    // GUI thread only (GetCursorPos serves the other threads).
    virtual POINT cursorPos() = 0;

    // Ends the display's own modal loops (an open popup menu, a native box
    // or dialog, answered as cancelled), so that a quit posted meanwhile
    // reaches the program's loop. GUI thread only.
    virtual void endNativeLoops() {}

    // Runs the display's pending events; waits up to timeoutMs for one when
    // timeoutMs is not 0 (-1: until something happens). GUI thread only.
    virtual void processEvents(int timeoutMs) = 0;
    // Ends a wait in processEvents; any thread.
    virtual void wake() = 0;
};

// The driver in use (a null driver until one is installed). Installed once,
// on the GUI thread, before the first window.
DisplayDriver& Driver();
void InstallDriver(std::unique_ptr<DisplayDriver> driver);
// Whether InstallDriver was called (else the null driver serves).
bool HasDisplayDriver();

std::unique_ptr<DisplayDriver> MakeNullDriver();
// The Qt driver; creates the QApplication when none exists.
std::unique_ptr<DisplayDriver> MakeQtDriver();

}  // namespace pellumo::win32
