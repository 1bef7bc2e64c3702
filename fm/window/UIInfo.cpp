/*
 * Keeps the global button table. InitFMButtons runs once during static initialisation: it clears
 * entries 1..32, then copies the skin's rectangles into the first FMSkinButtonCount of them.
 * HitTest then maps a mouse point to a button number, and SetSeekButtonsDisabled sets the Disabled
 * marks. Two separate helpers report the Windows version and end the application on a hardware
 * error.
 */
#include "fm/window/UIInfo.h"

#include "fm/window/ButtonAreas.h"

#include "vcl/Forms.h"

TFM_ButtonInfo FMButtons[FMButtonCount + 1];
int HotButton = 0;

namespace {

// The table is ready before any window exists.
const bool kButtonsInitialised = (InitFMButtons(), true);

}  // namespace

void InitFMButtons() {
    for (int n = 1; n <= FMButtonCount; ++n) {
        FMButtons[n].Area = {0, 0, 0, 0};
        FMButtons[n].Hot = false;
        FMButtons[n].Disabled = false;
    }
    HotButton = 0;
    // Each row is left, top, right, bottom. Entries past FMSkinButtonCount keep the empty
    // rectangle set above, which no point hits.
    for (int n = 1; n <= FMSkinButtonCount; ++n) {
        const int* a = FMButtonAreas[n - 1];
        FMButtons[n].Area = {a[0], a[1], a[2], a[3]};
    }
}

int HitTest(int X, int Y) {
    int hit = 0;
    for (int n = 1; n <= FMButtonCount; ++n) {
        const RECT& r = FMButtons[n].Area;
        // Bounds are half-open and the loop never stops early, so a point on a right or bottom
        // edge is outside, and where rectangles overlap the higher number wins.
        if (X >= r.left && X < r.right && Y >= r.top && Y < r.bottom) hit = n;
    }
    return hit;
}

void SetSeekButtonsDisabled(bool Value) {
    // The seek buttons are the caller's; volume and mute stay usable.
    for (int n = 1; n <= 30; ++n) {
        if (n == 6 || n == 7 || (n >= 14 && n <= 17)) continue;
        FMButtons[n].Disabled = Value;
    }
}

int GetOSVersion() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(&info)) {
        MessageBoxA(nullptr, "GetOSVersionEx Error", vcl::Application->Title().c_str(), MB_OK);
        return 0;
    }
    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        // Version 5.1 or 5.2 gives 2; 5.0 or 6.x gives 1.
        return (info.dwMajorVersion == 5 && info.dwMinorVersion >= 1) ? 2 : 1;
    }
    return 0;
}

void ShowHardwareError(int Code) {
    const std::string text = Code == 1 ? "Couldn't find Pellumo FM Radio hardware, please check your tuner card" : "";
    MessageBoxA(nullptr, text.c_str(), vcl::Application->Title().c_str(), MB_OK);
    // Runs only after the modal box is closed.
    vcl::Application->Terminate();
}
