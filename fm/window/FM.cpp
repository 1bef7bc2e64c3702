// fm: the FM radio program. One instance per session: a second start tells
// the others through a broadcast and ends at once.
#include "fm/window/UIForm.h"
#include "vcl/Forms.h"
#include "vcl/Icons.h"

namespace {

// The program's icon for the application, where the application object
// carries one (taskbar button, notification icon).
template <class App>
void SetApplicationIcon(App* app) {
    if constexpr (requires { app->Icon()->LoadFromFile(""); }) app->Icon()->LoadFromFile(":/fm/icon.png");
}

}  // namespace

int main() {
    CreateMutexA(nullptr, FALSE, "NorvikWatcher");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        SendMessageA(HWND_BROADCAST, RegisterWindowMessageA("NorvikWatcher"), 0, 0);
        return 0;
    }
    vcl::Application->Initialize();
    vcl::Application->SetTitle("Pellumo FM Radio");
    SetApplicationIcon(vcl::Application);
    vcl::Application->CreateForm(MainForm);
    vcl::Application->Run();
    return 0;
}
