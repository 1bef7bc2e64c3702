#include "oaDirect.h"

#include "vcl/Forms.h"

#include <cstdlib>

bool OnMainThread() { return GetCurrentThreadId() == vcl::MainThreadID(); }

namespace {

// A program that is ending waits for no animation: the quit that says so
// may have been taken by a loop inside the wait already.
bool ProgramEnding() { return vcl::Application && vcl::Application->Terminated(); }

bool IsDroppedInput(UINT Message) {
    return (Message >= WM_MOUSEMOVE && Message <= WM_MOUSEWHEEL) || (Message >= WM_KEYDOWN && Message <= WM_KEYLAST);
}

bool IsSet(HANDLE Event) { return WaitForSingleObject(Event, 0) == WAIT_OBJECT_0; }

void* AsItem(Cardinal RequestID) { return reinterpret_cast<void*>(static_cast<uintptr_t>(RequestID)); }
Cardinal AsRequest(void* Item) { return static_cast<Cardinal>(reinterpret_cast<uintptr_t>(Item)); }

const char* const SpecialNames[9] = {
    "GetAttention", "GetAttentionContinued", "GetAttentionReturn",
    "Read",         "ReadContinued",         "ReadReturn",
    "Write",        "WriteContinued",        "WriteReturn",
};

const BYTE DirectionKindTable[4][3][3] = {
    {{0, 11, 16}, {14, 12, 17}, {15, 13, 18}},
    {{0, 21, 26}, {24, 22, 27}, {25, 23, 28}},
    {{0, 38, 43}, {41, 39, 44}, {42, 40, 45}},
    {{0, 46, 51}, {49, 47, 52}, {50, 48, 53}},
};

class THold {
public:
    explicit THold(TAssistantDirector* Director) : FDirector(Director) { FDirector->Hold(); }
    ~THold() { FDirector->Release(); }

private:
    TAssistantDirector* FDirector;
};

}  // namespace

// ---- waiting with messages ----------------------------------------------------

