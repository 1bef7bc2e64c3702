// What a window message may carry to another process. A message from another
// process carries numbers, never addresses: the system messages whose LParam
// points at text or a data block that Windows copies across (WM_SETTEXT,
// WM_GETTEXT, WM_COPYDATA) are marshalled, so the bytes travel and the
// receiver makes its own pointer to them; the other system messages below
// WM_USER that carry a pointer are refused for sends and posts to another
// process, as Windows refuses them. Header only: pellumo-send uses it too.
#pragma once

#include "session/Session.h"
#include "win32/Windows.h"
#include "win32/window.h"

#include <algorithm>
#include <iterator>

namespace pellumo::win32 {

enum class Carriage {
    Numbers,   // delivered as they are
    TextIn,    // LParam: a text for the receiver (WM_SETTEXT)
    TextOut,   // WParam: a buffer size; LParam: the buffer the receiver fills (WM_GETTEXT)
    CopyData,  // LParam: a COPYDATASTRUCT (WM_COPYDATA)
    Refused,   // a pointer no other process can give, or a window's end
};

// System messages below WM_USER whose WParam or LParam is a pointer (to a
// structure, a text, a buffer or code) and that are not marshalled.
inline constexpr UINT kPointerMessages[] = {
    0x0001,  // WM_CREATE: CREATESTRUCT
    0x001A,  // WM_SETTINGCHANGE: text
    0x001B,  // WM_DEVMODECHANGE: text
    0x0024,  // WM_GETMINMAXINFO: MINMAXINFO
    0x002B,  // WM_DRAWITEM: DRAWITEMSTRUCT
    0x002C,  // WM_MEASUREITEM: MEASUREITEMSTRUCT
    0x002D,  // WM_DELETEITEM: DELETEITEMSTRUCT
    0x0039,  // WM_COMPAREITEM: COMPAREITEMSTRUCT
    0x0046,  // WM_WINDOWPOSCHANGING: WINDOWPOS
    0x0047,  // WM_WINDOWPOSCHANGED: WINDOWPOS
    0x004E,  // WM_NOTIFY: NMHDR
    0x0053,  // WM_HELP: HELPINFO
    0x007C,  // WM_STYLECHANGING: STYLESTRUCT
    0x007D,  // WM_STYLECHANGED: STYLESTRUCT
    0x0081,  // WM_NCCREATE: CREATESTRUCT
    0x0083,  // WM_NCCALCSIZE: RECT or NCCALCSIZE_PARAMS
    0x0087,  // WM_GETDLGCODE: MSG
    0x00B0,  // EM_GETSEL: two DWORDs
    0x00B2,  // EM_GETRECT: RECT
    0x00B3,  // EM_SETRECT: RECT
    0x00B4,  // EM_SETRECTNP: RECT
    0x00C2,  // EM_REPLACESEL: text
    0x00C4,  // EM_GETLINE: buffer
    0x00CB,  // EM_SETTABSTOPS: array
    0x00D0,  // EM_SETWORDBREAKPROC: code
    0x0140,  // CB_GETEDITSEL: two DWORDs
    0x0143,  // CB_ADDSTRING: text
    0x0145,  // CB_DIR: text
    0x0148,  // CB_GETLBTEXT: buffer
    0x014A,  // CB_INSERTSTRING: text
    0x014C,  // CB_FINDSTRING: text
    0x014D,  // CB_SELECTSTRING: text
    0x0152,  // CB_GETDROPPEDCONTROLRECT: RECT
    0x0158,  // CB_FINDSTRINGEXACT: text
    0x0180,  // LB_ADDSTRING: text
    0x0181,  // LB_INSERTSTRING: text
    0x0189,  // LB_GETTEXT: buffer
    0x018C,  // LB_SELECTSTRING: text
    0x018D,  // LB_DIR: text
    0x018F,  // LB_FINDSTRING: text
    0x0191,  // LB_GETSELITEMS: array
    0x0192,  // LB_SETTABSTOPS: array
    0x0196,  // LB_ADDFILE: text
    0x0198,  // LB_GETITEMRECT: RECT
    0x01A2,  // LB_FINDSTRINGEXACT: text
    0x0213,  // WM_NEXTMENU: MDINEXTMENU
    0x0214,  // WM_SIZING: RECT
    0x0216,  // WM_MOVING: RECT
    0x0218,  // WM_POWERBROADCAST: POWERBROADCAST_SETTING
    0x0219,  // WM_DEVICECHANGE: DEV_BROADCAST_HDR
    0x0220,  // WM_MDICREATE: MDICREATESTRUCT
    0x0229,  // WM_MDIGETACTIVE: BOOL
    0x0283,  // WM_IME_CONTROL: structures
    0x0288,  // WM_IME_REQUEST: structures
    0x030C,  // WM_ASKCBFORMATNAME: buffer
};

// The end of a window, which only the window core itself reports: a peer
// that sent it would have the class library let go of a live window.
inline constexpr UINT kTeardownMessages[] = {WM_DESTROY, WM_NCDESTROY};

constexpr bool IsTeardownMessage(UINT msg) {
    return std::find(std::begin(kTeardownMessages), std::end(kTeardownMessages), msg) != std::end(kTeardownMessages);
}

// The platform layer's own messages carry its own pointers and states.
constexpr bool IsPlatformMessage(UINT msg) { return msg >= WM_PELLUMO_FIRST && msg < WM_PELLUMO_FIRST + 0x100; }

// How msg crosses to another process; lParam matters for WM_TIMER, whose
// LParam, when set, is the code of a timer procedure.
constexpr Carriage CarriageOf(UINT msg, LPARAM lParam) {
    if (msg == WM_SETTEXT) return Carriage::TextIn;
    if (msg == WM_GETTEXT) return Carriage::TextOut;
    if (msg == WM_COPYDATA) return Carriage::CopyData;
    if (msg == WM_TIMER) return lParam != 0 ? Carriage::Refused : Carriage::Numbers;
    if (std::find(std::begin(kPointerMessages), std::end(kPointerMessages), msg) != std::end(kPointerMessages))
        return Carriage::Refused;
    if (IsTeardownMessage(msg) || IsPlatformMessage(msg)) return Carriage::Refused;
    return Carriage::Numbers;
}

// The window core's side (remotemessage.cpp).

// A message for a window of another process, built from this process's
// pointers; false (last error set) when it cannot cross.
bool MarshalForRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, session::RemoteMessage& out);
// The result of a sent message, with what the receiver gave back copied into
// this process's buffer (WM_GETTEXT).
LRESULT UnmarshalResult(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT result, const std::string& reply);

// A message from another process to a window of this one, checked again
// here (a peer may send anything) and given pointers of this process where
// it was marshalled. Send throws for an unknown window, a refused message or
// no answer; post returns false for them.
LRESULT ReceiveRemoteSend(const session::RemoteMessage& message, std::string& reply);
bool ReceiveRemotePost(const session::RemoteMessage& message);

}  // namespace pellumo::win32
