// The director: a thread that plays queued requests one after the other,
// leaves each animation gracefully and plays idle animations meanwhile;
// with its request queue, the special animation names and the waits that
// keep the main thread's messages going.
#pragma once

#include "oaActor.h"
#include "oaEngine.h"
#include "oaTypes.h"
#include "vcl/Lists.h"
#include "vcl/Thread.h"
#include "win32/Windows.h"

#include <atomic>

// Whether the caller is the program's main thread, the one that runs the
// message loop.
bool OnMainThread();

bool PumpMessage(MSG& Msg);
void WaitWithMessages(HANDLE Handle);
bool ProcessPendingMessages();

class TRequestQueue : public vcl::TList {
public:
    TRequestQueue();
    ~TRequestQueue() override;

    Cardinal Add(WORD Animation);
    Cardinal Pop();
    Cardinal Peek();
    Cardinal Item(int Index);
    void Remove(Cardinal RequestID);
    bool Contains(Cardinal RequestID);
    bool WaitFor(DWORD Timeout);
    void Clear() override;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // Read without the lock, as the director does.
    int Count() const { return FCount; }

private:
    std::atomic<bool> FEnabled{true};
    WORD FSequence = 0;
    HANDLE FHasRequestsEvent;
    CRITICAL_SECTION FLock;
    std::atomic<int> FCount{0};
};

class TSpecialNames : public vcl::TStringList {
public:
    TSpecialNames();
    void Resolve(TAssistantActor* Actor);
    WORD GetAnimation(int Index) const;
    int ReturnIndexOf(WORD Animation) const;
    bool NotContinuation(int Index, WORD Animation) const;

private:
    int IndexOfAnimationNumber(WORD Animation) const;
};

class TAssistantDirector : public vcl::TThread {
public:
    TAssistantDirector();
    ~TAssistantDirector() override;

    void Shutdown();
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    Cardinal Play(WORD Animation);
    Cardinal PlayKind(BYTE Kind);
    void Cancel(Cardinal RequestID);
    void StopAll(bool Forget);
    bool WaitFor(Cardinal RequestID);
    bool IsRequestPending(Cardinal RequestID);
    bool IsBusy();
    void Hold() { ++FHoldCount; }
    void Release() { --FHoldCount; }
    BYTE DirectionKind(BYTE Kind, POINT Origin, POINT Target);
    BYTE IdleLevel() const;
    void SetIdleLevel(BYTE Level);
    bool AutoIdle() const { return FAutoIdle; }
    void SetAutoIdle(bool Value);
    void NewIdleTime();

    TAssistantActor* Actor() const { return FActor; }
    TAssistantEngine* Engine() const { return FEngine; }

    // Written by the component on the main thread, read by the director
    // thread when it draws an idle time: single values, atomic is enough.
    std::atomic<WORD> MinIdleTime{1000};
    std::atomic<WORD> MaxIdleTime{8000};
    // Assigned by the component before the director is activated; the
    // engine thread raises the first two, the director thread OnIdle.
    TPlayEvent OnPlayStart;
    TPlayEvent OnPlayStop;
    TIdleEvent OnIdle;

protected:
    void Execute() override;

private:
    void Activate();
    void Deactivate();
    void WaitForEngineIdle();
    void ActorLoaded(vcl::TObject* Sender);
    void ActorUnloading(vcl::TObject* Sender);
    void ProcessNext();
    bool StartLeave();
    bool StartSpecialReturn();
    bool StartNextRequest();
    bool LoadSafely(WORD Index);
    void IdleTimeout();
    void EnginePlayStart(vcl::TObject* Sender);
    void EnginePlayStop(vcl::TObject* Sender);
    bool IsIdleRequest(Cardinal RequestID) const;
    DWORD IdleTime() const;

    // Shared by the main thread (and a mover thread), the director thread
    // and the engine thread. FEngineIdleEvent (set: the engine is stopped and
    // the director has taken note of the end of its play) is the handshake
    // that orders most of them: what is written while it is set, by whoever
    // starts the next play, is seen by the engine thread, and what the engine
    // thread wrote before it set it is seen by the next starter.

    // Resolved by the main thread when a library is loaded, while the queue
    // is disabled; the director reads it only after it sees the queue enabled.
    TSpecialNames* FSpecialNames;
    // Any thread; the queue has its own lock.
    TRequestQueue* FQueue;
    // The request playing: set by the director thread when it starts one
    // (under FStartLock, the engine idle), cleared by the engine thread at the
    // end of the play and by the main thread in Deactivate (the engine idle,
    // the queue disabled); any thread reads it. Atomic: never two writers at
    // once, but readers on every thread.
    std::atomic<Cardinal> FCurrent{0};
    // The request played last: written by the engine thread at the end of a
    // play and by the main thread in Deactivate and StopAll (the director
    // held); read by the director thread when it starts the next one.
    std::atomic<Cardinal> FLast{0};
    // The idle tick's request: written by the director thread at a tick (the
    // engine idle), by the engine thread at the end of that request's play,
    // by the main thread in Deactivate; read by all three.
    std::atomic<Cardinal> FIdleRequest{0};
    HANDLE FWakeEvent;
    HANDLE FEngineIdleEvent;
    // Held by the director while it decides on and starts the next
    // animation, and by a caller while it stops the engine: a stop then
    // comes either before the director's look at the queue and the hold
    // (which it sees) or after the start (which it stops), never between.
    CRITICAL_SECTION FStartLock;
    // Hold and Release on any thread; the director starts nothing while it
    // is not 0 (checked under FStartLock).
    std::atomic<int> FHoldCount{0};
    TAssistantActor* FActor;
    TAssistantEngine* FEngine;
    // Written by the main thread, read by the director thread: single values.
    std::atomic<bool> FActive{false};
    std::atomic<bool> FAutoIdle{true};
    // The idle state, under FIdleLock: the main thread resets it
    // (SetIdleLevel, NewIdleTime) while the director thread steps it at
    // each tick; each change reads and writes several of them. Held only for
    // the change itself: never while cancelling, waiting or raising OnIdle.
    mutable CRITICAL_SECTION FIdleLock;
    DWORD FIdleTime = INFINITE;
    BYTE FIdleCountdown = 0;
    BYTE FIdleLevel = 0;
};
