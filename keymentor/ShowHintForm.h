// The tutorial window below a key (a speech bubble whose tail points up to
// the key), and the routines that show a tutorial page in the window of the
// placement that fits and hide it again.
#pragma once

#include "components/ShapeImage.h"
#include "keymentor/WebBrowserWithUI.h"
#include "vcl/Forms.h"

#include <string>

class TfrmShowHint : public vcl::TForm {
public:
    explicit TfrmShowHint(vcl::TComponent* AOwner);

    TWebBrowserWithUI* WebBrowser = nullptr;
    components::TShapeImage* ShapeImage1 = nullptr;

    void FormCreate(vcl::TObject* Sender);

private:
    void InitComponents();
};

extern TfrmShowHint* frmShowHint;
// 0 none, 1 frmShowHint, 2 frmShowHint2.
extern int TutorialWindowShown;

// X, Y: the key's top-left corner on the screen; Page: the page's full path.
void ShowTutorial(int X, int Y, const std::string& Page);
void ShowTutorialBelow(int X, int Y, const std::string& Page);
void ShowTutorialAbove(int X, int Y, const std::string& Page);
void HideTutorialBelow();
void HideTutorialAbove();
void HideTutorial();

// The message shown when a tutorial window cannot be made or filled.
inline constexpr const char* TutorialFailedText = "Cannot allocate memory....";
