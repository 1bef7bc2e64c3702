// The display driver: everything the window core asks of the screen and the
// desktop goes through this one interface: windows, message boxes, the
// notification area, the keyboard's modifier keys, text and picture files.
// The Qt driver (library pellumo_win32_qt) is the only code of the window
// core that runs Qt; the null driver lets the core run without a display and
// the recording driver lets tests see what the core asked.
//
// Input, paint, move, size, activation and close requests come back into the
// core through the display* functions of win32/window.h.
#pragma once

#include "win32/Windows.h"
#include "win32/driver/Surface.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellumo::win32 {

// A notification area as the driver shows it, behind Shell_NotifyIconA.
// GUI thread only.
class NotificationArea {
public:
    virtual ~NotificationArea() = default;
    // id names the icon between the shell and the area.
    virtual void add(uint32_t id, std::shared_ptr<const Surface> icon, const std::string& tip) = 0;
    virtual void modify(uint32_t id, std::shared_ptr<const Surface> icon, const std::string& tip) = 0;
    virtual void remove(uint32_t id) = 0;
};

// The mouse on an icon of an area, as the Win32 mouse message it stands for
// (WM_LBUTTONDOWN, WM_MOUSEMOVE, ...); implemented by the shell (shellapi.cpp),
// which posts it to the icon's window as its callback message.
void NotifyIconInput(uint32_t id, UINT mouseMessage);

struct NativeWindowSpec {
    HWND hwnd = nullptr;
    HWND parent = nullptr;
    std::string text;
    // The client area (on the screen, or in the parent's client area): a
    // native window shows the client area, and the display puts its own
    // caption and frame around it where the style has them.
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
    // rect: the client area, as NativeWindowSpec's.
    virtual void move(HWND hwnd, const RECT& rect) = 0;
    // rects in client coordinates; hasRegion false: the window is rectangular again.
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

    // ---- the desktop beside the windows ----
    // Each entry's own body is the null version: what a machine without a
    // display answers.

    // A modal box (MessageBoxA) with the buttons and icon of type: the button
    // chosen (IDOK, IDCANCEL, IDYES, IDNO); nothing where nobody can answer
    // (the caller then takes the default button). Null: nothing.
    virtual std::optional<int> messageBox(const std::string& caption, const std::string& text, UINT type) {
        (void)caption, (void)text, (void)type;
        return std::nullopt;
    }
    // The area that shows notification icons now; nullptr: there is none,
    // and the shell refuses an icon. GUI thread only. Null: none.
    virtual NotificationArea* notificationArea() { return nullptr; }
    // Whether a modifier key (VK_SHIFT, VK_CONTROL, VK_MENU) is down now.
    // Null: every key is up.
    virtual bool modifierKeyDown(int vk) {
        (void)vk;
        return false;
    }

    // Text on surfaces; any thread. The null versions measure in fixed cells
    // (see FixedCellExtent) and draw no glyphs: an opaque background still
    // fills the text's cells.
    virtual SIZE textExtent(const FontSpec& font, const std::string& text);
    // Draws text with its cell's top-left corner at (x, y); opaque fills the
    // cell with background first.
    virtual void textOut(Surface& target, int x, int y, const std::string& text, const FontSpec& font, COLORREF color,
                         bool opaque, COLORREF background, const RECT* clip);
    // Text in rect as DrawText lays it out (the DT_ flags); with DT_CALCRECT
    // or without a target it only measures. Returns the height of the text.
    virtual int drawText(Surface* target, const std::string& text, const FontSpec& font, RECT& rect, UINT format,
                         COLORREF color, bool opaque, COLORREF background, const RECT* clip);

    // Picture files (or ":/" resources), any format the driver reads; false
    // when it cannot be read. Null: none can.
    // loadImage gives opaque pixels with the file's depth (and its palette,
    // for 8 bits).
    virtual bool loadImage(const std::string& path, Surface& target) {
        (void)path, (void)target;
        return false;
    }
    // loadPicture keeps the file's transparency in the alpha byte (icons).
    virtual bool loadPicture(const std::string& path, Surface& target) {
        (void)path, (void)target;
        return false;
    }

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

// The null driver's text metrics: every character one cell, half as wide as
// the font's cell is high.
SIZE FixedCellExtent(const FontSpec& font, const std::string& text);

// The Qt driver, in library pellumo_win32_qt (link it to call these).
// MakeQtDriver creates the QApplication when none exists, opening the
// display or ending the program with a line that says none could be opened.
std::unique_ptr<DisplayDriver> MakeQtDriver();
// The Qt driver's desktop (message boxes, notification area, keys, text and
// pictures) without its windows, which are the null driver's: for a program
// without windows, and for tests of the core that draw text. It opens the
// display only when an entry needs it, as the Qt driver's entries do.
std::unique_ptr<DisplayDriver> MakeQtDesktopDriver();

}  // namespace pellumo::win32