bool PumpMessage(MSG& Msg) {
    if (!PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (IsDroppedInput(Msg.message)) return false;
    // A quit ends the wait; the loops around it, up to the program's own,
    // end by the ending state it leaves.
    if (Msg.message == WM_QUIT) return true;
    TranslateMessage(&Msg);
    DispatchMessageA(&Msg);
    return true;
}

void WaitWithMessages(HANDLE Handle) {
    if (!OnMainThread()) {
        WaitForSingleObject(Handle, INFINITE);
        return;
    }
    MSG Msg{};
    for (;;) {
        // A handle that cannot be waited on ends the wait instead of spinning forever.
        const DWORD State = WaitForSingleObject(Handle, 0);
        if (State == WAIT_OBJECT_0 || State == WAIT_FAILED || ProgramEnding()) return;
        if (PumpMessage(Msg) && Msg.message == WM_QUIT) return;
    }
}

bool ProcessPendingMessages() {
    MSG Msg{};
    bool Result;
    do {
        Result = PumpMessage(Msg);
    } while (Result && Msg.message != WM_QUIT);
    return Result;
}

// ---- request queue ---------------------------------------------------------------

TRequestQueue::TRequestQueue() {
    InitializeCriticalSection(&FLock);
    FHasRequestsEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

TRequestQueue::~TRequestQueue() {
    CloseHandle(FHasRequestsEvent);
    DeleteCriticalSection(&FLock);
}

Cardinal TRequestQueue::Add(WORD Animation) {
    EnterCriticalSection(&FLock);
    Cardinal Result = 0;
    if (FEnabled && Animation != 0) {
        ++FSequence;
        Result = (static_cast<Cardinal>(FSequence) << 16) | Animation;
        TList::Add(AsItem(Result));
        FCount = TList::Count();
        SetEvent(FHasRequestsEvent);
    }
    LeaveCriticalSection(&FLock);
    return Result;
}

Cardinal TRequestQueue::Pop() {
    EnterCriticalSection(&FLock);
    Cardinal Result = 0;
    if (TList::Count() > 0) {
        Result = AsRequest(Get(0));
        Delete(0);
        FCount = TList::Count();
        if (FCount == 0) ResetEvent(FHasRequestsEvent);
    }
    LeaveCriticalSection(&FLock);
    return Result;
}

Cardinal TRequestQueue::Peek() { return Item(0); }

Cardinal TRequestQueue::Item(int Index) {
    EnterCriticalSection(&FLock);
    const Cardinal Result = Index >= 0 && Index < TList::Count() ? AsRequest(Get(Index)) : 0;
    LeaveCriticalSection(&FLock);
    return Result;
}

void TRequestQueue::Remove(Cardinal RequestID) {
    EnterCriticalSection(&FLock);
    TList::Remove(AsItem(RequestID));
    FCount = TList::Count();
    if (FCount == 0) ResetEvent(FHasRequestsEvent);
    LeaveCriticalSection(&FLock);
}

bool TRequestQueue::Contains(Cardinal RequestID) {
    EnterCriticalSection(&FLock);
    const bool Result = RequestID != 0 && IndexOf(AsItem(RequestID)) >= 0;
    LeaveCriticalSection(&FLock);
    return Result;
}

bool TRequestQueue::WaitFor(DWORD Timeout) { return WaitForSingleObject(FHasRequestsEvent, Timeout) == WAIT_OBJECT_0; }

void TRequestQueue::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    EnterCriticalSection(&FLock);
    FEnabled = Value;
    if (Value) {
        ResetEvent(FHasRequestsEvent);
    } else {
        // Wakes a director waiting for requests, so that it sees the change.
        TList::Clear();
        FCount = 0;
        SetEvent(FHasRequestsEvent);
    }
    LeaveCriticalSection(&FLock);
}

void TRequestQueue::Clear() {
    EnterCriticalSection(&FLock);
    ResetEvent(FHasRequestsEvent);
    TList::Clear();
    FCount = 0;
    LeaveCriticalSection(&FLock);
}

// ---- special names -------------------------------------------------------------

TSpecialNames::TSpecialNames() {
    for (const char* Name : SpecialNames) Add(Name);
}

void TSpecialNames::Resolve(TAssistantActor* Actor) {
    for (int i = 0; i < Count(); ++i) {
        SetObject(i, reinterpret_cast<vcl::TObject*>(static_cast<uintptr_t>(Actor->IndexOfAnimation(Strings(i)))));
    }
}

WORD TSpecialNames::GetAnimation(int Index) const {
    if (Index < 0 || Index > 8) return 0;
    return static_cast<WORD>(reinterpret_cast<uintptr_t>(Objects(Index)));
}

int TSpecialNames::IndexOfAnimationNumber(WORD Animation) const {
    for (int i = 0; i < Count(); ++i) {
        if (GetAnimation(i) == Animation) return i;
    }
    return -1;
}

int TSpecialNames::ReturnIndexOf(WORD Animation) const {
    const int i = IndexOfAnimationNumber(Animation);
    if (i >= 0 && i % 3 < 2) return i / 3 * 3 + 2;
    return -1;
}

bool TSpecialNames::NotContinuation(int Index, WORD Animation) const {
    const int i = IndexOfAnimationNumber(Animation);
    return !(i >= 0 && i % 3 >= 1 && i / 3 == Index / 3);
}

// ---- director ----------------------------------------------------------------------

TAssistantDirector::TAssistantDirector() : vcl::TThread(true) {
    InitializeCriticalSection(&FStartLock);
    InitializeCriticalSection(&FIdleLock);
    FWakeEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    FEngineIdleEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    FSpecialNames = new TSpecialNames();
    FQueue = new TRequestQueue();
    FQueue->SetEnabled(false);
    FActor = new TAssistantActor();
    FActor->FOnLoaded = [this](vcl::TObject* Sender) { ActorLoaded(Sender); };
    FActor->FOnUnloading = [this](vcl::TObject* Sender) { ActorUnloading(Sender); };
    FEngine = new TAssistantEngine(FActor);
    FEngine->OnPlayStart = [this](vcl::TObject* Sender) { EnginePlayStart(Sender); };
    FEngine->OnPlayStop = [this](vcl::TObject* Sender) { EnginePlayStop(Sender); };
    FEngine->Start();
    SetIdleLevel(33);
    Resume();
}

TAssistantDirector::~TAssistantDirector() {
    if (!Terminated()) Shutdown();
    TThread::WaitFor();
    delete FActor;
    delete FEngine;
    delete FQueue;
    delete FSpecialNames;
    CloseHandle(FWakeEvent);
    CloseHandle(FEngineIdleEvent);
    DeleteCriticalSection(&FStartLock);
    DeleteCriticalSection(&FIdleLock);
}

void TAssistantDirector::Shutdown() {
    {
        // Never released; a start under way ends before the engine goes.
        TCriticalSectionGuard Guard(&FStartLock);
        Hold();
    }
    FEngine->Shutdown();
    FEngine->TThread::WaitFor();
    Terminate();
    SetEvent(FEngineIdleEvent);
    SetActive(false);
    // Deactivation clears the queue's event again; the director may still be
    // waiting on it with no time-out, so it is woken once more.
    FQueue->SetEnabled(true);
    FQueue->SetEnabled(false);
    SetEvent(FWakeEvent);
}

void TAssistantDirector::SetActive(bool Value) {
    if (Value == FActive) return;
    FActive = Value;
    if (FActor->IsEmpty()) return;
    if (Value) {
        Activate();
    } else {
        Deactivate();
    }
}

void TAssistantDirector::Activate() {
    SetIdleLevel(33);
    FEngine->Prepare();
    FQueue->SetEnabled(true);
    SetEvent(FWakeEvent);
}

void TAssistantDirector::Deactivate() {
    ResetEvent(FWakeEvent);
    {
        TCriticalSectionGuard Guard(&FStartLock);
        FQueue->SetEnabled(false);
        FQueue->Clear();
        FEngine->SetPlaying(false);
    }
    WaitForEngineIdle();
    FEngine->Reset();
    FCurrent = 0;
    FLast = 0;
    FIdleRequest = 0;
}

void TAssistantDirector::ActorLoaded(vcl::TObject*) {
    FSpecialNames->Resolve(FActor);
    if (FActive) Activate();
}

void TAssistantDirector::ActorUnloading(vcl::TObject*) {
    if (FActive) Deactivate();
}

Cardinal TAssistantDirector::Play(WORD Animation) { return FQueue->Add(Animation); }

Cardinal TAssistantDirector::PlayKind(BYTE Kind) { return Play(FActor->PickAnimation(Kind, 0)); }

void TAssistantDirector::Cancel(Cardinal RequestID) {
    THold Held(this);
    if (RequestID == 0) return;
    bool WasCurrent;
    {
        TCriticalSectionGuard Guard(&FStartLock);
        WasCurrent = RequestID == FCurrent;
        if (WasCurrent) FEngine->SetPlaying(false);
        else FQueue->Remove(RequestID);
    }
    if (!WasCurrent) return;
    WaitForEngineIdle();
    if (FQueue->Count() == 0) PlayKind(60);
}

void TAssistantDirector::StopAll(bool Forget) {
    THold Held(this);
    {
        TCriticalSectionGuard Guard(&FStartLock);
        FQueue->Clear();
        if (FCurrent == 0) return;
        FEngine->SetPlaying(false);
    }
    WaitForEngineIdle();
    if (Forget) {
        FLast = 0;
    } else {
        PlayKind(60);
    }
}

// The engine stops within a frame once asked; what follows the wait resets
// or replaces what it played, so a quit does not end this wait early.
void TAssistantDirector::WaitForEngineIdle() {
    while (WaitForSingleObject(FEngineIdleEvent, 0) == WAIT_TIMEOUT) {
        // Ending, the wait takes no messages and needs none: the engine
        // reaches windows without waiting for this thread.
        if (ProgramEnding()) WaitForSingleObject(FEngineIdleEvent, 10);
        else WaitWithMessages(FEngineIdleEvent);
    }
}

// The wait for the engine is taken in short slices: an animation that
// becomes current while the caller waits may loop endlessly, and the caller
// must then go on instead of waiting for an end that never comes.
bool TAssistantDirector::WaitFor(Cardinal RequestID) {
    bool Result = true;
    while (Result && IsRequestPending(RequestID)) {
        if (FCurrent != 0 && FEngine->HasEndlessLoop()) {
            Result = false;
        } else if (OnMainThread()) {
            MSG Msg{};
            if (ProgramEnding() || (PumpMessage(Msg) && Msg.message == WM_QUIT)) break;
        } else if (WaitForSingleObject(FEngineIdleEvent, 10) == WAIT_OBJECT_0) {
            // Still queued behind a held director: look again shortly.
            Sleep(1);
        }
    }
    return Result;
}

bool TAssistantDirector::IsRequestPending(Cardinal RequestID) {
    // The queue first: a request leaves it only after it became current.
    return RequestID != 0 && (FQueue->Contains(RequestID) || (RequestID == FCurrent && !IsSet(FEngineIdleEvent)));
}

bool TAssistantDirector::IsBusy() { return FCurrent != 0 || FQueue->Count() > 0; }

bool TAssistantDirector::IsIdleRequest(Cardinal RequestID) const {
    return RequestID != 0 && RequestID == FIdleRequest;
}

BYTE TAssistantDirector::DirectionKind(BYTE Kind, POINT Origin, POINT Target) {
    if (Kind > 3) return 0;
    const long Dx = std::labs(static_cast<long>(Origin.x) - Target.x);
    const long Dy = std::labs(static_cast<long>(Origin.y) - Target.y);
    int H = 0, V = 0;
    if (Dx > FActor->GetFrameWidth() / 2 || Kind == 3) H = Origin.x > Target.x ? 2 : 1;
    if (Dy > FActor->GetFrameHeight() / 2 || Kind == 3) V = Origin.y > Target.y ? 2 : 1;
    const BYTE K = DirectionKindTable[Kind][H][V];
    if (FActor->PickAnimation(K, 0) != 0) return K;
    if (Dx < Dy) {
        H = 0;
    } else {
        V = 0;
    }
    return DirectionKindTable[Kind][H][V];
}

BYTE TAssistantDirector::IdleLevel() const {
    TCriticalSectionGuard Guard(&FIdleLock);
    return FIdleLevel;
}

DWORD TAssistantDirector::IdleTime() const {
    TCriticalSectionGuard Guard(&FIdleLock);
    return FIdleTime;
}

void TAssistantDirector::SetIdleLevel(BYTE Level) {
    const BYTE Current = IdleLevel();
    const bool Change = Level != Current && Level >= 33 && Level <= 35;
    // Cancelling waits for the engine, which the director thread itself must
    // not do; nor is the idle lock held while it waits.
    if (Change && Current > 33 && Level < Current && FIdleRequest != 0 && GetCurrentThreadId() != ThreadID()) {
        Cancel(FIdleRequest);
    }
    TCriticalSectionGuard Guard(&FIdleLock);
    if (Change) {
        FIdleLevel = Level;
        NewIdleTime();
    }
    const unsigned B = (36u - FIdleLevel) * 5u;
    FIdleCountdown = static_cast<BYTE>(B + Random(B));
}

void TAssistantDirector::SetAutoIdle(bool Value) {
    if (Value == FAutoIdle) return;
    FAutoIdle = Value;
    THold Held(this);
    SetIdleLevel(33);
    NewIdleTime();
    if (FQueue->Enabled() && FQueue->Count() == 0) {
        // Wakes the director's wait, so that it starts one with the new idle time.
        FQueue->SetEnabled(false);
        Sleep(0);
        FQueue->SetEnabled(true);
    }
}

void TAssistantDirector::NewIdleTime() {
    TCriticalSectionGuard Guard(&FIdleLock);
    if (!FAutoIdle) {
        FIdleTime = INFINITE;
        return;
    }
    // With the bounds the wrong way round the shorter one holds.
    const WORD Min = MinIdleTime, Max = MaxIdleTime;
    FIdleTime = Max > Min ? Min + Random(Max - Min + 1u) : Min;
}

// ---- director thread ------------------------------------------------------------------

void TAssistantDirector::Execute() {
    while (!Terminated()) {
        WaitForSingleObject(FWakeEvent, INFINITE);
        if (!FActive) continue;
        const bool Got = FQueue->WaitFor(IdleTime());
        if (!FQueue->Enabled() || FHoldCount != 0) {
            // Held with requests queued: try again shortly, without sleeping on anything.
            if (Got) Sleep(1);
            continue;
        }
        if (Got) {
            if (IsIdleRequest(FCurrent)) FEngine->SetPlaying(false);
            WaitForSingleObject(FEngineIdleEvent, INFINITE);
            {
                TCriticalSectionGuard Guard(&FStartLock);
                if (FQueue->Enabled() && FHoldCount == 0) ProcessNext();
            }
            if (FCurrent == 0 || !IsIdleRequest(FCurrent)) WaitForSingleObject(FEngineIdleEvent, INFINITE);
        } else if (IsSet(FEngineIdleEvent)) {
            IdleTimeout();
        }
    }
}

void TAssistantDirector::ProcessNext() {
    ResetEvent(FEngineIdleEvent);
    bool Started = false;
    if (FLast != 0) Started = StartLeave() || StartSpecialReturn();
    if (!Started) Started = StartNextRequest();
    if (!Started) SetEvent(FEngineIdleEvent);
}

// An animation whose resource is missing or damaged is dropped like one
// that does not exist, so that the queue goes on.
bool TAssistantDirector::LoadSafely(WORD Index) {
    try {
        return FEngine->LoadAnimation(Index);
    } catch (const std::exception&) {
        return false;
    }
}

bool TAssistantDirector::StartLeave() {
    bool Leaving = false;
    try {
        Leaving = FEngine->LeaveAnimation();
    } catch (const std::exception&) {
        Leaving = false;
    }
    if (!Leaving) return false;
    FEngine->SetPlaying(true);
    return true;
}

bool TAssistantDirector::StartSpecialReturn() {
    const int G = FSpecialNames->ReturnIndexOf(LOWORD(FLast));
    if (G < 0) return false;
    if (!FSpecialNames->NotContinuation(G, LOWORD(FQueue->Peek()))) return false;
    if (!LoadSafely(FSpecialNames->GetAnimation(G))) return false;
    FEngine->SetPlaying(true);
    return true;
}

bool TAssistantDirector::StartNextRequest() {
    // The head becomes current before it leaves the queue, so that a waiter
    // always finds it in one place or the other.
    const Cardinal Head = FQueue->Peek();
    FCurrent = Head;
    const Cardinal Popped = FQueue->Pop();
    if (Popped != Head) FCurrent = Popped;
    if (Popped == 0) return false;
    if (!LoadSafely(LOWORD(Popped))) {
        FCurrent = 0;
        return false;
    }
    if (!IsIdleRequest(Popped)) SetIdleLevel(33);
    FEngine->SetPlaying(true);
    return true;
}

void TAssistantDirector::IdleTimeout() {
    {
        // One step with a reset of the main thread before or after it, never
        // in between: a countdown taken down from before a reset would undo it.
        TCriticalSectionGuard Guard(&FIdleLock);
        FIdleCountdown = static_cast<BYTE>(FIdleCountdown - 1);
        if (FIdleCountdown == 0 && FIdleLevel < 35) {
            SetIdleLevel(static_cast<BYTE>(FIdleLevel + 1));
        } else {
            NewIdleTime();
        }
    }
    bool Handled = false;
    if (OnIdle) {
        const BYTE Saved = IdleLevel();
        OnIdle(this, Saved - 32, Handled);
        // Whatever the handler did to the level is put back.
        TCriticalSectionGuard Guard(&FIdleLock);
        FIdleLevel = Saved;
    }
    if (Handled) {
        FIdleRequest = FQueue->Peek();
    } else {
        FIdleRequest = FQueue->Add(FActor->PickAnimation(IdleLevel(), 0));
    }
}

void TAssistantDirector::EnginePlayStart(vcl::TObject*) {
    const Cardinal Current = FCurrent;
    if (Current != 0 && !IsIdleRequest(Current) && OnPlayStart) OnPlayStart(this, Current);
}

void TAssistantDirector::EnginePlayStop(vcl::TObject*) {
    const Cardinal R = FCurrent;
    FLast = R;
    FCurrent = 0;
    try {
        if (IsIdleRequest(R)) {
            FIdleRequest = 0;
        } else if (R != 0 && OnPlayStop) {
            OnPlayStop(this, R);
        }
    } catch (...) {
        SetEvent(FEngineIdleEvent);
        throw;
    }
    SetEvent(FEngineIdleEvent);
}
