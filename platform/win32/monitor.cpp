// Monitors: every screen the display driver reports, the primary first. A
// monitor's handle is its place in that list plus one, so a handle stays
// good while the screens stay as they are.
#include "win32/monitor.h"

#include "win32/Windows.h"
#include "win32/driver/Driver.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace pellumo::win32 {
namespace {

std::vector<DisplayDriver::Screen> Screens() {
    std::vector<DisplayDriver::Screen> list = Driver().screens();
    if (list.empty()) {
        const RECT r = Driver().primaryScreen();
        list.push_back({r, r});
    }
    return list;
}

HMONITOR MonitorHandle(size_t index) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(index + 1)); }

int64_t OverlapArea(const RECT& a, const RECT& b) {
    const int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The squared gap between two rectangles that do not meet.
int64_t GapSquared(const RECT& a, const RECT& b) {
    const int64_t dx = std::max<int64_t>({0, int64_t(b.left) - a.right, int64_t(a.left) - b.right});
    const int64_t dy = std::max<int64_t>({0, int64_t(b.top) - a.bottom, int64_t(a.top) - b.bottom});
    return dx * dx + dy * dy;
}

}  // namespace

int ScreenMetric(int index) {
    const std::vector<DisplayDriver::Screen> list = Screens();
    RECT all = list.front().monitor;
    for (const auto& s : list) {
        all.left = std::min(all.left, s.monitor.left);
        all.top = std::min(all.top, s.monitor.top);
        all.right = std::max(all.right, s.monitor.right);
        all.bottom = std::max(all.bottom, s.monitor.bottom);
    }
    switch (index) {
        case SM_XVIRTUALSCREEN: return all.left;
        case SM_YVIRTUALSCREEN: return all.top;
        case SM_CXVIRTUALSCREEN: return all.right - all.left;
        case SM_CYVIRTUALSCREEN: return all.bottom - all.top;
        case SM_CMONITORS: return static_cast<int>(list.size());
        default: return 0;
    }
}

}  // namespace pellumo::win32

using namespace pellumo::win32;

// The screen that holds most of the rectangle; when none holds any of it,
// as flags say: none, the primary or the nearest.
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    if (!rect) return nullptr;
    const std::vector<DisplayDriver::Screen> list = Screens();
    size_t best = 0;
    int64_t bestArea = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const int64_t area = OverlapArea(*rect, list[i].monitor);
        if (area > bestArea) best = i, bestArea = area;
    }
    if (bestArea > 0) return MonitorHandle(best);
    if (flags == MONITOR_DEFAULTTOPRIMARY) return MonitorHandle(0);
    if (flags != MONITOR_DEFAULTTONEAREST) return nullptr;
    int64_t bestGap = INT64_MAX;
    for (size_t i = 0; i < list.size(); ++i) {
        const int64_t gap = GapSquared(*rect, list[i].monitor);
        if (gap < bestGap) best = i, bestGap = gap;
    }
    return MonitorHandle(best);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT r{};
    if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandle(0);
    // An empty window still lies somewhere: count its corner pixel.
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
    const std::vector<DisplayDriver::Screen> list = Screens();
    const auto index = reinterpret_cast<uintptr_t>(monitor);
    if (!info || info->cbSize < sizeof(MONITORINFO) || index == 0 || index > list.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->rcMonitor = list[index - 1].monitor;
    info->rcWork = list[index - 1].work;
    info->dwFlags = index == 1 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
