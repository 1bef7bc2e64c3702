// TThread: a thread object whose body is the virtual Execute. Created running
// or suspended; the destructor ends and waits for a thread that still runs,
// so a derived class must stop its own work before its members go away.
#pragma once

#include "vcl/Object.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace vcl {

// The program's main thread: the one that runs the message loop (the window
// layer's GUI thread); 0 until that thread has begun.
uint32_t MainThreadID();

class TThread : public TObject {
public:
    explicit TThread(bool CreateSuspended);
    ~TThread() override;

    // Starts a thread created suspended; once only.
    void Resume();
    void Start() { Resume(); }
    void Terminate() { FTerminated = true; }
    // Waits until Execute has returned; returns at once for a thread that never started.
    uint32_t WaitFor();

    bool Terminated() const { return FTerminated; }
    bool Suspended() const { return !FStarted; }
    bool Finished() const { return FFinished; }
    uint32_t ThreadID() const { return FThreadID; }
    bool FreeOnTerminate = false;

protected:
    virtual void Execute() = 0;

private:
    void Run();

    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FFinished{false};
    std::atomic<uint32_t> FThreadID{0};
};

}  // namespace vcl
