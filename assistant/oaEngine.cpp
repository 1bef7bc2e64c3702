/*
 * Loads, plays and paints one animation of the actor at a time. LoadAnimation finds the
 * animation's resource, decompresses it into FStream, copies the per-frame tables out of it and
 * builds one GDI region per frame from its non-transparent pixels. Execute waits on the go event,
 * shows a frame, waits out its duration on the stop event and picks the next frame by random
 * branches or, while leaving, by exit branches. It raises OnPlayStart at the first frame of a play
 * and OnPlayStop when the play stops. SetPlaying and the engine thread's own stop change the go
 * and stop events as one pair under FLock.
 */
#include "oaEngine.h"

#include "oaLZRWKH.h"

#include <cstring>

namespace {

// Frame sounds come from the actor's module, play without blocking the engine thread, never fall
// back to a default sound, and are skipped when the driver is still busy.
constexpr DWORD FrameSoundFlags = SND_RESOURCE | SND_ASYNC | SND_NODEFAULT | SND_NOWAIT;

// Holds the actor's lock for a scope, so a load that throws still releases it.
class TActorLock {
public:
    explicit TActorLock(TAssistantActor* Actor) : FActor(Actor) { FActor->Lock(); }
    ~TActorLock() { FActor->Unlock(); }

private:
    TAssistantActor* FActor;
};

[[noreturn]] void DamagedAnimation() { throw vcl::Exception("Animation data is damaged"); }

// The frame regions of one animation hold at most this many rectangles (16
// bytes each, 16 MiB in all): far more than any character's outline, far
// fewer than a checkerboard of large frames asks for. With the bound on the
// decoded data (LzrwMaxStreamSize, 64 MiB) an animation takes at most about
// 150 MiB while it loads (data, regions, and the rectangle buffer and its
// copies for one frame) and about 80 MiB once loaded.
constexpr size_t MaxRegionRectangles = size_t(1) << 20;

}  // namespace

// ---- frame bitmap -----------------------------------------------------------

TFrameBitmap::TFrameBitmap() { InitializeCriticalSection(&FLock); }
TFrameBitmap::~TFrameBitmap() { DeleteCriticalSection(&FLock); }

void TFrameBitmap::SetSize(int Width, int Height, const PALETTEENTRY* Palette) {
    FWidth = Width;
    FHeight = Height;
    // Rows are rounded up to a multiple of 4 bytes: a width of 37 gives a stride of 40.
    FStride = (Width + 3) / 4 * 4;
    FPixels.assign(static_cast<size_t>(FStride) * Height, 0);
    std::memcpy(FPalette, Palette, sizeof(FPalette));
}

void TFrameBitmap::Release() {
    FWidth = FHeight = FStride = 0;
    FPixels.clear();
    // clear alone keeps the capacity; shrink_to_fit asks for the memory back.
    FPixels.shrink_to_fit();
    std::memset(FPalette, 0, sizeof(FPalette));
}

// ---- engine -----------------------------------------------------------------

TAssistantEngine::TAssistantEngine(TAssistantActor* Actor) : vcl::TThread(true), FActor(Actor) {
    FGoEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The stop event starts set, so a new engine reports not playing until SetPlaying(true).
    FStopEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    InitializeCriticalSection(&FLock);
}

TAssistantEngine::~TAssistantEngine() {
    // The thread must be gone before the tables and events it uses.
    if (!Finished()) Shutdown();
    WaitFor();
    DeleteRegions();
    CloseHandle(FGoEvent);
    CloseHandle(FStopEvent);
    DeleteCriticalSection(&FLock);
}

void TAssistantEngine::Prepare() {
    FWidth = FActor->GetFrameWidth();
    FHeight = FActor->GetFrameHeight();
    const BYTE* Palette = FActor->GetPaletteData();
    PALETTEENTRY Entries[256] = {};
    // Without palette data every entry stays zero.
    if (Palette != nullptr) std::memcpy(Entries, Palette + ActorLayout::PaletteEntries, sizeof(Entries));
    FBitmap.Lock();
    FBitmap.SetSize(FWidth, FHeight, Entries);
    FBitmap.Unlock();
    FTransparentIndex = FActor->GetTransparentIndex();
    FBitmapStride = (FWidth + 3) / 4 * 4;
}

void TAssistantEngine::SetFrameSize(int Width, int Height, BYTE TransparentIndex) {
    FWidth = Width;
    FHeight = Height;
    FTransparentIndex = TransparentIndex;
    FBitmapStride = (FWidth + 3) / 4 * 4;
}

