// The state of the keyboard's keys, asked of the display driver.
#include "win32/Windows.h"
#include "win32/driver/Driver.h"

short GetKeyState(int virtualKey) {
    return pellumo::win32::Driver().modifierKeyDown(virtualKey) ? static_cast<short>(0x8000) : 0;
}
