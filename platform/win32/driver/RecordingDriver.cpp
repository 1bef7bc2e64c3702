/*
 * Turns each window request from the core into one text line in a list, which a test drains with
 * takeLog. Requests that read or draw for the desktop (message boxes, the notification area, key
 * state, text measuring and drawing, pictures) are not logged. They are forwarded to Desktop(),
 * which is the driver given at construction or else a NullDriver of its own. messageBox is the one
 * request that both logs and forwards.
 */
#include "win32/driver/RecordingDriver.h"

#include <utility>
#include <cstdio>

namespace pellumo::win32 {

// Prints the handle's value in hex, e.g. 0x100001; snprintf cuts the text at the 16-byte buffer
// rather than writing past it.
std::string HwndText(HWND hwnd) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", HandleValue(hwnd));
    return text;
}

namespace {

// Position, then size: RECT{10,20,110,70} gives "10,20 100x50".
std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

}  // namespace

// The lock orders each append against takeLog, so a line lands either in the batch takeLog returns
// or in the next one.
void RecordingDriver::log(std::string line) {
    std::lock_guard<std::mutex> guard(FLock);
    FLog.push_back(std::move(line));
}

std::vector<std::string> RecordingDriver::takeLog() {
    std::lock_guard<std::mutex> guard(FLock);
    // Hands back every line so far and leaves the list empty in one step under the lock, so no
    // line is returned twice.
    return std::exchange(FLog, {});
}

void RecordingDriver::createWindow(const NativeWindowSpec& spec) {
    log("create " + HwndText(spec.hwnd) + " " + RectText(spec.rect) + " \"" + spec.text + "\"");
}
void RecordingDriver::destroyWindow(HWND hwnd) { log("destroy " + HwndText(hwnd)); }
void RecordingDriver::setText(HWND hwnd, const std::string& text) { log("text " + HwndText(hwnd) + " \"" + text + "\""); }
void RecordingDriver::show(HWND hwnd, ShowState state, bool activate) {
    // Any state other than Hidden and Normal prints as minimized.
    const char* name = state == ShowState::Hidden ? "hidden" : state == ShowState::Normal ? "normal" : "minimized";
    log("show " + HwndText(hwnd) + " " + name + (activate ? " activate" : ""));
}
void RecordingDriver::move(HWND hwnd, const RECT& rect) { log("move " + HwndText(hwnd) + " " + RectText(rect)); }
void RecordingDriver::setRegion(HWND hwnd, const std::vector<RECT>& rects, bool hasRegion) {
    std::string line = "region " + HwndText(hwnd);
    if (!hasRegion) line += " none";
    // Unlike move, each rectangle prints as its four edges: {0,0,10,5} gives (0,0,10,5). " none"
    // comes before them when hasRegion is false.
    for (const RECT& r : rects) line += " (" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                                        std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
    log(line);
}
void RecordingDriver::setZOrder(HWND hwnd, ZOrder order) {
    // Indexed by the enumerator's value, so this list must follow ZOrder's order.
    static const char* names[] = {"top", "bottom", "topmost", "notopmost"};
    log("zorder " + HwndText(hwnd) + " " + names[static_cast<int>(order)]);
}
void RecordingDriver::invalidate(HWND hwnd, const RECT& rect) {
    // Off unless a test sets logInvalidate, so repaint requests stay out of most logs.
    if (logInvalidate) log("invalidate " + HwndText(hwnd) + " " + RectText(rect));
}
void RecordingDriver::setCapture(HWND hwnd) { log("capture " + HwndText(hwnd)); }
void RecordingDriver::enable(HWND hwnd, bool enabled) { log(std::string(enabled ? "enable " : "disable ") + HwndText(hwnd)); }
void RecordingDriver::activate(HWND hwnd) { log("activate " + HwndText(hwnd)); }

std::optional<int> RecordingDriver::messageBox(const std::string& caption, const std::string& text, UINT type) {
    // Only the caption is logged; the answer is whatever the desktop driver returns.
    log("messagebox " + caption);
    return Desktop().messageBox(caption, text, type);
}
NotificationArea* RecordingDriver::notificationArea() { return Desktop().notificationArea(); }
bool RecordingDriver::modifierKeyDown(int vk) { return Desktop().modifierKeyDown(vk); }
SIZE RecordingDriver::textExtent(const FontSpec& font, const std::string& text) {
    return Desktop().textExtent(font, text);
}
void RecordingDriver::textOut(Surface& target, int x, int y, const std::string& text, const FontSpec& font,
                              COLORREF color, bool opaque, COLORREF background, const RECT* clip) {
    Desktop().textOut(target, x, y, text, font, color, opaque, background, clip);
}
int RecordingDriver::drawText(Surface* target, const std::string& text, const FontSpec& font, RECT& rect, UINT format,
                              COLORREF color, bool opaque, COLORREF background, const RECT* clip) {
    return Desktop().drawText(target, text, font, rect, format, color, opaque, background, clip);
}
bool RecordingDriver::loadImage(const std::string& path, Surface& target) { return Desktop().loadImage(path, target); }
bool RecordingDriver::loadPicture(const std::string& path, Surface& target) {
    return Desktop().loadPicture(path, target);
}

}  // namespace pellumo::win32
