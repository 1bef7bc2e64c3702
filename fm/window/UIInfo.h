// The FM skin's button table: the rectangles of the painted buttons with
// their hover and disabled marks, the button under the mouse, the hit test;
// and two small services, the operating-system test and the hardware exit.
#pragma once

#include "win32/Windows.h"

#include <string>

struct TFM_ButtonInfo {
    RECT Area;
    bool Hot;
    bool Disabled;
    std::string Hint;
};

inline constexpr int FMButtonCount = 32;

// Entries 1..32; index 0 is unused so that button numbers index directly.
extern TFM_ButtonInfo FMButtons[FMButtonCount + 1];
// The button under the mouse, 0 for none.
extern int HotButton;

void InitFMButtons();
int HitTest(int X, int Y);
void SetSeekButtonsDisabled(bool Value);
// 0: not of the NT family, or unknown; 2: NT 5.1 and later NT 5; 1: any other NT.
int GetOSVersion();
void ShowHardwareError(int Code);
