#include "win32/driver/RecordingDriver.h"

#include <chrono>
#include <utility>
#include <cstdio>

namespace pellumo::win32 {

std::string HwndText(HWND hwnd) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", HandleValue(hwnd));
    return text;
}

namespace {

std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

// The null driver: the recording driver that keeps nothing.
class NullDriver : public RecordingDriver {};

}  // namespace

void RecordingDriver::log(std::string line) {
    if (dynamic_cast<NullDriver*>(this)) return;
    std::lock_guard<std::mutex> guard(FLock);
    FLog.push_back(std::move(line));
}

std::vector<std::string> RecordingDriver::takeLog() {
    std::lock_guard<std::mutex> guard(FLock);
    return std::exchange(FLog, {});
}

void RecordingDriver::createWindow(const NativeWindowSpec& spec) {
    log("create " + HwndText(spec.hwnd) + " " + RectText(spec.rect) + " \"" + spec.text + "\"");
}
void RecordingDriver::destroyWindow(HWND hwnd) { log("destroy " + HwndText(hwnd)); }
void RecordingDriver::setText(HWND hwnd, const std::string& text) { log("text " + HwndText(hwnd) + " \"" + text + "\""); }
void RecordingDriver::show(HWND hwnd, ShowState state, bool activate) {
    const char* name = state == ShowState::Hidden ? "hidden" : state == ShowState::Normal ? "normal" : "minimized";
    log("show " + HwndText(hwnd) + " " + name + (activate ? " activate" : ""));
}
void RecordingDriver::move(HWND hwnd, const RECT& rect) { log("move " + HwndText(hwnd) + " " + RectText(rect)); }
void RecordingDriver::setRegion(HWND hwnd, const std::vector<RECT>& rects, bool hasRegion) {
    std::string line = "region " + HwndText(hwnd);
    if (!hasRegion) line += " none";
    for (const RECT& r : rects) line += " (" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                                        std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
    log(line);
}
void RecordingDriver::setZOrder(HWND hwnd, ZOrder order) {
    static const char* names[] = {"top", "bottom", "topmost", "notopmost"};
    log("zorder " + HwndText(hwnd) + " " + names[static_cast<int>(order)]);
}
void RecordingDriver::invalidate(HWND hwnd, const RECT& rect) {
    if (logInvalidate) log("invalidate " + HwndText(hwnd) + " " + RectText(rect));
}
void RecordingDriver::setCapture(HWND hwnd) { log("capture " + HwndText(hwnd)); }
void RecordingDriver::enable(HWND hwnd, bool enabled) { log(std::string(enabled ? "enable " : "disable ") + HwndText(hwnd)); }
void RecordingDriver::activate(HWND hwnd) { log("activate " + HwndText(hwnd)); }

void RecordingDriver::processEvents(int timeoutMs) {
    std::unique_lock<std::mutex> guard(FLock);
    if (timeoutMs != 0 && !FWake) {
        auto woken = [this] { return FWake; };
        if (timeoutMs < 0) FWoken.wait(guard, woken);
        else FWoken.wait_for(guard, std::chrono::milliseconds(timeoutMs), woken);
    }
    FWake = false;
}

void RecordingDriver::wake() {
    std::lock_guard<std::mutex> guard(FLock);
    FWake = true;
    FWoken.notify_all();
}

std::unique_ptr<DisplayDriver> MakeNullDriver() { return std::make_unique<NullDriver>(); }

}  // namespace pellumo::win32
