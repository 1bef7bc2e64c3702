// A stand-in for the Windows taskbar: a top-level window of class
// "Shell_TrayWnd" along the bottom of the screen, until it is closed. The
// window text is the first argument; a registered message it receives shows
// as its text "registered WPARAM", and a WM_COPYDATA block as "copydata
// DWDATA BYTES", so tests see what reached it.
#include "win32/Windows.h"
#include "win32/window.h"

#include <string>

using namespace pellumo::win32;

int main(int argc, char** argv) {
    InstallDriver(MakeQtDriver());
    InitGuiThread();
    WindowSpec spec;
    spec.className = "Shell_TrayWnd";
    spec.text = argc > 1 ? argv[1] : "";
    const RECT screen = Driver().primaryScreen();
    spec.rect = RECT{screen.left, screen.bottom - 30, screen.right, screen.bottom};
    spec.style = WS_POPUP | WS_VISIBLE;
    spec.proc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_DESTROY) PostQuitMessage(0);
        if (msg == WM_COPYDATA) {
            const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            const std::string bytes(static_cast<const char*>(block->lpData), block->cbData);
            SetWindowTextA(hwnd, ("copydata " + std::to_string(block->dwData) + " " + bytes).c_str());
            return 1;
        }
        if (msg >= 0xC000 && msg <= 0xFFFF) {
            SetWindowTextA(hwnd, ("registered " + std::to_string(wParam)).c_str());
            return 1;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    };
    if (!CreateWindowFromSpec(spec)) return 1;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
