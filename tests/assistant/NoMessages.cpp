// Until the window core's message queues are linked in, a thread here has an
// empty queue: the waits find no messages, as in a program without windows.
#include "win32/Windows.h"

BOOL PeekMessageA(MSG*, HWND, UINT, UINT, UINT) { return FALSE; }
BOOL TranslateMessage(const MSG*) { return FALSE; }
LRESULT DispatchMessageA(const MSG*) { return 0; }
