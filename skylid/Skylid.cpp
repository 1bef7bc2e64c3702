// Skylid: the backdrop program.
#include "skylid/MainForm.h"

using namespace vcl;

int main() {
    Application->Initialize();
    Application->SetTitle("Pellumo Background");
    // The form hides the taskbar from its creation until it is destroyed.
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
