// The remote control as the tutor panel shows it: the 53 key positions of
// the picture with their codes, applications and rectangles, the key names
// and texts of the current application (read from a text file per
// application), the tutorial page of each key, the current application and
// the help-mode flag. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class TAppKind : uint8_t { akNone, akTessivar, akOstavio, akCardulo, akMelbrin };
inline constexpr TAppKind akNone = TAppKind::akNone;
inline constexpr TAppKind akTessivar = TAppKind::akTessivar;
inline constexpr TAppKind akOstavio = TAppKind::akOstavio;
inline constexpr TAppKind akCardulo = TAppKind::akCardulo;
inline constexpr TAppKind akMelbrin = TAppKind::akMelbrin;

// A set of kinds in one byte, bit n for kind n.
struct TAppKinds {
    uint8_t Bits = 0;
    bool Contains(TAppKind Kind) const { return (Bits >> static_cast<unsigned>(Kind)) & 1u; }
};

struct TKeyRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TRemoteKeyInfo {
    bool Disabled = true;
    int32_t KeyCode = 0;
    int32_t Number = 0;
    TKeyRect KeyRect;
    bool Shown = false;
    TAppKinds Apps;
    std::string KeyName;
    std::string KeyText;
    std::string TutorialPage;
};

inline constexpr int MaxRemoteKey = 53;

// Indexed 1..53; entry 0 is never used (position 0 means no key).
extern TRemoteKeyInfo RemoteKeys[MaxRemoteKey + 1];
extern const int32_t RemoteKeyCodes[MaxRemoteKey + 1];
extern TAppKind CurrentApp;
extern bool HelpMode;

// The program's directory with a trailing delimiter: the folder of the
// running executable.
std::string ProgramDirectory();
// Tests run the panel against a folder of their own (with the delimiter).
void SetProgramDirectory(const std::string& Dir);

void InitRemoteKeys();
int FindRemoteKey(int32_t Code);
int NextRemoteKey(TAppKind Kind, int From);
TAppKind IntToAppKind(int32_t Value);
// Missing file: nothing changes. A file that exists but cannot be read, or
// is no plain file (a folder, a pipe, a device), or is too large (see
// ApplyKeyTexts), throws and changes nothing. Reading stops where the text
// stops counting.
void LoadKeyTexts(TAppKind Kind);
void GetTutorialPath(TAppKind Kind, int Index, std::string& Path);
bool SoundCardPresent();

// The key-text file's rules on its bytes, for LoadKeyTexts and its tests:
// lines end at CR LF, CR or LF (a break at the very end starts no line), a
// NUL byte ends the text; each line is split at its first "#". Lines after
// the 53rd have no position and are ignored, and the name and the text of a
// line each keep their first 4096 bytes. When those 53 lines are not valid
// UTF-8 they are read as Windows-1252. A text whose 53 lines have not ended
// within 64 MB is too large: false, and nothing changes.
bool ApplyKeyTexts(std::string_view Bytes);
