// The GUI thread's message queue: posted messages, messages sent from other
// threads and processes, queued calls, WM_QUIT, and the generated WM_PAINT
// and WM_TIMER; the loop functions over it; registered messages; and the
// dispatch boundary that catches what a handler throws.
#include "win32/windowrecord.h"

#include "session/Session.h"
#include "win32/remotemessage.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <thread>

namespace pellumo::win32 {
namespace {

// A bound on waiting for another process, so that a hung program cannot
// hang this one.
constexpr int kRemoteTimeoutMs = 5000;

struct SentCall {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<const void> keep;
    bool remote = false;  // from another process
    bool failed = false;  // not delivered: the program is ending
};

struct KeyText {
    MSG keyDown;
    uint32_t charCode;
};

// A posted message, its place in the order of posting and whether another
// process posted it.
struct Posted {
    MSG msg;
    uint64_t order;
    bool fromOutside;
};

struct Queue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Posted> posted;
    uint64_t nextOrder = 1;
    std::deque<std::shared_ptr<SentCall>> sent;
    std::deque<std::function<void()>> calls;
    std::deque<KeyText> keyTexts;
    // PostQuitMessage's quit comes when what the program posted is handled,
    // as on Windows; what other processes post after it waits behind it, so
    // that a flood from another program cannot hold the end off.
    bool quit = false;
    int quitCode = 0;
    uint64_t quitOrder = 0;
    bool quitTaken = false;
    bool closed = false;  // the program is ending: sent messages are no longer taken
};

// The ending state: a plain flag, so that a signal handler may set it.
std::atomic<bool> ending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Loops of the display's own that run now (GUI thread only).
int nativeLoops = 0;

// Never taken down: windows are still destroyed at exit, after the
// program's other statics may be gone.
Queue& TheQueue() {
    static Queue* queue = new Queue;
    return *queue;
}

struct ErrorBox {
    std::mutex lock;
    std::string title;
    std::function<void(std::exception_ptr)> handler;
};

// Wakes of the GUI thread from other threads reach the driver only while
// the gate is open; it closes before the driver goes at exit.
struct WakeGate {
    std::mutex lock;
    bool open = true;
};

WakeGate& Gate() {
    static WakeGate* gate = new WakeGate;  // never taken down, as the queue
    return *gate;
}

void WakeDisplay() {
    WakeGate& gate = Gate();
    std::lock_guard<std::mutex> guard(gate.lock);
    if (gate.open) Driver().wake();
}

ErrorBox& Errors() {
    static ErrorBox* box = new ErrorBox;  // never taken down, as the queue
    return *box;
}

bool InRange(UINT msg, UINT min, UINT max) { return (min == 0 && max == 0) || (msg >= min && msg <= max); }

// The display's own loops (an open menu or box) would not look at the
// queue until the user closes them.
void EndNativeLoops() {
    if (IsGuiThread()) Driver().endNativeLoops();
    else RunOnGuiThread([] { Driver().endNativeLoops(); });
}

// The display's events, as a handler runs them: what they deliver nests in
// the loop that waits.
void ProcessDisplayEvents(int timeoutMs) { Driver().processEvents(timeoutMs); }


// How often HandleIncoming ran something (GUI thread only).
uint64_t incomingRuns = 0;

// Runs what other threads and processes handed to the GUI thread: queued
// calls first, then sent messages, in arrival order. Returns whether
// anything ran.
bool HandleIncoming() {
    Queue& q = TheQueue();
    bool any = false;
    for (;;) {
        std::function<void()> call;
        std::shared_ptr<SentCall> sent;
        {
            std::lock_guard<std::mutex> guard(q.lock);
            if (!q.calls.empty()) {
                call = std::move(q.calls.front());
                q.calls.pop_front();
            } else if (!q.sent.empty()) {
                sent = q.sent.front();
                q.sent.pop_front();
            } else {
                return any;
            }
        }
        any = true;
        ++incomingRuns;
        if (call) {
            Guarded([&] { call(); });
            continue;
        }
        const LRESULT result = Guarded([&] { return DeliverMessage(sent->hwnd, sent->msg, sent->wParam, sent->lParam); });
        {
            std::lock_guard<std::mutex> guard(q.lock);
            sent->result = result;
            sent->done = true;
        }
        q.changed.notify_all();
    }
}

// Runs op (a call to another process) on a helper thread; meanwhile the GUI
// thread answers messages sent to it, so two programs that send to each
// other at the same moment do not wait on each other.
void WaitForRemote(const std::function<void()>& op) {
    if (!IsGuiThread()) {
        op();
        return;
    }
    Queue& q = TheQueue();
    auto finished = std::make_shared<bool>(false);
    std::thread helper([&op, finished, &q] {
        try {
            op();
        } catch (...) {
        }
        {
            std::lock_guard<std::mutex> guard(q.lock);
            *finished = true;
        }
        q.changed.notify_all();
    });
    for (;;) {
        HandleIncoming();
        std::unique_lock<std::mutex> guard(q.lock);
        if (*finished) break;
        q.changed.wait(guard, [&] { return *finished || !q.sent.empty() || !q.calls.empty(); });
        if (*finished) break;
    }
    helper.join();
    HandleIncoming();
}

// Sends to a window of another process what may cross (remotemessage.h).
bool SendRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (result) *result = 0;
    session::RemoteMessage message;
    if (!MarshalForRemote(hwnd, msg, wParam, lParam, message)) return false;
    bool ok = false;
    intptr_t answer = 0;
    std::string reply;
    WaitForRemote([&] { ok = session::sendRemote(message, &answer, &reply, kRemoteTimeoutMs); });
    if (!ok) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (result) *result = UnmarshalResult(msg, wParam, lParam, answer, reply);
    return true;
}

