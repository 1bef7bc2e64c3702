// A driver that runs no display and writes down every request, for tests of
// the core: "show 0x100001 normal activate", "move 0x100001 0,0 100x50".
#pragma once

#include "win32/driver/Driver.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace pellumo::win32 {

class RecordingDriver : public DisplayDriver {
public:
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
    RECT primaryScreen() override { return screen; }
    POINT cursorPos() override { return POINT{0, 0}; }
    void processEvents(int timeoutMs) override;
    void wake() override;

    std::vector<std::string> takeLog();
    RECT screen{0, 0, 1024, 768};
    bool logInvalidate = false;

private:
    void log(std::string line);
    std::mutex FLock;
    std::condition_variable FWoken;
    bool FWake = false;
    std::vector<std::string> FLog;
};

std::string HwndText(HWND hwnd);

}  // namespace pellumo::win32
