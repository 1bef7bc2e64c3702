// fm: the FM radio program. One instance per session: a second start tells
// the others through a broadcast and ends at once.
#include "fm/window/UIForm.h"
#include "vcl/Forms.h"
#include "vcl/Icons.h"

#include <cstdio>

int main() {
    CreateMutexA(nullptr, FALSE, "NorvikWatcher");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        SendMessageA(HWND_BROADCAST, RegisterWindowMessageA("NorvikWatcher"), 0, 0);
        // Said for a terminal user, who would otherwise wait for a window.
        std::fprintf(stderr,
                     "fm: already running in this session; this copy ends (pellumo-send --class TMainForm "
                     "--registered Norvik_FM brings the running one to the front)\n");
        return 0;
    }
    vcl::Application->Initialize();
    vcl::Application->SetTitle("Pellumo FM Radio");
    vcl::Application->Icon()->LoadFromFile(":/fm/icon.png");
    vcl::Application->CreateForm(MainForm);
    vcl::Application->Run();
    return 0;
}