void TAssistantEngine::Reset() {
    SetPlaying(false);
    TActorLock Guard(FActor);
    DeleteRegions();
    std::memset(FDurations, 0, sizeof(FDurations));
    std::memset(FBranches, 0, sizeof(FBranches));
    std::memset(FExitBranches, 0, sizeof(FExitBranches));
    std::memset(FSounds, 0, sizeof(FSounds));
    FFrame = 0;
    FLeaving = false;
    FEnded = false;
    FRegion = nullptr;
    FBitmap.Lock();
    FBitmap.Release();
    FBitmap.Unlock();
    FAnimation = 0;
    // FStrip points into FStream, so both go together; with FAnimation 0 the next load reads the
    // resource again.
    FStream.clear();
    FStrip = nullptr;
}

void TAssistantEngine::DeleteRegions() {
    FRegion = nullptr;
    // Each handle is deleted and nulled; FFrameCount ends at 0, which makes SetPlaying refuse to
    // start until another load.
    while (FFrameCount > 0) {
        --FFrameCount;
        DeleteObject(FRegions[FFrameCount]);
        FRegions[FFrameCount] = nullptr;
    }
}

bool TAssistantEngine::LoadAnimation(WORD Index) {
    TActorLock Guard(FActor);
    // Indexes are 1-based: 0 and anything above the actor's animation count are refused before the
    // engine is touched.
    if (Index == 0 || Index > FActor->GetAnimationCount()) return false;
    SetPlaying(false);
    // Asking for the loaded index again keeps its tables and regions and only rewinds the play
    // below.
    if (Index != FAnimation) {
        FAnimation = Index;
        DeleteRegions();
        FStream.clear();  // keeps its allocation
        try {
            ReadResource(FActor->GetAnimation(Index)->ResourceID);
            ReadAnimationData();
            BuildFrameRegions();
        } catch (...) {
            // Nothing of the damaged animation stays, so that asking for it
            // again reads it again instead of starting an empty engine.
            DeleteRegions();
            FAnimation = 0;
            throw;
        }
    }
    FLeaving = false;
    FFrame = 0;
    return true;
}

void TAssistantEngine::ReadResource(WORD ResourceID) {
    HMODULE Module = FActor->Module();
    HRSRC Resource = FindResourceA(Module, MAKEINTRESOURCEA(ResourceID), RT_RCDATA);
    if (Resource == nullptr) throw vcl::Exception("Resource " + std::to_string(ResourceID) + " not found");
    const auto* Bytes = static_cast<const BYTE*>(LockResource(LoadResource(Module, Resource)));
    LzrwDecompressStream(Bytes, SizeofResource(Module, Resource), FStream);
}

void TAssistantEngine::ReadAnimationData() {
    using namespace AnimationLayout;
    const size_t Size = FStream.size();
    const BYTE* Data = FStream.data();
    if (Size < FrameCountSize) DamagedAnimation();
    int32_t N = 0;
    std::memcpy(&N, Data, FrameCountSize);
    // The count must fit the fixed tables of MaxFrames entries.
    if (N < 1 || N > static_cast<int32_t>(MaxFrames)) DamagedAnimation();
    const size_t Frames = static_cast<size_t>(N);
    const size_t StripSize = Frames * static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight);
    // Checked before any copy: 10 frames of 40 by 50 need 4 + 10 × 13 + 20000 = 20134 bytes.
    if (Size < FrameCountSize + FrameRecordSize * Frames + StripSize) DamagedAnimation();

    const BYTE* P = Data + FrameCountSize;
    // The tables are stored field by field for all frames, not frame by frame.
    std::memcpy(FSounds, P, SoundSize * Frames);
    P += SoundSize * Frames;
    std::memcpy(FDurations, P, DurationSize * Frames);
    P += DurationSize * Frames;
    std::memcpy(FBranches, P, BranchSetSize * Frames);
    P += BranchSetSize * Frames;
    std::memcpy(FExitBranches, P, ExitSize * Frames);
    P += ExitSize * Frames;
    // A branch that can be taken must stay inside the animation.
    for (size_t F = 0; F < Frames; ++F) {
        for (const TFrameBranch& B : FBranches[F]) {
            // A branch with Percent 0 is never taken, so its Target is not checked.
            if (B.Percent > 0 && B.Target >= Frames) DamagedAnimation();
        }
        if (FExitBranches[F].Flag != 0 && FExitBranches[F].Target >= Frames) DamagedAnimation();
    }
    FStrip = P;
    // A strip row holds that row of every frame side by side: pixel X, Y of frame F is at Y ×
    // FStripStride + F × FWidth + X.
    FStripStride = N * FWidth;
    FFrameCount = N;
}

