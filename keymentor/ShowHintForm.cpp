#include "keymentor/ShowHintForm.h"

#include "keymentor/ShowHint2Form.h"
#include "keymentor/TutorialSkin.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

using namespace vcl;

extern const unsigned char ShowHintMaskData[];
extern const std::size_t ShowHintMaskDataSize;

TfrmShowHint* frmShowHint = nullptr;
int TutorialWindowShown = 0;

TfrmShowHint::TfrmShowHint(TComponent* AOwner) : TForm(AOwner) { InitComponents(); }

void TfrmShowHint::InitComponents() {
    Name = "frmShowHint";
    keymentor::BuildBubble(this, {"frmShowHint", "ShowHint", ShowHintMaskData, ShowHintMaskDataSize, 22, 22, 499, 310},
                           WebBrowser, ShapeImage1);
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
}

void TfrmShowHint::FormCreate(TObject*) {
    SetTop(0);
    SetLeft(0);
}

namespace {

// Creates the window on first use, places it, shows it and lets its browser
// navigate to Page. When any step fails the window is destroyed and
// forgotten, the message box says so, and the error goes no further.
template <class TBubble>
bool ShowBubble(TBubble*& Window, int X, int Y, const std::string& Page, int Shown) {
    try {
        if (!Window) Application->CreateForm(Window);
        // Below: the right edge at the key's left edge, 5 pixels lower than
        // its top. Above: the bottom edge 10 pixels below the key's top.
        Window->SetLeft(X - Window->Width());
        Window->SetTop(Shown == 1 ? Y + 5 : Y - Window->Height() + 10);
        Window->Show();
        Window->BringToFront();
        Window->Update();
        Window->WebBrowser->Navigate(Page);
        TutorialWindowShown = Shown;
        return true;
    } catch (...) {
        TBubble* broken = Window;
        Window = nullptr;
        TObject::Free(broken);
        MessageBoxA(nullptr, TutorialFailedText, Application->Title().c_str(), MB_OK);
        return false;
    }
}

}  // namespace

void ShowTutorial(int X, int Y, const std::string& Page) {
    if (Screen->Height() - Y >= 400) {
        if (TutorialWindowShown == 2) HideTutorialAbove();
        ShowTutorialBelow(X, Y, Page);
    } else {
        if (TutorialWindowShown == 1) HideTutorialBelow();
        ShowTutorialAbove(X, Y, Page);
    }
}

void ShowTutorialBelow(int X, int Y, const std::string& Page) {
    if (!FileExists(Page)) return;
    ShowBubble(frmShowHint, X, Y, Page, 1);
}

void ShowTutorialAbove(int X, int Y, const std::string& Page) {
    if (!FileExists(Page)) return;
    ShowBubble(frmShowHint2, X, Y, Page, 2);
}

void HideTutorialBelow() {
    if (!frmShowHint) return;
    frmShowHint->Hide();
    TutorialWindowShown = 0;
}

void HideTutorialAbove() {
    if (!frmShowHint2) return;
    frmShowHint2->Hide();
    TutorialWindowShown = 0;
}

void HideTutorial() {
    if (TutorialWindowShown == 1)
        HideTutorialBelow();
    else if (TutorialWindowShown == 2)
        HideTutorialAbove();
}
