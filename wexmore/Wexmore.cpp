// Wexmore: starts regsvr32 silently for "Orbisk.dll" and "Fendral.dll" and
// reports whether each could be started, unless its argument is "1". It
// opens no window and writes nothing itself.
#include "wexmore/Wexmore.h"

namespace {

const char* const kFirstCommand = "regsvr32 /s orbisk.dll";
const char* const kSecondCommand = "regsvr32 /s Fendral.dll";
const char* const kSilentArgument = "1";
const char* const kCaption = "Norvik Malvora Register Tool";
const char* const kFirstNotFound = "Can't find Orbisk.dll file.\n\nPlease check whether the file exists or not.";
const char* const kSecondNotFound = "Can't find Fendral.dll file.\n\nPlease check whether the file exists or not.";
const char* const kBothStarted = "Regsvr Orbisk.dll & Fendral.dll successfully.";

// WinExec's results: above 31 the program started, 2 it was not found.
constexpr UINT kFileNotFound = 2;
constexpr UINT kLastError = 31;

// The message for the two start results, or none.
const char* ChooseMessage(UINT first, UINT second) {
    if (first == kFileNotFound) return kFirstNotFound;
    if (second == kFileNotFound) return kSecondNotFound;
    if (first > kLastError && second > kLastError) return kBothStarted;
    return nullptr;
}

}  // namespace

bool IsNt5OrLater() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(&info)) return false;
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 5;
}

int WinMain(HINSTANCE, HINSTANCE, LPSTR cmdLine, int) {
    if (!IsNt5OrLater()) return 0;
    const bool silent = lstrcmpA(cmdLine, kSilentArgument) == 0;
    const UINT first = WinExec(kFirstCommand, SW_HIDE);
    const UINT second = WinExec(kSecondCommand, SW_HIDE);
    if (silent) return 0;
    if (const char* message = ChooseMessage(first, second)) MessageBoxA(nullptr, message, kCaption, MB_OK);
    return 0;
}
