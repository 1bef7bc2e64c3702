// The null driver: no display. The window core keeps its windows alone, the
// desktop's entries answer as a machine without a display does (no box, no
// notification area, every key up, text in fixed cells without glyphs, no
// picture files), and a wait for events ends when woken or at its timeout.
#pragma once

#include "win32/driver/Driver.h"

#include <condition_variable>
#include <mutex>

namespace pellumo::win32 {

class NullDriver : public DisplayDriver {
public:
    void createWindow(const NativeWindowSpec&) override {}
    void destroyWindow(HWND) override {}
    void setText(HWND, const std::string&) override {}
    void show(HWND, ShowState, bool) override {}
    void move(HWND, const RECT&) override {}
    void setRegion(HWND, const std::vector<RECT>&, bool) override {}
    void setZOrder(HWND, ZOrder) override {}
    void invalidate(HWND, const RECT&) override {}
    void setCapture(HWND) override {}
    void enable(HWND, bool) override {}
    void activate(HWND) override {}
    RECT primaryScreen() override { return screen; }
    POINT cursorPos() override { return POINT{0, 0}; }
    void processEvents(int timeoutMs) override;
    void wake() override;

    RECT screen{0, 0, 1024, 768};

private:
    std::mutex FLock;
    std::condition_variable FWoken;
    bool FWake = false;
};

}  // namespace pellumo::win32
