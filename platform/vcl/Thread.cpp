#include "vcl/Thread.h"

#include "win32/Windows.h"
#include "win32/window.h"

#include <exception>

namespace vcl {

uint32_t MainThreadID() { return pellumo::win32::GuiThreadId(); }

// A thread created running starts after the derived constructor has run: the
// body needs the whole object. Derived classes created running call Resume
// at the end of their constructor, as the class library's AfterConstruction
// does.
TThread::TThread(bool) {}

TThread::~TThread() {
    if (FThread.joinable()) {
        if (FThread.get_id() == std::this_thread::get_id()) {
            FThread.detach();  // freed by its own body (FreeOnTerminate)
        } else {
            FTerminated = true;
            FThread.join();
        }
    }
}

void TThread::Resume() {
    bool expected = false;
    if (!FStarted.compare_exchange_strong(expected, true)) return;
    FThread = std::thread([this] { Run(); });
}

void TThread::Run() {
    FThreadID = GetCurrentThreadId();
    try {
        Execute();
    } catch (...) {
        // An exception ends the thread, as in the class library; it is not rethrown.
    }
    FFinished = true;
    if (FreeOnTerminate) delete this;
}

uint32_t TThread::WaitFor() {
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
    return 0;
}

}  // namespace vcl
