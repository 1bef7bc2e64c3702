// GetVersionExA reports the Windows version named by PELLUMO_WINVER, so the
// programs' version tests can be run against every family they know.
#include "win32/Windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct ReportedVersion {
    const char* name;
    DWORD major, minor, build, platform;
    const char* servicePack;
    WORD servicePackMajor;
};

// 9x puts major and minor into the high word of the build number.
constexpr ReportedVersion kVersions[] = {
    {"nt:5.1", 5, 1, 2600, VER_PLATFORM_WIN32_NT, "Service Pack 3", 3},
    {"nt:5.0", 5, 0, 2195, VER_PLATFORM_WIN32_NT, "Service Pack 4", 4},
    {"nt:6.0", 6, 0, 6002, VER_PLATFORM_WIN32_NT, "Service Pack 2", 2},
    {"nt:4.0", 4, 0, 1381, VER_PLATFORM_WIN32_NT, "Service Pack 6", 6},
    {"9x", 4, 10, 0x040A08AE, VER_PLATFORM_WIN32_WINDOWS, " A ", 0},
};

// The tail of the extended record (OSVERSIONINFOEXA), behind the basic one.
struct VersionExTail {
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
constexpr DWORD kBasicSize = sizeof(OSVERSIONINFOA);
constexpr DWORD kExSize = kBasicSize + sizeof(VersionExTail);
static_assert(kExSize == 156, "the extended version record is 156 bytes");
constexpr BYTE VER_NT_WORKSTATION = 1;

// Null: the call fails, as PELLUMO_WINVER=fail asks.
const ReportedVersion* chosenVersion() {
    const char* setting = std::getenv("PELLUMO_WINVER");
    if (!setting || !*setting) return &kVersions[0];
    if (std::strcmp(setting, "fail") == 0) return nullptr;
    for (const ReportedVersion& v : kVersions) {
        if (std::strcmp(setting, v.name) == 0) return &v;
    }
    static bool warned = false;
    if (!warned) {
        warned = true;
        std::fprintf(stderr, "pellumo: PELLUMO_WINVER=%s is not one of nt:5.1, nt:5.0, nt:6.0, nt:4.0, 9x, fail; reporting nt:5.1\n", setting);
    }
    return &kVersions[0];
}

}  // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD size = info->dwOSVersionInfoSize;
    if (size != kBasicSize && size != kExSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const ReportedVersion* v = chosenVersion();
    if (!v) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    info->dwMajorVersion = v->major;
    info->dwMinorVersion = v->minor;
    info->dwBuildNumber = v->build;
    info->dwPlatformId = v->platform;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::strncpy(info->szCSDVersion, v->servicePack, sizeof info->szCSDVersion - 1);
    if (size == kExSize) {
        VersionExTail tail{v->servicePackMajor, 0, 0, VER_NT_WORKSTATION, 0};
        std::memcpy(reinterpret_cast<char*>(info) + kBasicSize, &tail, sizeof tail);
    }
    return TRUE;
}
