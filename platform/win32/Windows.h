// The Win32 names the suite's code calls, and nothing more.
// Types and constants live here; each function is implemented in the file of
// its concern (window.cpp, message.cpp, kernel.cpp, region.cpp, ...).
#pragma once

#include <cstddef>
#include <cstdint>

// ---- basic types -----------------------------------------------------------
typedef uint8_t BYTE;
// Fixed-width integers give these types the sizes the Win32 records need, whatever the platform.
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t INT;
typedef int32_t LONG;
// A 32-bit integer: any nonzero value is true, so test a BOOL against FALSE and not against TRUE.
typedef int32_t BOOL;
typedef int32_t HRESULT;
// Red sits in the low byte, then green, then blue; the top byte is 0 for every value RGB builds.
typedef uint32_t COLORREF;
// Pointer-sized, so a message parameter can carry a pointer, such as a COPYDATASTRUCT* for
// WM_COPYDATA.
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
// Pointer-sized, so SetWindowLongA can store and return a WNDPROC or user data in full.
typedef intptr_t LONG_PTR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef void* LPVOID;

#ifndef TRUE
// Defined only when no other header has defined it.
#define TRUE 1
#define FALSE 0
#endif

// Handles are opaque 32-bit values that every call validates against a table;
// a stale or forged handle fails like an invalid one on Windows.
typedef struct HANDLE__* HANDLE;
// Each handle kind points to its own incomplete struct, so an HWND does not convert to an HDC or
// HRGN without a cast. The pointer only carries the 32-bit value.
typedef struct HWND__* HWND;
typedef struct HRGN__* HRGN;
typedef struct HDC__* HDC;
typedef struct HBITMAP__* HBITMAP;
typedef struct HPALETTE__* HPALETTE;
typedef struct HICON__* HICON;
typedef struct HMODULE__* HMODULE;
// The same type as HMODULE, so the two mix freely.
typedef HMODULE HINSTANCE;
typedef struct HRSRC__* HRSRC;
typedef HANDLE HGLOBAL;
typedef struct HKEY__* HKEY;
// void*, so any handle converts to it implicitly when passed to SelectObject or DeleteObject.
typedef void* HGDIOBJ;

// Keeps the low 32 bits of the pointer: HWND_TOPMOST, built from -1, gives 0xFFFFFFFF.
inline uint32_t HandleValue(const void* h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
// Widens the value without sign extension, so the pointer's upper bits are zero.
template <class H> inline H MakeHandle(uint32_t v) { return reinterpret_cast<H>(static_cast<uintptr_t>(v)); }

struct POINT { LONG x, y; };
struct SIZE { LONG cx, cy; };
// right and bottom lie just outside the rectangle: {0,0,10,5} is 10 pixels wide and 5 high.
struct RECT { LONG left, top, right, bottom; };

struct COPYDATASTRUCT {
    uintptr_t dwData;
    // The number of bytes at lpData that the message carries.
    DWORD cbData;
    LPVOID lpData;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

// The signature of a window procedure, as installed with GWL_WNDPROC and called through
// CallWindowProcA.
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

// LOWORD(0x00050003) is 3 and HIWORD is 5; both are unsigned.
inline constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// Each half is masked to 16 bits: MAKELPARAM(-1, 2) is 0x0002FFFF.
inline constexpr LPARAM MAKELPARAM(int lo, int hi) { return static_cast<LPARAM>(static_cast<uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16))); }
// Through short the coordinates keep their sign: an lParam of 0x0005FFF6 gives x -10 and y 5,
// where LOWORD would give 65526.
inline constexpr short GET_X_LPARAM(LPARAM l) { return static_cast<short>(l & 0xFFFF); }
inline constexpr short GET_Y_LPARAM(LPARAM l) { return static_cast<short>((l >> 16) & 0xFFFF); }
// RGB(255, 128, 0) is 0x000080FF.
inline constexpr COLORREF RGB(int r, int g, int b) { return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)); }
// The inverse of RGB: GetGValue(0x000080FF) is 128.
inline constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
inline constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
inline constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// ---- HRESULTs and error codes ---------------------------------------------
inline constexpr HRESULT S_OK = 0;
// S_FALSE is positive, so SUCCEEDED counts it as success.
inline constexpr HRESULT S_FALSE = 1;
// Failure codes have the top bit set, so they turn negative as int32_t, which is what FAILED
// tests.
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Codes for SetLastError and GetLastError.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
inline constexpr DWORD ERROR_BAD_FORMAT = 11;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_TIMEOUT = 1460;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_MESSAGE_SYNC_ONLY = 1159;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

