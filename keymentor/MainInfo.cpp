#include "keymentor/MainInfo.h"

#include "amixer/MMSystem.h"
#include "keymentor/RemoteKeyTable.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win32/Windows.h"
#include "win32/textcodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TRemoteKeyInfo RemoteKeys[MaxRemoteKey + 1];
TAppKind CurrentApp = akTessivar;
bool HelpMode = false;

const int32_t RemoteKeyCodes[MaxRemoteKey + 1] = {
    0,  // no position 0
    18, 1,  21, 23, 27, 2,  30, 22, 28, 29, 79, 80, 81, 12, 82, 8,  3,  4,  83, 16, 84, 31, 64, 73, 20, 75, 76,
    77, 78, 5,  6,  7,  24, 9,  10, 11, 25, 13, 14, 15, 74, 65, 0,  19, 17, 66, 67, 68, 69, 26, 70, 71, 72,
};

namespace {

// The unit's initialisation: the table is filled before anything else runs.
const bool Initialised = (InitRemoteKeys(), true);

const char* KeyTextFile(TAppKind Kind) {
    switch (Kind) {
    case akOstavio: return "Ostavio.log";
    case akCardulo: return "Cardulo.log";
    case akMelbrin: return "Melbrin.log";
    default: return "Tessivar.log";
    }
}

const char* TutorialFolder(TAppKind Kind) {
    switch (Kind) {
    case akOstavio: return "tutorial/Ostavio/";
    case akCardulo: return "tutorial/Cardulo/";
    case akMelbrin: return "tutorial/Melbrin/";
    default: return "tutorial/Tessivar/";
    }
}

void ApplyLine(int k, std::string_view Line) {
    TRemoteKeyInfo& key = RemoteKeys[k];
    const size_t p = Line.find('#');
    if (p == std::string_view::npos) {
        key.KeyName.clear();
        key.KeyText = std::string(Line);
    } else {
        key.KeyName = std::string(Line.substr(0, p));
        key.KeyText = std::string(Line.substr(p + 1));
    }
}

}  // namespace

namespace {

std::string ProgramDirectoryOverride;

}  // namespace

std::string ProgramDirectory() {
    if (!ProgramDirectoryOverride.empty()) return ProgramDirectoryOverride;
    return vcl::ExtractFilePath(vcl::Application->ExeName());
}

void SetProgramDirectory(const std::string& Dir) { ProgramDirectoryOverride = Dir; }

void InitRemoteKeys() {
    CurrentApp = akTessivar;
    HelpMode = false;
    for (int i = 1; i <= MaxRemoteKey; ++i) {
        TRemoteKeyInfo& key = RemoteKeys[i];
        key.Disabled = true;
        key.Number = i;
        key.KeyCode = 0;
        key.Shown = false;
        key.TutorialPage.clear();
        key.KeyName.clear();
        key.KeyText.clear();
    }
    for (int i = 1; i <= MaxRemoteKey; ++i) {
        const keymentor::TRemoteKeyRow& row = keymentor::RemoteKeyRows[i - 1];
        TRemoteKeyInfo& key = RemoteKeys[i];
        key.Disabled = row.Disabled;
        key.Number = row.Number;
        key.Apps.Bits = row.Apps;
        key.KeyRect = TKeyRect{row.Left, row.Top, row.Right, row.Bottom};
    }
}

int FindRemoteKey(int32_t Code) {
    for (int i = 1; i <= MaxRemoteKey; ++i)
        if (!RemoteKeys[i].Disabled && RemoteKeyCodes[i] == Code) return i;
    return 0;
}

int NextRemoteKey(TAppKind Kind, int From) {
    // A position the table does not have searches as "no key".
    if (From < 0 || From > MaxRemoteKey) From = 0;
    for (int i = From + 1; i <= MaxRemoteKey; ++i)
        if (RemoteKeys[i].Apps.Contains(Kind)) return i;
    for (int i = 1; i <= From - 1; ++i)
        if (RemoteKeys[i].Apps.Contains(Kind)) return i;
    return From;
}

TAppKind IntToAppKind(int32_t Value) {
    if (Value >= 1 && Value <= 4) return static_cast<TAppKind>(Value);
    return akNone;
}

