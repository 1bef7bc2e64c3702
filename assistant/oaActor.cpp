#include "oaActor.h"

#include "win32/module.h"
#include "vcl/SysUtils.h"

#include <cctype>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace {

WORD WordAt(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }


typedef const void* (*TGetActorInfo)();

// A fault of the library's code (a bad read, a trap, a division by zero) is
// caught on the thread that called it: the handlers jump back to that
// thread's jump buffer. One call at a time installs them, on a stack of their
// own (a runaway recursion leaves none), and puts the previous ones back.
constexpr int FaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr size_t FaultStackSize = 64 * 1024;
thread_local sigjmp_buf* tFaultJump = nullptr;
struct sigaction PreviousActions[std::size(FaultSignals)];

void OnFault(int Signal) {
    if (sigjmp_buf* Jump = tFaultJump) siglongjmp(*Jump, Signal);
    // Another thread's fault is not ours to catch: the previous handler
    // takes it when the faulting instruction runs again.
    for (size_t i = 0; i < std::size(FaultSignals); ++i) {
        if (FaultSignals[i] == Signal) sigaction(Signal, &PreviousActions[i], nullptr);
    }
}

class TFaultHandlers {
public:
    TFaultHandlers() : FStack(new char[FaultStackSize]) {
        stack_t Stack{};
        Stack.ss_sp = FStack.get();
        Stack.ss_size = FaultStackSize;
        sigaltstack(&Stack, &FPreviousStack);
        struct sigaction Action {};
        Action.sa_handler = OnFault;
        Action.sa_flags = SA_ONSTACK;
        sigemptyset(&Action.sa_mask);
        for (size_t i = 0; i < std::size(FaultSignals); ++i) sigaction(FaultSignals[i], &Action, &PreviousActions[i]);
    }
    ~TFaultHandlers() {
        for (size_t i = 0; i < std::size(FaultSignals); ++i) sigaction(FaultSignals[i], &PreviousActions[i], nullptr);
        sigaltstack(&FPreviousStack, nullptr);
    }
    TFaultHandlers(const TFaultHandlers&) = delete;
    TFaultHandlers& operator=(const TFaultHandlers&) = delete;

private:
    std::unique_ptr<char[]> FStack;
    stack_t FPreviousStack{};
};

std::mutex& FaultHandlersLock() {
    static std::mutex Lock;
    return Lock;
}

// Calls GetActorInfo; false when it faulted, with the library refused.
bool CallGetActorInfo(TGetActorInfo GetActorInfo, const void** Record) {
    std::lock_guard<std::mutex> Guard(FaultHandlersLock());
    TFaultHandlers Handlers;
    sigjmp_buf Jump;
    if (sigsetjmp(Jump, 1) != 0) {  // the mask is restored with the jump
        tFaultJump = nullptr;
        return false;
    }
    tFaultJump = &Jump;
    try {
        *Record = GetActorInfo();
    } catch (...) {
        tFaultJump = nullptr;
        return false;
    }
    tFaultJump = nullptr;
    return true;
}

}  // namespace

void RaiseActorError(const std::string& FileName, const std::string& Reason) {
    throw EActorError(FileName + "\r\n" + Reason);
}

HPALETTE CreateActorPalette(const BYTE* Palette) {
    // A copy of its own: the palette must not point into the library.
    std::vector<BYTE> Copy(Palette, Palette + ActorLayout::PaletteSize);
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(Copy.data()));
}

bool CheckActorInfo(const BYTE* Record, size_t Size) {
    using namespace ActorLayout;
    if (Record == nullptr || Size < Animations) return false;
    const WORD Count = WordAt(Record + AnimationCount);
    if (WordAt(Record + Version) != ValidVersion || Count == 0) return false;
    if (Size < Animations + size_t(Count) * AnimationSize) return false;
    const WORD Width = WordAt(Record + FrameWidth), Height = WordAt(Record + FrameHeight);
    if (Width == 0 || Height == 0 || Width > MaxFrameSide || Height > MaxFrameSide) return false;
    const WORD Entries = WordAt(Record + Palette + PaletteEntryCount);
    if (Entries == 0 || Entries > 256) return false;
    for (WORD i = 0; i < Count; ++i) {
        if (Record[Animations + size_t(i) * AnimationSize] > MaxNameLength) return false;
    }
    return true;
}

bool AnimationHasKind(const TActorAnimation* Animation, unsigned Kind) {
    return Kind < 80 && (Animation->Kinds[Kind / 8] & (1u << (Kind % 8))) != 0;
}

std::string AnimationName(const TActorAnimation* Animation) {
    return std::string(reinterpret_cast<const char*>(Animation->Name + 1), Animation->Name[0]);
}

TAssistantActor::TAssistantActor() { InitializeCriticalSection(&FLock); }

TAssistantActor::~TAssistantActor() {
    Close();
    DeleteCriticalSection(&FLock);
}

void TAssistantActor::SetFileName(const std::string& Value) {
    if (vcl::SameText(Value, FFileName)) return;
    if (!FFileName.empty()) Close();
    FFileName = Value;
    if (Value.empty()) return;
    try {
        Open();
    } catch (...) {
        FFileName.clear();
        throw;
    }
}

