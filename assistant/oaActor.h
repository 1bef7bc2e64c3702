// TAssistantActor: opens an actor library, checks and exposes its record,
// counts the animations per kind and picks animations.
#pragma once

#include "oaTypes.h"
#include "vcl/SysUtils.h"
#include "win32/Windows.h"

#include <cstddef>
#include <string>

typedef uint8_t BYTE;
typedef uint16_t WORD;

// Byte layout of the actor record and of its animation records.
namespace ActorLayout {
inline constexpr size_t Version = 0;
inline constexpr size_t FrameWidth = 23;
inline constexpr size_t FrameHeight = 25;
inline constexpr size_t Palette = 27;
inline constexpr size_t PaletteSize = 1028;
// Inside the palette, a LOGPALETTE: version, entry count, then 256 entries.
inline constexpr size_t PaletteEntryCount = 2;
inline constexpr size_t PaletteEntries = 4;
inline constexpr size_t TransparentIndex = 1055;
inline constexpr size_t AnimationCount = 1056;
inline constexpr size_t Animations = 1058;
inline constexpr size_t AnimationSize = 66;  // animation i (from 1) at Animations + (i - 1) x AnimationSize
// An animation's name: a length byte and up to this many characters.
inline constexpr BYTE MaxNameLength = 50;
inline constexpr WORD ValidVersion = 200;
// Frames beyond this size in either direction are refused: no screen shows
// them, and the engine's frame bitmap must stay allocatable.
inline constexpr WORD MaxFrameSide = 4096;
}  // namespace ActorLayout
static_assert(ActorLayout::PaletteSize == ActorLayout::PaletteEntries + 256 * sizeof(PALETTEENTRY));

struct TActorInfo;  // the record inside the library's memory

#pragma pack(push, 1)
struct TActorAnimation {
    BYTE Name[51];
    WORD ResourceID;
    BYTE Kinds[10];
    BYTE ReturnKind;
    WORD ReturnAnimation;
};
#pragma pack(pop)
static_assert(sizeof(TActorAnimation) == ActorLayout::AnimationSize, "an animation record is 66 bytes");
static_assert(sizeof(TActorAnimation::Name) == 1 + ActorLayout::MaxNameLength);

class EActorError : public vcl::Exception {
public:
    using vcl::Exception::Exception;
};

void RaiseActorError(const std::string& FileName, const std::string& Reason);
HPALETTE CreateActorPalette(const BYTE* Palette);

// True when Size bytes at Record hold a record the engine can use: version
// 200, at least one animation, every animation record present, a palette of
// at most 256 entries, a frame size from 1 to 4096, names within their field.
bool CheckActorInfo(const BYTE* Record, size_t Size);
// Does kind Kind (0 to 79) stand in the animation's set?
bool AnimationHasKind(const TActorAnimation* Animation, unsigned Kind);
std::string AnimationName(const TActorAnimation* Animation);

class TAssistantActor : public vcl::TObject {
public:
    TAssistantActor();
    ~TAssistantActor() override;

    void Open();
    void Close();
    bool IsEmpty() const { return FModule == nullptr; }
    WORD GetAnimationCount() const;
    WORD GetFrameWidth() const;
    WORD GetFrameHeight() const;
    BYTE GetTransparentIndex() const;
    const TActorAnimation* GetAnimation(WORD Index) const;
    // The record's 1028 palette bytes; nil when there is no record.
    const BYTE* GetPaletteData() const;
    WORD PickAnimation(BYTE Kind, WORD N) const;
    WORD IndexOfAnimation(const std::string& Name) const;
    void Lock();
    void Unlock();

    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value);
    HPALETTE Palette() const { return FPalette; }
    HMODULE Module() const { return FModule; }

    TNotifyEvent FOnLoaded;
    TNotifyEvent FOnUnloading;

private:
    bool ReadActorInfo();
    WORD ReadWordAt(size_t Offset) const;

    // The library and its record. The main thread opens and closes them
    // (Open, Close) under FLock; the other threads read them only under
    // FLock: the getters and picks take it themselves; GetAnimation and
    // GetPaletteData point into the library, so a caller on another thread
    // holds Lock for as long as it uses what they return (the engine's loads).
    HMODULE FModule = nullptr;
    HPALETTE FPalette = nullptr;
    std::string FFileName;
    const BYTE* FInfo = nullptr;
    mutable CRITICAL_SECTION FLock;
    WORD FKindCounts[78] = {};
};
