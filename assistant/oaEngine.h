// TAssistantEngine: the thread that plays one animation of the actor at a
// time, frame by frame, into an 8-bit frame bitmap and a frame region.
#pragma once

#include "oaActor.h"
#include "oaBitmap.h"
#include "oaLZRWKH.h"
#include "oaTypes.h"
#include "vcl/Thread.h"
#include "win32/Windows.h"

#include <atomic>
#include <vector>

// The frame shown last: 8 bits per pixel, rows padded to 4 bytes, with a
// copy of the actor's palette. The engine thread writes it and the stage
// paints it, each under the bitmap's own lock (the canvas lock of the class
// library's bitmap).
class TFrameBitmap {
public:
    TFrameBitmap();
    ~TFrameBitmap();
    TFrameBitmap(const TFrameBitmap&) = delete;
    TFrameBitmap& operator=(const TFrameBitmap&) = delete;

    void Lock() { EnterCriticalSection(&FLock); }
    void Unlock() { LeaveCriticalSection(&FLock); }

    // Callers hold the lock for all of these.
    void SetSize(int Width, int Height, const PALETTEENTRY* Palette);
    void Release();
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Stride() const { return FStride; }
    BYTE* ScanLine(int Y) { return FPixels.data() + static_cast<size_t>(Y) * FStride; }
    const BYTE* ScanLine(int Y) const { return FPixels.data() + static_cast<size_t>(Y) * FStride; }
    const PALETTEENTRY* Palette() const { return FPalette; }

private:
    CRITICAL_SECTION FLock;
    int FWidth = 0;
    int FHeight = 0;
    int FStride = 0;
    std::vector<BYTE> FPixels;
    PALETTEENTRY FPalette[256] = {};
};

// A branch taken at the end of a frame with Percent chance, to frame Target.
struct TFrameBranch {
    BYTE Percent;
    BYTE Target;
};

// Where a frame goes when the animation is left (Flag 0: to the next frame).
struct TFrameExit {
    BYTE Flag;
    BYTE Target;
};

// Byte layout of a decompressed animation: the frame count, then one table
// per frame field (all sounds, all durations, all branch sets, all exits),
// then the strip of frames side by side, one byte per pixel.
namespace AnimationLayout {
inline constexpr size_t FrameCountSize = 4;  // a 32-bit count, 1 to MaxFrames
inline constexpr size_t MaxFrames = 256;
inline constexpr size_t BranchesPerFrame = 4;
inline constexpr size_t SoundSize = sizeof(WORD);  // a sound resource, 0 for none
inline constexpr size_t DurationSize = sizeof(BYTE);  // hundredths of a second at speed 100
inline constexpr size_t BranchSetSize = BranchesPerFrame * sizeof(TFrameBranch);
inline constexpr size_t ExitSize = sizeof(TFrameExit);
// The table bytes of one frame: 13.
inline constexpr size_t FrameRecordSize = SoundSize + DurationSize + BranchSetSize + ExitSize;
}  // namespace AnimationLayout
static_assert(AnimationLayout::FrameRecordSize == 13, "the tables hold 13 bytes per frame");

// Created suspended: its owner starts it (Start) once the object is whole,
// as the class library does after construction.
class TAssistantEngine : public vcl::TThread {
public:
    explicit TAssistantEngine(TAssistantActor* Actor);
    ~TAssistantEngine() override;

    void Prepare();
    void Reset();
    bool LoadAnimation(WORD Index);
    bool LeaveAnimation();
    bool HasEndlessLoop();
    bool HasExitBranches() const;
    bool GetPlaying() const;
    void SetPlaying(bool Value);
    void Shutdown();
    // Copies the frame shown last to DC at X, Y (the stage's WM_PAINT).
    void PaintFrame(HDC DC, int X, int Y);

    HRGN Region() const { return FRegion; }
    WORD Animation() const { return FAnimation; }
    // For the stage: the frame bitmap, used under its own lock.
    TFrameBitmap& Bitmap() { return FBitmap; }

    // Written by the component on the main thread, read by the engine
    // thread at each frame: single values, atomic is enough.
    std::atomic<WORD> Speed{100};
    std::atomic<bool> Mute{false};
    // Assigned before the first play (the director's two when it makes the
    // engine, OnFrame by the component); raised on the engine thread.
    TNotifyEvent OnPlayStart;
    TNotifyEvent OnPlayStop;
    TNotifyEvent OnFrame;

protected:
    void Execute() override;
    // The parse of the decompressed animation in FStream into the tables;
    // raises for data the tables cannot hold.
    void ReadAnimationData();
    void BuildFrameRegions();
    void DeleteRegions();
    void SetFrameSize(int Width, int Height, BYTE TransparentIndex);
    void ShowFrame();
    int NextFrame(int F, bool Leaving);
    // How long a frame of Duration stays at Speed, in milliseconds; INFINITE
    // at Speed 0.
    static DWORD FrameTime(BYTE Duration, WORD Speed);
    void ReadResource(WORD ResourceID);

    // The engine's state, for the engine thread and for tests that look inside.
    //
    // The loaded animation and the frame size: written only while the
    // engine is stopped, by the thread that loads (the director thread, or
    // the main thread in Prepare and Reset before the queue is enabled and
    // after the engine went idle), the loads and Reset under the actor's
    // lock. The engine thread reads them without a lock while it plays: the
    // go event that starts a play orders the writes before its reads, and a
    // loader waits for the end of the play (the director's engine-idle
    // event) before it writes again.
    const BYTE* FStrip = nullptr;
    int FStripStride = 0;
    int FBitmapStride = 0;
    // The stage reads it on its threads: under its own lock.
    TFrameBitmap FBitmap;
    // The region of the frame shown: written by the engine thread at each
    // frame and by a loader while the engine is stopped, read by the thread
    // that updates the stage's region (engine, main or mover): atomic. A
    // reader may find the region deleted by a load meanwhile: handles are
    // checked, the region update then fails, and the next frame sets it.
    std::atomic<HRGN> FRegion{nullptr};
    int FWidth = 0;
    int FHeight = 0;
    TLzrwOutput FStream;
    HRGN FRegions[AnimationLayout::MaxFrames] = {};
    BYTE FDurations[AnimationLayout::MaxFrames] = {};
    TFrameBranch FBranches[AnimationLayout::MaxFrames][AnimationLayout::BranchesPerFrame] = {};
    TFrameExit FExitBranches[AnimationLayout::MaxFrames] = {};
    WORD FSounds[AnimationLayout::MaxFrames] = {};
    WORD FAnimation = 0;
    BYTE FTransparentIndex = 0;
    bool FLeaving = false;
    // The play's position: the engine thread writes them while it plays, a
    // loader while it is stopped (ordered as the tables above).
    bool FEnded = false;
    BYTE FFrame = 0;
    // Written by a loader under the actor's lock, read by SetPlaying on any
    // thread under FLock: atomic.
    std::atomic<int> FFrameCount{0};
    // Playing is the stop event not set. Under FLock the two events change
    // as one pair: SetPlaying on any thread, the engine thread's own stop.
    HANDLE FGoEvent;
    HANDLE FStopEvent;
    TAssistantActor* FActor;
    CRITICAL_SECTION FLock;
};