// ---- window messages -------------------------------------------------------
inline constexpr UINT WM_NULL = 0x0000;
// WM_ values are the message numbers that PostMessageA, SendMessageA and the window procedures
// use.
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
// Posted by PostQuitMessage.
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_ENDSESSION = 0x0016;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCDESTROY = 0x0082;
// WM_NCCREATE comes before WM_CREATE, and WM_NCDESTROY after WM_DESTROY.
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_KEYLAST = 0x0108;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_MOVING = 0x0216;
inline constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
// Numbers from WM_USER up are free for a window class's own messages.
inline constexpr UINT WM_USER = 0x0400;
// Numbers from WM_APP up are free for messages of the program.
inline constexpr UINT WM_APP = 0x8000;

// Bits in a mouse message's wParam that can be combined: left button with Shift is 0x0005.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// Values of the low word of WM_ACTIVATE's wParam.
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;

// Values of WM_SIZE's wParam.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// Values of WM_SYSCOMMAND's wParam.
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_RESTORE = 0xF120;
inline constexpr WPARAM SC_CLOSE = 0xF060;
// The system's drag-move: with HTCAPTION in the low bits, the window follows
// the mouse until the left button is released.
inline constexpr WPARAM SC_MOVE = 0xF010;

// Results of WM_NCHITTEST. SC_MOVE combined with HTCAPTION is 0xF012.
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTNOWHERE = 0;
// Negative, so it needs the signed LRESULT.
inline constexpr LRESULT HTTRANSPARENT = -1;
// Results of WM_MOUSEACTIVATE; the variants ending in EAT discard the click that caused them.
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
inline constexpr LRESULT MA_ACTIVATE = 1;
inline constexpr LRESULT MA_NOACTIVATE = 3;
inline constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// Virtual-key codes the suite uses.
inline constexpr WORD VK_BACK = 0x08;
// The values GetKeyState and the key messages carry.
inline constexpr WORD VK_TAB = 0x09;
inline constexpr WORD VK_RETURN = 0x0D;
inline constexpr WORD VK_SHIFT = 0x10;
inline constexpr WORD VK_CONTROL = 0x11;
inline constexpr WORD VK_MENU = 0x12;
inline constexpr WORD VK_ESCAPE = 0x1B;
inline constexpr WORD VK_SPACE = 0x20;
inline constexpr WORD VK_PRIOR = 0x21;
inline constexpr WORD VK_NEXT = 0x22;
inline constexpr WORD VK_END = 0x23;
inline constexpr WORD VK_HOME = 0x24;
inline constexpr WORD VK_LEFT = 0x25;
inline constexpr WORD VK_UP = 0x26;
inline constexpr WORD VK_RIGHT = 0x27;
inline constexpr WORD VK_DOWN = 0x28;
inline constexpr WORD VK_DELETE = 0x2E;
inline constexpr WORD VK_F2 = 0x71;

// ---- windows ----------------------------------------------------------------
inline const HWND HWND_BROADCAST = MakeHandle<HWND>(0xFFFF);
// Values for SetWindowPos's insertAfter.
inline const HWND HWND_TOP = MakeHandle<HWND>(0);
inline const HWND HWND_BOTTOM = MakeHandle<HWND>(1);
// Built from intptr_t rather than MakeHandle, so -1 and -2 are sign-extended to the full pointer
// width.
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));

// Commands for ShowWindow and ShowWindowAsync.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
// The same value as SW_SHOWNORMAL.
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// Negative indices for SetWindowLongA and GetWindowLongA.
inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_USERDATA = -21;

