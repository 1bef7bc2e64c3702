/*
 * Handles the program's restore message within the main window's procedure chain. A minimised
 * application is restored, and then its main form is forced to the foreground. Every other message
 * goes to the previous procedure, or to DefWindowProcA when there is none.
 */
#include "suite/RestoreMessage.h"

#include "vcl/Forms.h"

using namespace vcl;

LRESULT RestoreMessageWndProc(UINT restoreMsg, WNDPROC oldProc, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    // A restoreMsg of 0 matches nothing, so every message is passed on.
    if (restoreMsg != 0 && Msg == restoreMsg) {
        if (IsIconic(Application->Handle())) {
            if (Application->MainForm()) Application->MainForm()->SetWindowState(TWindowState::wsNormal);
            Application->Restore();
        }
        if (Application->MainForm()) ForceForegroundWindow(Application->MainForm()->Handle());
        return 0;
    }
    if (!oldProc) return DefWindowProcA(Wnd, Msg, WParam, LParam);
    return CallWindowProcA(oldProc, Wnd, Msg, WParam, LParam);
}

bool ForceForegroundWindow(HWND Wnd) {
    const HWND foreground = GetForegroundWindow();
    const DWORD foregroundThread = GetWindowThreadProcessId(foreground, nullptr);
    const DWORD thisThread = GetCurrentThreadId();
    // The input join lasts only around SetForegroundWindow and is undone whatever that returned.
    AttachThreadInput(thisThread, foregroundThread, TRUE);
    const bool done = SetForegroundWindow(Wnd) != FALSE;
    AttachThreadInput(thisThread, foregroundThread, FALSE);
    return done;
}
