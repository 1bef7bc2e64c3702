/*
 * Measures and draws text for a display with no glyphs, and runs an event wait that nothing but
 * wake ends early. Each character takes a fixed cell half the font's height wide, and drawing only
 * fills the text's background rectangle, clipped, when opaque. NullDriver's wait sleeps on a
 * condition variable until wake sets the flag or the timeout passes.
 */
#include "win32/driver/NullDriver.h"

#include <algorithm>
#include <chrono>

namespace pellumo::win32 {
namespace {

// Heights may be negative, so the absolute value is used, never below 1: -16 gives 16, 0 gives 1.
int CellHeightOf(const FontSpec& font) { return std::max(1, font.height < 0 ? -font.height : font.height); }

// The lines DrawText would break text into at its line ends (one with
// DT_SINGLELINE); words are not wrapped.
std::vector<std::string> LinesOf(const std::string& text, UINT format) {
    if (format & DT_SINGLELINE) return {text};
    // Starts with one empty line, so empty text still measures one cell high.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        // CR LF is one line end: the CR is skipped and the LF opens the new line, so "a\r\nb"
        // gives {"a","b"}.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r') lines.emplace_back();
        else lines.back() += text[i];
    }
    return lines;
}

void FillClipped(Surface& target, RECT cells, COLORREF background, const RECT* clip) {
    if (clip) {
        cells.left = std::max(cells.left, clip->left);
        cells.top = std::max(cells.top, clip->top);
        cells.right = std::min(cells.right, clip->right);
        cells.bottom = std::min(cells.bottom, clip->bottom);
    }
    FillSurface(target, cells, background);
}

}  // namespace

SIZE FixedCellExtent(const FontSpec& font, const std::string& text) {
    const int height = CellHeightOf(font);
    // Height 16 and "abc" give 3 * 8 = 24 by 16; height 1 still gives one pixel per character.
    return SIZE{static_cast<LONG>(text.size()) * std::max(1, height / 2), height};
}

SIZE DisplayDriver::textExtent(const FontSpec& font, const std::string& text) { return FixedCellExtent(font, text); }

void DisplayDriver::textOut(Surface& target, int x, int y, const std::string& text, const FontSpec& font, COLORREF,
                            bool opaque, COLORREF background, const RECT* clip) {
    if (!opaque) return;
    const SIZE size = FixedCellExtent(font, text);
    FillClipped(target, RECT{x, y, x + size.cx, y + size.cy}, background, clip);
}

int DisplayDriver::drawText(Surface* target, const std::string& text, const FontSpec& font, RECT& rect, UINT format,
                            COLORREF, bool opaque, COLORREF background, const RECT* clip) {
    LONG width = 0, height = 0;
    for (const std::string& line : LinesOf(text, format)) {
        const SIZE size = FixedCellExtent(font, line);
        width = std::max(width, size.cx);
        height += size.cy;
    }
    // Measuring only: the rect grows from its left and top to fit, and nothing is drawn.
    if (format & DT_CALCRECT) {
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
        return height;
    }
    if (target && opaque) FillClipped(*target, RECT{rect.left, rect.top, rect.left + width, rect.top + height}, background, clip);
    return height;
}

void NullDriver::processEvents(int timeoutMs) {
    std::unique_lock<std::mutex> guard(FLock);
    // A timeout of 0 never waits, a negative one waits without limit, and a wake already pending
    // returns at once.
    if (timeoutMs != 0 && !FWake) {
        auto woken = [this] { return FWake; };
        if (timeoutMs < 0) FWoken.wait(guard, woken);
        else FWoken.wait_for(guard, std::chrono::milliseconds(timeoutMs), woken);
    }
    // Cleared after a wake or a timeout alike, so one wake ends just one wait.
    FWake = false;
}

void NullDriver::wake() {
    std::lock_guard<std::mutex> guard(FLock);
    FWake = true;
    FWoken.notify_all();
}

std::unique_ptr<DisplayDriver> MakeNullDriver() { return std::make_unique<NullDriver>(); }

}  // namespace pellumo::win32