// Style bits for GWL_STYLE.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
// WS_BORDER | WS_DLGFRAME: 0x00800000 | 0x00400000.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, with WS_OVERLAPPED as
// 0: 0xC0 + 0x08 + 0x04 + 0x02 + 0x01 is 0xCF.
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
// Extended style bits for GWL_EXSTYLE.
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Window class styles.
inline constexpr UINT CS_DBLCLKS = 0x0008;
// Window class style bits, which can be combined.
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_NOCLOSE = 0x0200;
// The system draws a shadow under the window (XP and later).
inline constexpr UINT CS_DROPSHADOW = 0x00020000;

// Commands for GetWindow that walk the z-order.
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;

// SetWindowPos flags that can be combined: SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE (0x13) changes
// only the z-order.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;

// The record that WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED point to.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x, y, cx, cy;
    UINT flags;
};

// Filled by BeginPaint and handed back to EndPaint; rcPaint is the part to repaint.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

// Called for a timer made with a proc given to SetTimer.
typedef void (*TIMERPROC)(HWND, UINT, uintptr_t, DWORD);

// Flags for PeekMessageA's removeMsg.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// ---- message boxes ----------------------------------------------------------
inline constexpr UINT MB_OK = 0x00000000;
// The button set sits in the low four bits and the icon in the next four: MB_YESNO |
// MB_ICONQUESTION is 0x24.
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
// Results of MessageBoxA.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// ---- registry -------------------------------------------------------------------
// Only HKEY_CURRENT_USER exists here (see registry.h).
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001));

// ---- version --------------------------------------------------------------------
inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
// Values of OSVERSIONINFOA's dwPlatformId.
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// The caller sets dwOSVersionInfoSize before it calls GetVersionExA.
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};
// Five DWORDs (20 bytes) plus the 128-byte string.
static_assert(sizeof(OSVERSIONINFOA) == 148, "the basic version record is 148 bytes");

// ---- kernel -------------------------------------------------------------------
inline constexpr DWORD INFINITE = 0xFFFFFFFF;
// Results of WaitForSingleObject. WAIT_FAILED has the same value as INFINITE, but one is a result
// and the other a timeout.
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Recursive, as on Windows. The object itself lives in the platform.
struct CRITICAL_SECTION {
    // Null until InitializeCriticalSection; DeleteCriticalSection releases what it holds.
    void* impl = nullptr;
};

// ---- functions ------------------------------------------------------------------
// kernel.cpp
DWORD GetLastError();
// Sets the code that GetLastError then returns.
void SetLastError(DWORD code);
BOOL CloseHandle(HANDLE h);
// The event is closed with CloseHandle.
HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE h);
BOOL ResetEvent(HANDLE h);
DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
// Returns nonzero when the section was entered; on a nonzero result the caller must call
// LeaveCriticalSection.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
void Sleep(DWORD milliseconds);
DWORD SleepEx(DWORD milliseconds, BOOL alertable);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
DWORD GetTickCount();
int lstrcmpA(LPCSTR a, LPCSTR b);

// mutex.cpp (named mutexes of the desktop session)
HANDLE CreateMutexA(void* security, BOOL initialOwner, LPCSTR name);

// version.cpp, winexec.cpp, messagebox.cpp
BOOL GetVersionExA(OSVERSIONINFOA* info);
// Takes an SW_ command for the window of the program it starts.
UINT WinExec(LPCSTR cmdLine, UINT showCmd);
// Takes MB_ flags and returns an ID value.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// message.cpp
UINT RegisterWindowMessageA(LPCSTR name);
// Queues the message and returns; SendMessageA calls the window procedure and returns its result.
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Takes PM_ flags: PM_NOREMOVE looks at the message and leaves it in the queue.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
void PostQuitMessage(int exitCode);
// Returns once a message is waiting in the queue, or once the display has
// handled an event (a native control's input comes that way); GUI thread.
BOOL WaitMessage();