void TAssistantActor::Open() {
    if (FModule != nullptr) return;
    if (!vcl::FileExists(FFileName)) RaiseActorError(FFileName, "File not found");
    // The library's own code runs on loading, in GetActorInfo and on
    // unloading; a damaged library could fault or hang there, so it is tried
    // in a process of its own before it is loaded here.
    const bool Tried = pellumo::win32::LibraryLoadsApart(FFileName.c_str(), "GetActorInfo");
    Lock();
    FModule = Tried ? LoadLibraryA(FFileName.c_str()) : nullptr;
    if (FModule != nullptr && !ReadActorInfo()) {
        FreeLibrary(FModule);
        FModule = nullptr;
    }
    Unlock();
    if (FModule == nullptr) {
        FInfo = nullptr;
        RaiseActorError(FFileName, "File is not a valid actor library");
    }
    if (FOnLoaded) FOnLoaded(this);
}

bool TAssistantActor::ReadActorInfo() {
    if (FModule == nullptr) return false;
    auto GetActorInfo = reinterpret_cast<TGetActorInfo>(GetProcAddress(FModule, "GetActorInfo"));
    if (GetActorInfo == nullptr) return false;
    const void* Record = nullptr;
    if (!CallGetActorInfo(GetActorInfo, &Record)) return false;
    // The record must lie wholly inside the library, as long as its
    // animation count says.
    const BYTE* Bytes = static_cast<const BYTE*>(Record);
    if (!CheckActorInfo(Bytes, pellumo::win32::ModuleBytesAt(FModule, Bytes))) return false;
    FInfo = Bytes;
    std::memset(FKindCounts, 0, sizeof(FKindCounts));
    for (WORD i = 1; i <= GetAnimationCount(); ++i) {
        for (unsigned k = 0; k <= 77; ++k) {
            if (AnimationHasKind(GetAnimation(i), k)) ++FKindCounts[k];
        }
    }
    FPalette = CreateActorPalette(FInfo + ActorLayout::Palette);
    return true;
}

void TAssistantActor::Close() {
    if (FModule == nullptr) return;
    if (FOnUnloading) FOnUnloading(this);
    Lock();
    if (FPalette != nullptr) {
        DeleteObject(FPalette);
        FPalette = nullptr;
    }
    FInfo = nullptr;
    FreeLibrary(FModule);
    FModule = nullptr;
    Unlock();
}

WORD TAssistantActor::ReadWordAt(size_t Offset) const {
    TCriticalSectionGuard Guard(&FLock);
    return FInfo ? WordAt(FInfo + Offset) : 0;
}

WORD TAssistantActor::GetAnimationCount() const { return ReadWordAt(ActorLayout::AnimationCount); }
WORD TAssistantActor::GetFrameWidth() const { return ReadWordAt(ActorLayout::FrameWidth); }
WORD TAssistantActor::GetFrameHeight() const { return ReadWordAt(ActorLayout::FrameHeight); }
BYTE TAssistantActor::GetTransparentIndex() const {
    TCriticalSectionGuard Guard(&FLock);
    return FInfo ? FInfo[ActorLayout::TransparentIndex] : 0;
}
const BYTE* TAssistantActor::GetPaletteData() const { return FInfo ? FInfo + ActorLayout::Palette : nullptr; }

const TActorAnimation* TAssistantActor::GetAnimation(WORD Index) const {
    if (FInfo == nullptr || Index == 0 || Index > GetAnimationCount()) return nullptr;
    using namespace ActorLayout;
    return reinterpret_cast<const TActorAnimation*>(FInfo + Animations + AnimationSize * (size_t(Index) - 1));
}

WORD TAssistantActor::PickAnimation(BYTE Kind, WORD N) const {
    // The director picks idle animations on its own thread, and a mover
    // thread picks its move's: the library stays open for the whole pick.
    TCriticalSectionGuard Guard(&FLock);
    if (FInfo == nullptr || Kind == 0 || Kind > 77 || FKindCounts[Kind] == 0) return 0;
    const WORD C = FKindCounts[Kind];
    if (N == 0) {
        N = static_cast<WORD>(1 + Random(C));
    } else if (N > C) {
        N = N % C;
    }
    WORD Seen = 0;
    for (WORD i = 1; i <= GetAnimationCount(); ++i) {
        if (!AnimationHasKind(GetAnimation(i), Kind)) continue;
        ++Seen;
        if (Seen >= N) return i;  // N = 0 (a multiple of C) takes the first match
    }
    return 0;
}

WORD TAssistantActor::IndexOfAnimation(const std::string& Name) const {
    TCriticalSectionGuard Guard(&FLock);
    if (FInfo == nullptr || Name.empty()) return 0;
    for (WORD i = GetAnimationCount(); i >= 1; --i) {
        if (vcl::SameText(AnimationName(GetAnimation(i)), Name)) return i;
    }
    return 0;
}

void TAssistantActor::Lock() { EnterCriticalSection(&FLock); }
void TAssistantActor::Unlock() { LeaveCriticalSection(&FLock); }
