/*
 * Creates hidden popup windows whose messages go to a std::function. AllocateHWnd stores the
 * function in a mutex-guarded map keyed by the window's handle value. UtilWindowProc looks the
 * function up for each message, and DeallocateHWnd unregisters it before destroying the window.
 */
#include "vcl/HiddenWnd.h"

#include "win32/window.h"

#include <map>
#include <memory>
#include <mutex>

using namespace pellumo::win32;

namespace vcl {
namespace {

std::mutex methodsLock;
std::map<uint32_t, std::shared_ptr<TWndMethod>> methods;

std::shared_ptr<TWndMethod> MethodOf(HWND wnd) {
    std::lock_guard<std::mutex> guard(methodsLock);
    auto it = methods.find(HandleValue(wnd));
    return it == methods.end() ? nullptr : it->second;
}

LRESULT UtilWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Kept alive while the message is delivered, even when the method
    // deallocates its own window.
    std::shared_ptr<TWndMethod> method = MethodOf(wnd);
    // Messages sent during creation, before AllocateHWnd registers the method, or after
    // DeallocateHWnd's erase, fall back to the default procedure. Otherwise the result is whatever
    // the method left in Result, which starts at 0.
    if (!method || !*method) return DefWindowProcA(wnd, msg, wParam, lParam);
    TMessage message{msg, wParam, lParam, 0};
    (*method)(message);
    return message.Result;
}

}  // namespace

HWND AllocateHWnd(TWndMethod Method) {
    WindowSpec spec;
    spec.className = "TPUtilWindow";
    spec.style = WS_POPUP;
    spec.proc = UtilWindowProc;
    spec.displayed = false;
    HWND wnd = CreateWindowFromSpec(spec);
    if (!wnd) throw EOutOfResources("Error creating window");
    std::lock_guard<std::mutex> guard(methodsLock);
    methods[HandleValue(wnd)] = std::make_shared<TWndMethod>(std::move(Method));
    return wnd;
}

void DeallocateHWnd(HWND Wnd) {
    {
        std::lock_guard<std::mutex> guard(methodsLock);
        methods.erase(HandleValue(Wnd));
    }
    DestroyWindow(Wnd);
}

}  // namespace vcl
