// A driver that runs no display and writes down every request about
// windows, for tests of the core: "show 0x100001 normal activate",
// "move 0x100001 0,0 100x50". The desktop's entries (boxes, notification
// area, keys, text, pictures) go to the driver given (MakeQtDesktopDriver:
// real text), else they are the null driver's.
#pragma once

#include "win32/driver/NullDriver.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pellumo::win32 {

class RecordingDriver : public NullDriver {
public:
    explicit RecordingDriver(std::unique_ptr<DisplayDriver> desktop = nullptr) : FDesktop(std::move(desktop)) {}

    void createWindow(const NativeWindowSpec& spec) override;
    void destroyWindow(HWND hwnd) override;
    void setText(HWND hwnd, const std::string& text) override;
    void show(HWND hwnd, ShowState state, bool activate) override;
    void move(HWND hwnd, const RECT& rect) override;
    void setRegion(HWND hwnd, const std::vector<RECT>& rects, bool hasRegion) override;
    void setZOrder(HWND hwnd, ZOrder order) override;
    void invalidate(HWND hwnd, const RECT& rect) override;
    void setCapture(HWND hwnd) override;
    void enable(HWND hwnd, bool enabled) override;
    void activate(HWND hwnd) override;
    void beep() override { log("beep"); }

    std::optional<int> messageBox(const std::string& caption, const std::string& text, UINT type) override;
    NotificationArea* notificationArea() override;
    bool modifierKeyDown(int vk) override;
    SIZE textExtent(const FontSpec& font, const std::string& text) override;
    void textOut(Surface& target, int x, int y, const std::string& text, const FontSpec& font, COLORREF color,
                 bool opaque, COLORREF background, const RECT* clip) override;
    int drawText(Surface* target, const std::string& text, const FontSpec& font, RECT& rect, UINT format,
                 COLORREF color, bool opaque, COLORREF background, const RECT* clip) override;
    bool loadImage(const std::string& path, Surface& target) override;
    bool loadPicture(const std::string& path, Surface& target) override;

    std::vector<std::string> takeLog();
    bool logInvalidate = false;

private:
    void log(std::string line);
    DisplayDriver& Desktop() { return FDesktop ? *FDesktop : static_cast<DisplayDriver&>(FNullDesktop); }

    std::unique_ptr<DisplayDriver> FDesktop;
    NullDriver FNullDesktop;
    std::mutex FLock;
    std::vector<std::string> FLog;
};

std::string HwndText(HWND hwnd);

}  // namespace pellumo::win32