// A post to another process carries numbers only.
bool PostableToRemote(UINT msg, LPARAM lParam) {
    if (CarriageOf(msg, lParam) == Carriage::Numbers) return true;
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return false;
}

std::vector<session::WindowInfo> OtherProcessesWindows() {
    std::vector<session::WindowInfo> result;
    try {
        const uint32_t own = session::processSlot();
        // A broadcast leaves out a program that did not answer the look-up
        // (stopped or hung): waiting for each of its windows in turn would
        // hold the sender up for nothing.
        for (auto& info : session::listWindows())
            if (session::slotOfHandle(info.hwnd) != own && info.answering) result.push_back(std::move(info));
    } catch (const std::exception&) {
    }
    return result;
}

bool IsRemote(HWND hwnd) {
    if (IsLocalHandle(hwnd)) return false;
    try {
        const uint32_t slot = session::slotOfHandle(HandleValue(hwnd));
        return slot != 0 && slot != session::processSlot();
    } catch (const std::exception&) {
        return false;
    }
}

// What TranslateMessage produces for a key without text from the display.
uint32_t CharOfKey(WPARAM vk) {
    if ((vk >= '0' && vk <= '9') || vk == VK_SPACE) return static_cast<uint32_t>(vk);
    if (vk >= 'A' && vk <= 'Z') return static_cast<uint32_t>(vk - 'A' + 'a');
    if (vk == VK_RETURN) return '\r';
    if (vk == VK_BACK) return 8;
    if (vk == VK_ESCAPE) return 27;
    if (vk == VK_TAB) return '\t';
    return 0;
}

bool SameMessage(const MSG& a, const MSG& b) {
    return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam && a.time == b.time;
}

}  // namespace

bool Ending() { return ending.load(); }

void MarkEnding() { ending.store(true); }

bool QuitTaken() {
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> guard(q.lock);
    return q.quitTaken;
}

namespace {

// Whether a posted message waits behind PostQuitMessage's quit.
bool BehindTheQuit(const Queue& q, const Posted& p) { return q.quit && p.fromOutside && p.order >= q.quitOrder; }

// The next posted message that comes before any quit: the quit is the
// program's loops' to take.
bool TakePostedBeforeQuit(MSG& msg) {
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> guard(q.lock);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (it->msg.message == WM_QUIT) return false;
        if (BehindTheQuit(q, *it)) continue;
        msg = it->msg;
        q.posted.erase(it);
        return true;
    }
    return false;
}