void TAssistantEngine::BuildFrameRegions() {
    TRegionBuilder Builder;
    size_t Made = 0;
    for (int F = 0; F < FFrameCount; ++F) {
        for (int Y = 0; Y < FHeight; ++Y) {
            const BYTE* Row = FStrip + static_cast<size_t>(Y) * FStripStride + static_cast<size_t>(F) * FWidth;
            const BYTE T = FTransparentIndex;
            // A pixel belongs to the region when its index is not the transparent index.
            Builder.AddRow(Y, FWidth, [Row, T](int X) { return Row[X] != T; });
            // Checked after every row, counting earlier frames too, so one oversized frame stops
            // the load before its region is made.
            if (Made + Builder.Count() > MaxRegionRectangles) throw vcl::Exception("Animation data is too large");
        }
        Made += Builder.Count();
        FRegions[F] = Builder.Make(FWidth, FHeight);
    }
}

bool TAssistantEngine::HasEndlessLoop() {
    TActorLock Guard(FActor);
    for (int F = 0; F < FFrameCount; ++F) {
        for (const TFrameBranch& B : FBranches[F]) {
            // A branch taken with certainty to the same or an earlier frame means the play never
            // reaches its end by itself.
            if (B.Percent == 100 && B.Target <= F) return true;
        }
    }
    return false;
}

bool TAssistantEngine::HasExitBranches() const {
    for (int F = 0; F < FFrameCount; ++F) {
        if (FExitBranches[F].Flag != 0) return true;
    }
    return false;
}

// A zero timeout makes this a poll of the stop event.
bool TAssistantEngine::GetPlaying() const { return WaitForSingleObject(FStopEvent, 0) != WAIT_OBJECT_0; }

void TAssistantEngine::SetPlaying(bool Value) {
    EnterCriticalSection(&FLock);
    // With no animation loaded a play is never started.
    if (FFrameCount == 0) Value = false;
    if (Value != GetPlaying()) {
        if (Value) {
            // Stop is cleared before go is set, so the woken engine thread finds it clear and
            // waits out the frame.
            ResetEvent(FStopEvent);
            SetEvent(FGoEvent);
        } else {
            SetEvent(FStopEvent);
        }
    }
    LeaveCriticalSection(&FLock);
}

void TAssistantEngine::Shutdown() {
    Terminate();
    // Go is set after Terminate so that Execute leaves its wait and sees the request.
    SetPlaying(false);
    SetEvent(FGoEvent);
}

bool TAssistantEngine::LeaveAnimation() {
    TActorLock Guard(FActor);
    const TActorAnimation* A = FActor->GetAnimation(FAnimation);
    if (A == nullptr || FFrameCount == 0 || FLeaving) return false;
    // ReturnKind 2, or a play not yet ended, leaves through the exit branches when there are any;
    // NextFrame then follows them.
    if ((A->ReturnKind == 2 || !FEnded) && HasExitBranches()) {
        FLeaving = true;
        return true;
    }
    // ReturnKind 1 after the end loads ReturnAnimation instead, which also stops the engine.
    if (FEnded && A->ReturnKind == 1) return LoadAnimation(A->ReturnAnimation);
    return false;
}

void TAssistantEngine::Execute() {
    // Next below 0 marks the first frame of a play, so OnPlayStart is raised once per play.
    int Next = -1;
    while (!Terminated()) {
        WaitForSingleObject(FGoEvent, INFINITE);
        if (Terminated()) break;
        if (Next < 0) {
            FEnded = false;
            if (OnPlayStart) OnPlayStart(this);
        }
        // A frame of duration 0 is passed over without being shown.
        if (FDurations[FFrame] > 0) ShowFrame();
        const DWORD T = FrameTime(FDurations[FFrame], Speed);
        Next = NextFrame(FFrame, FLeaving);
        // The wait on the stop event is also the frame timer: a timeout goes on to the next frame,
        // while a stop from SetPlaying(false) or an end found by NextFrame ends the play.
        if (WaitForSingleObject(FStopEvent, T) == WAIT_TIMEOUT && !FEnded) {
            FFrame = static_cast<BYTE>(Next);
            continue;
        }
        EnterCriticalSection(&FLock);
        // Changed under FLock as SetPlaying does, so no SetPlaying call sees half of the pair.
        SetEvent(FStopEvent);
        ResetEvent(FGoEvent);
        LeaveCriticalSection(&FLock);
        if (FEnded) {
            FFrame = static_cast<BYTE>(NextFrame(FFrame, !FLeaving));
        } else {
            FFrame = static_cast<BYTE>(Next);
            // A stop from outside cuts off any frame sound still playing.
            PlaySoundA(nullptr, FActor->Module(), 0);
        }
        Next = -1;
        if (!Terminated() && OnPlayStop) OnPlayStop(this);
    }
}

