// Wexmore: registers the tuner card's two COM libraries with regsvr32.
#pragma once

#include "win32/Windows.h"

bool IsNt5OrLater();
int WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int cmdShow);