// winproc.cpp, window.cpp
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value);
// Takes a GWL_ index.
LONG_PTR GetWindowLongA(HWND hwnd, int index);
// Calls a window procedure, such as the one SetWindowLongA replaced under GWL_WNDPROC.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL ShowWindowAsync(HWND hwnd, int cmd);
// SWP_NOMOVE and SWP_NOSIZE make it ignore x, y and cx, cy.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// The whole window in screen coordinates, a child's too.
BOOL GetWindowRect(HWND hwnd, RECT* rect);
// Client coordinates, unlike GetWindowRect's screen coordinates.
BOOL GetClientRect(HWND hwnd, RECT* rect);
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND SetActiveWindow(HWND hwnd);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL doAttach);
// A null rect marks the whole client area.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL GetCursorPos(POINT* pt);
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
// maxCount counts the buffer, terminating zero included.
int GetWindowTextA(HWND hwnd, LPSTR buffer, int maxCount);
int GetClassNameA(HWND hwnd, LPSTR buffer, int maxCount);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
BOOL DestroyWindow(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
HWND GetActiveWindow();
HWND GetWindow(HWND hwnd, UINT cmd);
// A child's parent; nullptr for a top-level window.
HWND GetParent(HWND hwnd);
HWND GetCapture();
BOOL ScreenToClient(HWND hwnd, POINT* pt);
BOOL ClientToScreen(HWND hwnd, POINT* pt);
// Points of from's client area in to's (nullptr: the screen); the result
// holds the horizontal offset in its low word, the vertical in its high.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// Gives the keyboard focus to a window of this program; returns the window
// that had it (nullptr: unknown or none).
HWND SetFocus(HWND hwnd);
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// Called only in pairs with EndPaint, which takes the same PAINTSTRUCT.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// Takes an SM_ index.
int GetSystemMetrics(int index);
// The window rectangle around a client rectangle: what the caption, the
// frames and edges of the styles and, with menu, a menu bar take (the
// metrics below).
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
// The deepest shown window of this process under a screen point (its region
// counts), or nullptr.
HWND WindowFromPoint(POINT pt);
// The system's sound for a message type (0: the default beep).
BOOL MessageBeep(UINT type);
// Indices for GetSystemMetrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
// The caption, the menu bar, the frames and edges of a window, in pixels.
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CYSMCAPTION = 51;

// keyboard.cpp: the high bit (a negative result) while the key is down;
// known for VK_SHIFT, VK_CONTROL and VK_MENU.
short GetKeyState(int virtualKey);

// timer.cpp
uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapse, TIMERPROC proc);
// Takes the same hwnd and id that SetTimer was given.
BOOL KillTimer(HWND hwnd, uintptr_t id);

// dc.cpp, bitmap.cpp, gdi.cpp: device contexts with a backing image
inline constexpr DWORD SRCCOPY = 0x00CC0020;
// Modes for SetBkMode: TRANSPARENT draws text without filling its background.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
// Values of LOGFONTA's lfWeight.
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
// Its top byte is set, which RGB never does, so it cannot be a real colour.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// The record that CreateFontIndirectA reads.
struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // 32 bytes, the terminating zero included.
    char lfFaceName[32];
};
typedef struct HFONT__* HFONT;
typedef struct HBRUSH__* HBRUSH;
// The context is given back with ReleaseDC.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
// A memory context; a bitmap is put into it with SelectObject.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// Returns the object the new one replaced.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBRUSH CreateSolidBrush(COLORREF color);
HFONT CreateFontIndirectA(const LOGFONTA* font);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length);
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* size);
// Text in a rectangle with the DT_ formatting flags; DT_CALCRECT only
// measures (the rectangle's Right and Bottom grow or shrink to the text).
// Returns the height of the text.
inline constexpr UINT DT_LEFT = 0x0;
// DT_LEFT is 0, so left alignment means neither DT_CENTER nor DT_RIGHT is set.
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_BOTTOM = 0x8;
// Breaks lines between words so the text fits the rectangle's width.
inline constexpr UINT DT_WORDBREAK = 0x10;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_EXPANDTABS = 0x40;
inline constexpr UINT DT_NOCLIP = 0x100;
// DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0x25, centres one line both ways.
inline constexpr UINT DT_CALCRECT = 0x400;
// Shows "&" as itself; without it "&Next" shows N underlined and "&&" a single "&".
inline constexpr UINT DT_NOPREFIX = 0x800;
inline constexpr UINT DT_RTLREADING = 0x20000;
int DrawTextA(HDC hdc, LPCSTR text, int length, RECT* rect, UINT format);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF SetBkColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
// SRCCOPY copies the source as it is.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
// Returns CLR_INVALID on failure.
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);