// Inside a loop of the display's own, what is posted is dispatched as the
// loops of Windows' menus and dialogs do; a close that ends the program
// ends the loop, and what is left is the program's loops' again.
void DispatchPostedInNativeLoop() {
    MSG msg;
    while (!Ending() && TakePostedBeforeQuit(msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace

NativeLoop::NativeLoop() : refused(Ending()) {
    if (refused) return;
    ++nativeLoops;
    // What was posted before the loop opened is its to dispatch too.
    WakeDisplay();
}

NativeLoop::~NativeLoop() {
    if (!refused) --nativeLoops;
}

void HandleIncomingMessages() {
    if (!IsGuiThread()) return;
    HandleIncoming();
    if (nativeLoops > 0) DispatchPostedInNativeLoop();
}

namespace {

// As many posted messages as a queue takes on Windows. A program that
// another process floods keeps its memory, and its loop its pace.
constexpr size_t kPostedFromOutsideLimit = 10000;
constexpr DWORD kErrorNotEnoughQuota = 1816;  // ERROR_NOT_ENOUGH_QUOTA

bool Enqueue(const MSG& msg, size_t limit, bool fromOutside) {
    Queue& q = TheQueue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        if (q.posted.size() >= limit) return false;
        q.posted.push_back(Posted{msg, q.nextOrder++, fromOutside});
    }
    q.changed.notify_all();
    // A loop of the display's own looks at the queue only when woken.
    if (!IsGuiThread() || nativeLoops > 0) WakeDisplay();
    if (msg.message == WM_QUIT) {
        MarkEnding();
        EndNativeLoops();
    }
    return true;
}

}  // namespace

void PostToQueue(const MSG& msg) { Enqueue(msg, SIZE_MAX, false); }

bool PostFromAnotherProcess(const MSG& msg) { return Enqueue(msg, kPostedFromOutsideLimit, true); }

void DropMessagesOf(HWND hwnd) {
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> guard(q.lock);
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [&](const Posted& p) { return p.msg.hwnd == hwnd; }),
                   q.posted.end());
}

void WakeGui() {
    if (!IsGuiThread()) WakeDisplay();
}

void RunOnGuiThread(std::function<void()> fn) {
    Queue& q = TheQueue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        q.calls.push_back(std::move(fn));
    }
    q.changed.notify_all();
    WakeDisplay();
}

bool TakesRemoteMessages() {
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> guard(q.lock);
    return !q.closed;
}

Delivery SendToOwnerThread(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int timeoutMs, LRESULT* result,
                           std::shared_ptr<const void> keep, bool remote) {
    if (result) *result = 0;
    if (IsGuiThread() || GuiThreadId() == 0) {
        if (remote && !TakesRemoteMessages()) return Delivery::Ending;
        const LRESULT r = Guarded([&] { return DeliverMessage(hwnd, msg, wParam, lParam); });
        if (result) *result = r;
        return Delivery::Done;
    }
    Queue& q = TheQueue();
    auto call = std::make_shared<SentCall>(SentCall{hwnd, msg, wParam, lParam, 0, false, std::move(keep), remote});
    {
        std::lock_guard<std::mutex> guard(q.lock);
        if (q.closed) return Delivery::Ending;
        q.sent.push_back(call);
    }
    q.changed.notify_all();
    WakeDisplay();
    std::unique_lock<std::mutex> guard(q.lock);
    auto done = [&] { return call->done; };
    if (timeoutMs < 0) q.changed.wait(guard, done);
    else if (!q.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), done)) return Delivery::NoAnswer;
    if (call->failed) return Delivery::Ending;
    if (result) *result = call->result;
    return Delivery::Done;
}

void StopTakingMessages() {
    Queue& q = TheQueue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        if (q.closed) return;
        q.closed = true;
        // Their senders are answered now: a thread or a service thread that
        // waits without a bound would wait for a GUI thread that no longer looks.
        for (auto& call : q.sent) call->failed = call->done = true;
        q.sent.clear();
    }
    q.changed.notify_all();
    session::stopServing();
}

namespace {
constexpr int kForcedEndHandlers = 8;
std::atomic<void (*)()> forcedEndHandlers[kForcedEndHandlers];
std::atomic<int> forcedEndCount{0};
}  // namespace

void AtForcedEnd(void (*fn)()) {
    const int at = forcedEndCount.fetch_add(1);
    if (at < kForcedEndHandlers) forcedEndHandlers[at] = fn;
}

void RunForcedEndHandlers() {
    const int count = std::min(forcedEndCount.load(), kForcedEndHandlers);
    for (int i = 0; i < count; ++i)
        if (void (*fn)() = forcedEndHandlers[i].load()) fn();
}

