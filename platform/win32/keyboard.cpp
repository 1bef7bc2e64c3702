// The state of the keyboard's keys, asked of the display.
#include "win32/Windows.h"
#include "win32/driver/QtKeyboard.h"

short GetKeyState(int virtualKey) {
    return pellumo::win32::ModifierKeyDown(virtualKey) ? static_cast<short>(0x8000) : 0;
}