DWORD TAssistantEngine::FrameTime(BYTE Duration, WORD Speed) {
    // Duration 25 gives 250 ms at speed 100 and 125 ms at speed 200.
    return Speed == 0 ? INFINITE : Duration * 1000u / Speed;
}

int TAssistantEngine::NextFrame(int F, bool Leaving) {
    const int N = FFrameCount;
    int R = F;
    if (Leaving) {
        if (F < N - 1) {
            R = FExitBranches[F].Flag != 0 ? FExitBranches[F].Target : F + 1;
        } else {
            FEnded = true;
        }
    } else {
        // Each branch is drawn against what remains: with branches of 30 and 50, the first is
        // taken when Random(100) < 30 and the second when Random(70) < 50, so each keeps its share
        // of the whole.
        BYTE Remaining = 100;
        bool Taken = false;
        for (const TFrameBranch& B : FBranches[F]) {
            const unsigned Draw = Random(Remaining);
            if (Draw < B.Percent) {
                R = B.Target;
                Taken = true;
                break;
            }
            Remaining = static_cast<BYTE>(Remaining - B.Percent);
        }
        if (!Taken) {
            if (F < N - 1) {
                R = F + 1;
            } else {
                FEnded = true;
            }
        }
    }
    // Landing on a last frame of duration 0 also ends the play, since that frame is never shown.
    if (FDurations[R] == 0 && R == N - 1) FEnded = true;
    return R;
}

void TAssistantEngine::ShowFrame() {
    FBitmap.Lock();
    if (FBitmap.Width() == FWidth && FBitmap.Height() == FHeight) {
        for (int Y = 0; Y < FHeight; ++Y) {
            std::memcpy(FBitmap.ScanLine(Y), FStrip + static_cast<size_t>(Y) * FStripStride + static_cast<size_t>(FFrame) * FWidth,
                        FWidth);
        }
    }
    FBitmap.Unlock();
    FRegion = FRegions[FFrame];
    if (OnFrame && GetPlaying()) OnFrame(this);
    if (!Mute && FSounds[FFrame] != 0 && GetPlaying()) {
        PlaySoundA(MAKEINTRESOURCEA(FSounds[FFrame]), FActor->Module(), FrameSoundFlags);
    }
}

void TAssistantEngine::PaintFrame(HDC DC, int X, int Y) {
    FBitmap.Lock();
    if (!FBitmap.Empty()) {
        // The 8-bit frame through its palette into a bitmap the DC can copy from.
        const int Width = FBitmap.Width(), Height = FBitmap.Height();
        std::vector<uint32_t> Pixels(static_cast<size_t>(Width) * Height);
        const PALETTEENTRY* Palette = FBitmap.Palette();
        for (int Row = 0; Row < Height; ++Row) {
            const BYTE* Line = FBitmap.ScanLine(Row);
            for (int Col = 0; Col < Width; ++Col) {
                const PALETTEENTRY& E = Palette[Line[Col]];
                // Each palette index becomes an opaque 32-bit pixel with red, green and blue from
                // its entry.
                Pixels[static_cast<size_t>(Row) * Width + Col] = 0xFF000000u | (E.peRed << 16) | (E.peGreen << 8) | E.peBlue;
            }
        }
        // The bitmap and memory DC are made for each paint and freed before the lock is released.
        HBITMAP Picture = CreateBitmap(Width, Height, 1, 32, Pixels.data());
        HDC Memory = CreateCompatibleDC(DC);
        HGDIOBJ Old = SelectObject(Memory, Picture);
        BitBlt(DC, X, Y, Width, Height, Memory, 0, 0, SRCCOPY);
        SelectObject(Memory, Old);
        DeleteDC(Memory);
        DeleteObject(Picture);
    }
    FBitmap.Unlock();
}
