// Timers: WM_TIMER is generated when the queue is otherwise empty, at most
// one pending per timer, as on Windows.
#include "win32/windowrecord.h"

#include <algorithm>
#include <vector>

namespace pellumo::win32 {
namespace {

// due is the tick count at which the next WM_TIMER is owed; proc travels in the message's lParam.
struct Timer {
    HWND hwnd;
    uintptr_t id;
    UINT elapse;
    TIMERPROC proc;
    DWORD due;
};

// list is guarded by lock; nextThreadTimerId numbers the timers that have no window.
struct Timers {
    std::mutex lock;
    std::vector<Timer> list;
    uintptr_t nextThreadTimerId = 1;
};

// Never taken down: timers are still killed at exit, when the application's
// forms are freed after the program's other statics.
Timers& TheTimers() {
    static Timers* timers = new Timers;
    return *timers;
}

// The signed difference survives the tick count wrapping: due 0xFFFFFFF0 and now 0x10 differ by
// 32, so the timer is due.
bool IsDue(DWORD now, DWORD due) { return static_cast<int32_t>(now - due) >= 0; }

}  // namespace

bool TakeDueTimer(HWND filter, bool remove, MSG* out) {
    Timers& t = TheTimers();
    std::lock_guard<std::mutex> guard(t.lock);
    const DWORD now = GetTickCount();
    // The first due timer in list order wins. Without remove, due stays put, so a peek keeps
    // reporting the same timer. With remove, the next due is counted from now, so missed periods
    // collapse into one message.
    for (Timer& timer : t.list) {
        if (!IsDue(now, timer.due)) continue;
        if (filter && timer.hwnd != filter) continue;
        *out = MSG{timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), now, {}};
        if (remove) timer.due = now + timer.elapse;
        return true;
    }
    return false;
}

int MillisecondsToNextTimer() {
    Timers& t = TheTimers();
    std::lock_guard<std::mutex> guard(t.lock);
    const DWORD now = GetTickCount();
    int best = -1;
    for (const Timer& timer : t.list) {
        // The cast stays in int range because SetTimer clamps elapse to 0x7FFFFFFF; the result is
        // -1 when there are no timers.
        const int wait = IsDue(now, timer.due) ? 0 : static_cast<int>(timer.due - now);
        if (best < 0 || wait < best) best = wait;
    }
    return best;
}

void KillTimersOf(HWND hwnd) {
    Timers& t = TheTimers();
    std::lock_guard<std::mutex> guard(t.lock);
    t.list.erase(std::remove_if(t.list.begin(), t.list.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.list.end());
}

}  // namespace pellumo::win32

using namespace pellumo::win32;

uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapse, TIMERPROC proc) {
    if (hwnd && !LookupWindow(hwnd)) return 0;
    // Below 10 ms becomes 10; the upper bound keeps due within half the tick range, which is what
    // IsDue's signed test needs.
    elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
    Timers& t = TheTimers();
    uintptr_t result;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        if (!hwnd) {
            // A thread timer gets a fresh identifier unless it replaces one.
            auto existing = std::find_if(t.list.begin(), t.list.end(), [&](const Timer& x) { return !x.hwnd && x.id == id; });
            if (id == 0 || existing == t.list.end()) {
                // Skips any number already used by a thread timer, so a number the caller picked
                // earlier is never handed out twice.
                do id = t.nextThreadTimerId++; while (std::any_of(t.list.begin(), t.list.end(), [&](const Timer& x) { return !x.hwnd && x.id == id; }));
            }
        }
        auto it = std::find_if(t.list.begin(), t.list.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
        const Timer timer{hwnd, id, elapse, proc, GetTickCount() + elapse};
        if (it != t.list.end()) *it = timer;
        else t.list.push_back(timer);
        // A window timer with id 0 is stored under 0 but reported as 1.
        result = hwnd ? (id ? id : 1) : id;
    }
    // Called after the lock is let go, so a waiting message loop can take the lock when it
    // recomputes its wait.
    WakeGui();
    return result;
}

BOOL KillTimer(HWND hwnd, uintptr_t id) {
    Timers& t = TheTimers();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = std::find_if(t.list.begin(), t.list.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
    if (it == t.list.end()) return FALSE;
    t.list.erase(it);
    return TRUE;
}
