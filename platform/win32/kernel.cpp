// Kernel objects: events, critical sections, the last-error value, sleeping
// and thread identity, over the C++ standard library.
#include "win32/Handles.h"
#include "win32/Windows.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <sys/syscall.h>
#include <unistd.h>

namespace pellumo::win32 {
namespace {

// One value per thread, so an error set on one thread never shows on another.
thread_local DWORD lastError = ERROR_SUCCESS;

// An auto-reset event lets one waiter through per set and clears itself; a manual-reset one stays
// signaled until reset.
class Event : public HandleObject {
public:
    Event(bool manualReset, bool initialState) : FManualReset(manualReset), FSignaled(initialState) {}

    // As on Windows, setting the event releases every thread waiting at that
    // moment, even when it is reset again before they run.
    void set() {
        std::lock_guard<std::mutex> guard(FLock);
        FSignaled = true;
        // The count lets wait tell that a set happened while it slept, even if a reset came before
        // it woke.
        ++FSetCount;
        FChanged.notify_all();
    }
    void reset() {
        std::lock_guard<std::mutex> guard(FLock);
        FSignaled = false;
    }
    DWORD wait(DWORD milliseconds) {
        std::unique_lock<std::mutex> guard(FLock);
        // Taken at entry, so a manual-reset waiter is released by any set after this point. For an
        // auto-reset event only FSignaled counts. The first waiter to see it clears it under the
        // lock, so one set releases one waiter.
        const uint64_t setCount = FSetCount;
        auto ready = [this, setCount] { return FSignaled || (FManualReset && FSetCount != setCount); };
        // INFINITE waits without a bound. Any other value gives up with WAIT_TIMEOUT, so 0 only
        // checks the current state.
        if (milliseconds == INFINITE) {
            FChanged.wait(guard, ready);
        } else if (!FChanged.wait_for(guard, std::chrono::milliseconds(milliseconds), ready)) {
            return WAIT_TIMEOUT;
        }
        if (!FManualReset) FSignaled = false;
        return WAIT_OBJECT_0;
    }

private:
    const bool FManualReset;
    bool FSignaled;
    uint64_t FSetCount = 0;
    std::mutex FLock;
    std::condition_variable FChanged;
};

std::shared_ptr<Event> lookupEvent(HANDLE h) {
    auto event = lookupHandle<Event>(HandleValue(h));
    // A bad handle records ERROR_INVALID_HANDLE here, so each caller only returns its own failure
    // value.
    if (!event) lastError = ERROR_INVALID_HANDLE;
    return event;
}

}  // namespace
}  // namespace pellumo::win32

using namespace pellumo::win32;

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

BOOL CloseHandle(HANDLE h) {
    auto object = lookupHandleObject(HandleValue(h));
    // GDI objects are refused here; only other handles are released.
    if (!object || object->isGdiObject()) {
        lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    releaseHandle(HandleValue(h));
    return TRUE;
}

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, LPCSTR) {
    const uint32_t value = allocHandle(std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
    // A value of 0 means allocHandle failed. The handle made from it is still returned, with
    // ERROR_NOT_ENOUGH_MEMORY set.
    if (value == 0) lastError = ERROR_NOT_ENOUGH_MEMORY;
    return MakeHandle<HANDLE>(value);
}

BOOL SetEvent(HANDLE h) {
    auto event = lookupEvent(h);
    if (!event) return FALSE;
    event->set();
    return TRUE;
}

BOOL ResetEvent(HANDLE h) {
    auto event = lookupEvent(h);
    if (!event) return FALSE;
    event->reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) {
    auto event = lookupEvent(h);
    if (!event) return WAIT_FAILED;
    return event->wait(milliseconds);
}

// A recursive mutex, so the owning thread may enter again. Each enter needs its own leave, and
// Initialize must come before any of them.
void InitializeCriticalSection(CRITICAL_SECTION* cs) { cs->impl = new std::recursive_mutex; }

void DeleteCriticalSection(CRITICAL_SECTION* cs) {
    delete static_cast<std::recursive_mutex*>(cs->impl);
    cs->impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* cs) { static_cast<std::recursive_mutex*>(cs->impl)->lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { static_cast<std::recursive_mutex*>(cs->impl)->unlock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) {
    return static_cast<std::recursive_mutex*>(cs->impl)->try_lock() ? TRUE : FALSE;
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

DWORD SleepEx(DWORD milliseconds, BOOL) {
    // The alertable flag is ignored: the sleep always runs its full time and returns 0.
    Sleep(milliseconds);
    return 0;
}

// Asked once per thread: the answer never changes, and the windows'
// per-frame calls ask it often.
DWORD GetCurrentThreadId() {
    static thread_local const DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
    return id;
}
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

DWORD GetTickCount() {
    using namespace std::chrono;
    // Milliseconds of the steady clock cut to 32 bits, so the value wraps; differences between two
    // ticks are what callers can rely on.
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int lstrcmpA(LPCSTR a, LPCSTR b) {
    // A null string compares as empty, and the result is narrowed to -1, 0 or 1.
    const int r = std::strcmp(a ? a : "", b ? b : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