// palette.cpp (logical palettes: the colours an 8-bit picture is drawn with)
struct PALETTEENTRY {
    // The same order as COLORREF's bytes: red, green, blue.
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    // Declared with one entry: a palette of n entries takes 4 + 4n bytes, 1028 for 256.
    PALETTEENTRY palPalEntry[1];
};
HPALETTE CreatePalette(const LOGPALETTE* palette);
// Copies up to count entries from start.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

// region.cpp (regions are rectangle lists with exact RGNDATA in and out)
inline constexpr int RGN_AND = 1;
// Modes for CombineRgn.
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
// Results of CombineRgn, OffsetRgn and GetRgnBox.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
// The only iType, rectangles.
inline constexpr DWORD RDH_RECTANGLES = 1;

// dwSize is the header's own 32 bytes; nCount RECTs of 16 bytes each follow in Buffer.
struct RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    // nCount times 16: 48 for three rectangles, so the whole record is 80 bytes.
    DWORD nRgnSize;
    RECT rcBound;
};
struct RGNDATA {
    RGNDATAHEADER rdh;
    // Declared with one byte; the rectangles run on past the end of the struct.
    char Buffer[1];
};
// Incomplete: only a pointer to it can be passed.
struct XFORM;

// The region is freed with DeleteObject.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data);
// count is the size of data in bytes.
DWORD GetRegionData(HRGN rgn, DWORD count, RGNDATA* data);
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL PtInRegion(HRGN rgn, int x, int y);
int GetRgnBox(HRGN rgn, RECT* rect);
// Frees GDI objects: regions, brushes, fonts and bitmaps.
BOOL DeleteObject(HGDIOBJ obj);
int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw);

// module.cpp (actor libraries are ELF shared objects with a resource table)
HMODULE LoadLibraryA(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);
// Returns void*, which the caller casts to the function's type.
void* GetProcAddress(HMODULE module, LPCSTR procName);
inline constexpr uintptr_t RT_RCDATA_ID = 10;
// A small integer carried as a pointer names a resource type by number instead of by string.
inline const LPCSTR RT_RCDATA = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(10));
// MAKEINTRESOURCEA(101) names a resource by number 101.
inline LPCSTR MAKEINTRESOURCEA(uintptr_t id) { return reinterpret_cast<LPCSTR>(id); }
// FindResourceA, then LoadResource, then LockResource gives the data; SizeofResource gives its
// length.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC res);
void* LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC res);

// sound.cpp
inline constexpr DWORD SND_SYNC = 0x0000;
// Flags for PlaySoundA that can be combined.
inline constexpr DWORD SND_ASYNC = 0x0001;
inline constexpr DWORD SND_NODEFAULT = 0x0002;
inline constexpr DWORD SND_MEMORY = 0x0004;
inline constexpr DWORD SND_PURGE = 0x0040;
inline constexpr DWORD SND_NOWAIT = 0x2000;
// Includes SND_MEMORY's 0x0004 bit, so flags & SND_MEMORY is true for a resource as well; telling
// them apart needs the full 0x00040004 value.
inline constexpr DWORD SND_RESOURCE = 0x00040004;
BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);

// region.cpp: shaped regions, exactly the pixels GDI gives.
inline constexpr int ALTERNATE = 1;
// Fill modes for CreatePolygonRgn.
inline constexpr int WINDING = 2;
// The corners are ellipses of widthEllipse by heightEllipse.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int widthEllipse, int heightEllipse);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// Paints the region's outline, width x height pixels thick, inside its edges.
BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height);
// Copies the window's region into rgn; ERROR when the window has none.
int GetWindowRgn(HWND hwnd, HRGN rgn);

// monitor.cpp: the screens of the desktop.
inline constexpr int SM_XVIRTUALSCREEN = 76;
// Indices for GetSystemMetrics, describing the rectangle around all screens.
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;
typedef struct HMONITOR__* HMONITOR;
// What MonitorFromRect and MonitorFromWindow return when no monitor matches.
inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr DWORD MONITORINFOF_PRIMARY = 1;
// rcWork is the monitor's area less what the desktop reserves; dwFlags may hold
// MONITORINFOF_PRIMARY.
struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
// Takes a MONITOR_ default.
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);
