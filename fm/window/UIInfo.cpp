#include "fm/window/UIInfo.h"

#include "vcl/Forms.h"

TFM_ButtonInfo FMButtons[FMButtonCount + 1];
int HotButton = 0;

namespace {

const RECT kButtonAreas[30] = {
    {5, 70, 112, 83},    // 1 power
    {5, 85, 100, 98},    // 2 setup
    {5, 101, 97, 113},   // 3 about
    {25, 4, 34, 13},     // 4 minimize
    {12, 4, 21, 13},     // 5 close
    {108, 96, 132, 112}, // 6 seek down
    {182, 96, 206, 112}, // 7 seek up
    {132, 96, 156, 112}, // 8 step down
    {157, 96, 181, 112}, // 9 step up
    {207, 96, 231, 112}, // 10 record
    {232, 96, 256, 112}, // 11 playlist
    {257, 96, 282, 112}, // 12 stop
    {285, 96, 314, 112}, // 13 memo
    {273, 22, 290, 65},  // 14 volume bar
    {292, 22, 303, 52},  // 15 volume up
    {292, 52, 303, 81},  // 16 volume down
    {273, 66, 290, 81},  // 17 mute
    {320, 95, 390, 110}, // 18 keypad switch
    {345, 72, 365, 87},  // 19 key 0
    {320, 12, 340, 27},  // 20 key 1
    {345, 12, 365, 27},  // 21 key 2
    {370, 12, 390, 27},  // 22 key 3
    {320, 32, 340, 47},  // 23 key 4
    {345, 32, 365, 47},  // 24 key 5
    {370, 32, 390, 47},  // 25 key 6
    {320, 52, 340, 67},  // 26 key 7
    {345, 52, 365, 67},  // 27 key 8
    {370, 52, 390, 67},  // 28 key 9
    {320, 72, 340, 87},  // 29 key .
    {370, 72, 390, 87},  // 30 Enter
};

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
    for (int n = 1; n <= 30; ++n) FMButtons[n].Area = kButtonAreas[n - 1];
}

int HitTest(int X, int Y) {
    int hit = 0;
    for (int n = 1; n <= FMButtonCount; ++n) {
        const RECT& r = FMButtons[n].Area;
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
        return (info.dwMajorVersion == 5 && info.dwMinorVersion >= 1) ? 2 : 1;
    }
    return 0;
}

void ShowHardwareError(int Code) {
    const std::string text = Code == 1 ? "Couldn't find Pellumo FM Radio hardware, please check your tuner card" : "";
    MessageBoxA(nullptr, text.c_str(), vcl::Application->Title().c_str(), MB_OK);
    vcl::Application->Terminate();
}
