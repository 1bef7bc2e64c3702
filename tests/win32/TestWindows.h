// Helpers of the window-core tests: a window procedure that writes down what
// it receives, and a pump.
#pragma once

#include "win32/Windows.h"
#include "win32/driver/RecordingDriver.h"
#include "win32/window.h"

#include <string>
#include <vector>

using namespace pellumo::win32;

// The recording driver with a pointer the tests place.
class TestDriver : public RecordingDriver {
public:
    using RecordingDriver::RecordingDriver;
    POINT cursorPos() override { return cursor; }
    POINT cursor{0, 0};
};

extern TestDriver* recorder;
std::string MessageBoxLog();

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Everything LoggingProc received, in order; it answers through DefWindowProcA.
inline std::vector<Seen>& Received() {
    static std::vector<Seen> seen;
    return seen;
}

inline LRESULT LoggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Received().push_back(Seen{hwnd, msg, wParam, lParam});
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

inline std::vector<UINT> TakeMessages() {
    std::vector<UINT> result;
    for (const Seen& s : Received()) result.push_back(s.msg);
    Received().clear();
    return result;
}

inline HWND MakeWindow(const char* className = "TestWindow", const char* text = "test", RECT rect = {10, 20, 110, 70},
                       WNDPROC proc = LoggingProc) {
    WindowSpec spec;
    spec.className = className;
    spec.text = text;
    spec.rect = rect;
    spec.proc = proc;
    return CreateWindowFromSpec(spec);
}

// Handles everything that is queued now. The window core's own (a quit is
// dropped): these tests have no class library for Pump.h's pump.
inline void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