void DetachDisplay() {
    WakeGate& gate = Gate();
    std::lock_guard<std::mutex> guard(gate.lock);
    gate.open = false;
}

void DisplayKeyDown(HWND hwnd, WPARAM vk, LPARAM lParam, uint32_t charCode) {
    auto w = LookupWindow(hwnd);
    if (!w) return;
    {
        std::lock_guard<std::mutex> guard(CoreLock());
        if (!w->enabled) return;
    }
    MSG m{hwnd, WM_KEYDOWN, vk, lParam, GetTickCount(), Driver().cursorPos()};
    {
        Queue& q = TheQueue();
        std::lock_guard<std::mutex> guard(q.lock);
        q.keyTexts.push_back(KeyText{m, charCode});
        if (q.keyTexts.size() > 64) q.keyTexts.pop_front();
    }
    PostToQueue(m);
}

bool QueryEndSession() {
    bool agreed = true;
    for (HWND w : LocalTopLevelWindows()) {
        if (!IsLocalHandle(w)) continue;  // gone while an earlier one answered
        if (Guarded([&] { return DeliverMessage(w, WM_QUERYENDSESSION, 0, 0); }) == 0) agreed = false;
    }
    return agreed;
}

void EndSession(bool ending) {
    for (HWND w : LocalTopLevelWindows()) Guarded([&] { return DeliverMessage(w, WM_ENDSESSION, ending ? TRUE : FALSE, 0); });
}

void DropPostedMessages() {
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> guard(q.lock);
    q.posted.clear();
    q.keyTexts.clear();
}

void SetApplicationTitle(const std::string& title) {
    std::lock_guard<std::mutex> guard(Errors().lock);
    Errors().title = title;
}

std::string ApplicationTitle() {
    std::lock_guard<std::mutex> guard(Errors().lock);
    return Errors().title;
}

void SetExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard<std::mutex> guard(Errors().lock);
    Errors().handler = std::move(handler);
}

std::string ExceptionText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

void ReportException(std::exception_ptr error) {
    std::function<void(std::exception_ptr)> handler;
    {
        std::lock_guard<std::mutex> guard(Errors().lock);
        handler = Errors().handler;
    }
    try {
        if (handler) {
            handler(error);
            return;
        }
        MessageBoxA(nullptr, ExceptionText(error).c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONERROR);
    } catch (...) {
        // The error box itself failed: nothing is left to tell.
    }
}

}  // namespace pellumo::win32

using namespace pellumo::win32;
namespace session = pellumo::session;

