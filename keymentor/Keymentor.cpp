// keymentor: the remote-control tutor panel. One panel per session: a second
// start brings the first panel to the front and ends.
#include "keymentor/MainInfo.h"
#include "keymentor/TunerForm.h"
#include "vcl/Forms.h"
#include "vcl/Icons.h"

#include <cstdio>

int main() {
    CreateMutexA(nullptr, FALSE, "NorvikKeymentor");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        const HWND panel = FindWindowA(nullptr, "Norvik Keymentor");
        if (panel) {
            PostMessageA(panel, RegisterWindowMessageA("NorvikKeymentor"), 0, 0);
            // Said for a terminal user, who would otherwise wait for a new panel.
            std::fprintf(stderr, "keymentor: already running in this session; the running panel comes to the front "
                                 "and this copy ends\n");
            return 0;
        }
    }
    vcl::Application->Initialize();
    vcl::Application->SetTitle("Pellumo Keymentor");
    vcl::Application->Icon()->LoadFromFile(":/keymentor/icon.png");
    vcl::Application->ShowMainForm = true;
    ShowWindow(vcl::Application->Handle(), SW_RESTORE);
    vcl::Application->CreateForm(frmTunerPanel);
    vcl::Application->Run();
    return 0;
}
