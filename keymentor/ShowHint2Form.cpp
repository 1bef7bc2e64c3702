/*
 * Builds the bubble window that shows a tutorial page above a key: BuildBubble lays out its shape
 * and browser, and the window starts at the screen's top-left corner until ShowBubble places it.
 */
#include "keymentor/ShowHint2Form.h"

#include "keymentor/TutorialSkin.h"

using namespace vcl;

extern const unsigned char ShowHint2MaskData[];
extern const std::size_t ShowHint2MaskDataSize;

// Null until ShowBubble first creates the window, and set back to null when showing a page in it
// fails.
TfrmShowHint2* frmShowHint2 = nullptr;

TfrmShowHint2::TfrmShowHint2(TComponent* AOwner) : TForm(AOwner) { InitComponents(); }

void TfrmShowHint2::InitComponents() {
    Name = "frmShowHint2";
    keymentor::BuildBubble(this, {"frmShowHint2", "ShowHint2", ShowHint2MaskData, ShowHint2MaskDataSize, 24, 16, 499, 316},
                           WebBrowser, ShapeImage1);
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
}

void TfrmShowHint2::FormCreate(TObject*) {
    SetTop(0);
    SetLeft(0);
}