UINT RegisterWindowMessageA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    try {
        return session::registerMessage(name);
    } catch (const std::exception&) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        for (HWND w : LocalTopLevelWindows()) PostToQueue(MSG{w, msg, wParam, lParam, GetTickCount(), {}});
        if (CarriageOf(msg, lParam) != Carriage::Numbers) return TRUE;
        for (const auto& info : OtherProcessesWindows()) {
            try {
                session::postRemote(info.hwnd, msg, wParam, lParam);
            } catch (const std::exception&) {
            }
        }
        return TRUE;
    }
    if (hwnd == nullptr || LookupWindow(hwnd)) {
        PostToQueue(MSG{hwnd, msg, wParam, lParam, GetTickCount(), {}});
        return TRUE;
    }
    if (IsRemote(hwnd)) {
        if (!PostableToRemote(msg, lParam)) return FALSE;
        session::CallFailure failure = session::CallFailure::NoWindow;
        try {
            if (session::postRemote(HandleValue(hwnd), msg, wParam, lParam, &failure)) return TRUE;
        } catch (const std::exception&) {
        }
        if (failure == session::CallFailure::QueueFull) {
            SetLastError(kErrorNotEnoughQuota);
            return FALSE;
        }
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        for (HWND w : LocalTopLevelWindows()) DeliverMessage(w, msg, wParam, lParam);
        for (const auto& info : OtherProcessesWindows()) SendRemote(MakeHandle<HWND>(info.hwnd), msg, wParam, lParam, nullptr);
        return 0;
    }
    if (LookupWindow(hwnd)) return DeliverMessage(hwnd, msg, wParam, lParam);
    if (IsRemote(hwnd)) {
        LRESULT result = 0;
        SendRemote(hwnd, msg, wParam, lParam, &result);
        return result;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (!msg) return FALSE;
    if (GuiThreadId() == 0) InitGuiThread();
    if (!IsGuiThread()) return FALSE;
    ProcessDisplayEvents(0);
    HandleIncoming();
    const bool remove = (removeMsg & PM_REMOVE) != 0;
    Queue& q = TheQueue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        const bool quitInRange = q.quit && InRange(WM_QUIT, filterMin, filterMax);
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            if (quitInRange && BehindTheQuit(q, *it)) continue;
            bool matches;
            {
                std::lock_guard<std::mutex> core(CoreLock());
                matches = InRange(it->msg.message, filterMin, filterMax) && MatchesWindowFilter(it->msg.hwnd, hwnd);
            }
            if (!matches) continue;
            *msg = it->msg;
            if (remove) {
                q.posted.erase(it);
                // Handed out once: the ending state tells the loops around
                // the one that took it.
                if (msg->message == WM_QUIT) {
                    q.quitTaken = true;
                    MarkEnding();
                }
            }
            return TRUE;
        }
        if (quitInRange) {
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), {}};
            if (remove) {
                q.quit = false;
                q.quitTaken = true;
            }
            return TRUE;
        }
    }
    if (InRange(WM_PAINT, filterMin, filterMax)) {
        if (HWND paint = WindowNeedingPaint(hwnd)) {
            *msg = MSG{paint, WM_PAINT, 0, 0, GetTickCount(), {}};
            return TRUE;
        }
    }
    if (InRange(WM_TIMER, filterMin, filterMax) && TakeDueTimer(hwnd, remove, msg)) return TRUE;
    return FALSE;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    if (GuiThreadId() == 0) InitGuiThread();
    if (!IsGuiThread()) return -1;
    while (!PeekMessageA(msg, hwnd, filterMin, filterMax, PM_REMOVE)) {
        const int timer = MillisecondsToNextTimer();
        ProcessDisplayEvents(timer < 0 ? -1 : std::max(timer, 1));
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
    if (GuiThreadId() == 0) InitGuiThread();
    if (!IsGuiThread()) return FALSE;
    // The look at the queue runs what other threads handed over, and takes
    // the display's wake for it along: having run something (a sent message
    // whose handler took the quit, say), the wait ends, and the caller looks
    // at its state again instead of sleeping on a wake that is gone.
    const uint64_t runsBefore = incomingRuns;
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
    if (incomingRuns != runsBefore) return TRUE;
    // Input to a native control reaches its handlers through the display,
    // not the queue: one round of the display's events ends the wait too.
    const int timer = MillisecondsToNextTimer();
    ProcessDisplayEvents(timer < 0 ? -1 : std::max(timer, 1));
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    uint32_t ch = CharOfKey(msg->wParam);
    {
        Queue& q = TheQueue();
        std::lock_guard<std::mutex> guard(q.lock);
        for (auto it = q.keyTexts.begin(); it != q.keyTexts.end(); ++it) {
            if (SameMessage(it->keyDown, *msg)) {
                ch = it->charCode;
                q.keyTexts.erase(q.keyTexts.begin(), it + 1);
                break;
            }
        }
    }
    if (!ch) return FALSE;
    // The character comes next, before any later key.
    {
        Queue& q = TheQueue();
        std::lock_guard<std::mutex> guard(q.lock);
        q.posted.push_front(Posted{MSG{msg->hwnd, WM_CHAR, ch, msg->lParam, msg->time, msg->pt}, 0, false});
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        Guarded([&] { proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount()); });
        return 0;
    }
    auto w = LookupWindow(msg->hwnd);
    if (!w) return 0;
    if (w->thread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    const LRESULT result = Guarded([&] { return DeliverMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam); });
    // A window whose procedure ignores WM_PAINT would otherwise get it forever.
    if (msg->message == WM_PAINT) ValidateRect(msg->hwnd, nullptr);
    return result;
}

void PostQuitMessage(int exitCode) {
    MarkEnding();
    Queue& q = TheQueue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        if (!q.quit) q.quitOrder = q.nextOrder;
        q.quit = true;
        q.quitCode = exitCode;
    }
    q.changed.notify_all();
    WakeGui();
    EndNativeLoops();
}