namespace {

// A key's name, and its text, each keep this many bytes; the rest of either
// is dropped, so that a long name does not cost the text after it.
constexpr size_t MaxKeyPartBytes = 4096;
// No key text file is this long: a file whose 53 lines have not ended within
// this many bytes is refused, so that an endless line costs a bounded read.
constexpr size_t MaxKeyTextBytes = 64 * 1024 * 1024;

// What of a key text the table uses: the bytes up to the first zero byte,
// and of those no more than the 53 lines that have a position, each line
// split at its first "#" and the name and the text cut to MaxKeyPartBytes
// each. Until the "#", the bytes kept may turn out to be the text of a line
// without one, which the same cut bounds. Fed chunk by chunk, so that a
// reader can stop as soon as the rest would go unused or the text is too
// large.
class TUsedText {
public:
    // Appends Chunk; false once the text is complete or too large.
    bool Append(std::string_view Chunk) {
        size_t i = 0;
        while (!FComplete && i < Chunk.size()) {
            if (FPartBytes >= MaxKeyPartBytes) {
                i = SkipRestOfPart(Chunk, i);
                if (FComplete || i == Chunk.size()) break;
            }
            Take(Chunk[i++]);
        }
        return !FComplete;
    }
    const std::string& Text() const { return FText; }
    bool TooLarge() const { return FTooLarge; }

private:
    // Bytes that end a part: the line's end, the text's end and, while the
    // name is read, the "#" that ends it.
    bool EndsPart(char c) const { return c == '\r' || c == '\n' || c == '\0' || (c == '#' && !FInText); }
    // The bytes of a part past its cut are only counted: up to the next byte
    // that ends the part, or as far as the bound allows.
    size_t SkipRestOfPart(std::string_view Chunk, size_t From) {
        size_t end = From;
        while (end < Chunk.size() && !EndsPart(Chunk[end])) ++end;
        const size_t skipped = std::min(end - From, MaxKeyTextBytes - FRead);
        FRead += skipped;
        if (!FCut && skipped > 0) {
            // The cut must not leave half a UTF-8 character behind.
            if ((static_cast<unsigned char>(Chunk[From]) & 0xC0) == 0x80) DropPartialCharacter();
            FCut = true;
        }
        if (FRead == MaxKeyTextBytes && From + skipped < Chunk.size()) {
            FTooLarge = Chunk[From + skipped] != '\0';
            FComplete = true;
        }
        return From + skipped;
    }
    void Take(char c) {
        if (c == '\0' || ++FRead > MaxKeyTextBytes) {
            FTooLarge = c != '\0';
            FComplete = true;
            return;
        }
        FText += c;
        if (c == '\r' || c == '\n') {
            StartPart(false);
            // CR ends a line; LF does too, unless it completes a CR LF.
            if (c == '\r' || FLast != '\r') FComplete = ++FLines == MaxRemoteKey;
        } else if (c == '#' && !FInText) {
            StartPart(true);
        } else {
            ++FPartBytes;
        }
        FLast = c;
    }
    void StartPart(bool InText) {
        FInText = InText;
        FPartBytes = 0;
        FCut = false;
    }
    void DropPartialCharacter() {
        size_t lead = FText.size();
        while (lead > 0 && FText.size() - lead < 3 && (static_cast<unsigned char>(FText[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0 && static_cast<unsigned char>(FText[lead - 1]) >= 0xC0) FText.resize(lead - 1);
    }

    std::string FText;
    size_t FRead = 0;
    size_t FPartBytes = 0;  // bytes kept of the line's name or text
    bool FInText = false;   // the line's first "#" has been taken
    bool FCut = false;      // the part has been cut
    int FLines = 0;
    char FLast = 0;
    bool FComplete = false;
    bool FTooLarge = false;
};

void ApplyUsedText(std::string_view Bytes) {
    std::string converted;
    if (!pellumo::win32::text::ValidUtf8(Bytes)) {
        converted = pellumo::win32::text::FromWindows1252(Bytes);
        Bytes = converted;
    }
    int k = 0;
    size_t start = 0;
    while (start < Bytes.size() && k < MaxRemoteKey) {
        size_t end = Bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = Bytes.size();
        ApplyLine(++k, Bytes.substr(start, end - start));
        if (end < Bytes.size() && Bytes[end] == '\r' && end + 1 < Bytes.size() && Bytes[end + 1] == '\n') ++end;
        start = end + 1;
    }
}

}  // namespace

bool ApplyKeyTexts(std::string_view Bytes) {
    TUsedText used;
    used.Append(Bytes);
    if (used.TooLarge()) return false;
    ApplyUsedText(used.Text());
    return true;
}

void LoadKeyTexts(TAppKind Kind) {
    const std::string path = ProgramDirectory() + KeyTextFile(Kind);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return;
    // Opened without waiting, so that a pipe in the file's place cannot hang
    // the panel; only a plain file is a key text file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw vcl::Exception("Cannot open file \"" + path + "\". " + std::strerror(errno));
    const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!plain) {
        ::close(fd);
        throw vcl::Exception("Cannot open file \"" + path + "\". " +
                             std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
    }
    // Read only as far as the table reaches, and no further than a key text
    // file can be long: a huge file costs no more than that.
    TUsedText used;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw vcl::Exception("Cannot read file \"" + path + "\". " + std::strerror(error));
        }
        if (n == 0 || !used.Append(std::string_view(buffer, static_cast<size_t>(n)))) break;
    }
    ::close(fd);
    if (used.TooLarge()) throw vcl::Exception("Cannot read file \"" + path + "\". " + std::strerror(EFBIG));
    ApplyUsedText(used.Text());
}

void GetTutorialPath(TAppKind Kind, int Index, std::string& Path) {
    Path = ProgramDirectory() + TutorialFolder(Kind) + std::to_string(Index) + ".htm";
}

bool SoundCardPresent() { return mixerGetNumDevs() > 0; }
