/*
 * Builds a tutorial bubble on the given form: a borderless form of 800 by 357, a host-customised
 * browser at the rectangle the data gives, and a client-aligned, movable skin image whose mask
 * sets the window outline. The two new controls are returned through the reference arguments, and
 * the form owns both.
 */
#include "keymentor/TutorialSkin.h"

#include <sstream>
#include <string>

using namespace vcl;

namespace keymentor {

void BuildBubble(TForm* Form, const TBubbleData& Data, TWebBrowserWithUI*& WebBrowser,
                 components::TShapeImage*& ShapeImage1) {
    Form->SetBorderStyle(TFormBorderStyle::bsNone);
    Form->SetCaption(Data.Caption);
    Form->Scaled = false;
    Form->SetBounds(0, 0, 800, 357);
    Form->SetColor(clBtnFace);
    Form->Font()->SetName("MS Sans Serif");
    Form->Font()->SetHeight(-11);

    WebBrowser = new TWebBrowserWithUI(Form);
    WebBrowser->Name = "WebBrowser";
    WebBrowser->SetParent(Form);
    WebBrowser->SetBounds(Data.BrowserLeft, Data.BrowserTop, Data.BrowserWidth, Data.BrowserHeight);
    WebBrowser->UISettings()->SetEnableScrollBars(false);
    WebBrowser->UISettings()->SetEnableFlatScrollBars(false);
    WebBrowser->UISettings()->SetEnableContextMenu(true);
    WebBrowser->UISettings()->SetEnable3DBorder(true);

    ShapeImage1 = new components::TShapeImage(Form);
    ShapeImage1->Name = "ShapeImage1";
    ShapeImage1->SetParent(Form);
    ShapeImage1->SetBounds(0, 0, 800, 357);
    ShapeImage1->SetAlign(TAlign::alClient);
    ShapeImage1->SetAutoSize(true);
    ShapeImage1->SetMoveable(true);
    // The file name is ":/keymentor/" plus Data.Picture plus ".png", so a Picture of "x" loads
    // ":/keymentor/x.png".
    ShapeImage1->Picture()->LoadFromFile(std::string(":/keymentor/") + Data.Picture + ".png");
    // The string takes exactly MaskSize bytes, so zero bytes inside the mask are kept rather than
    // ending it.
    std::istringstream mask(std::string(reinterpret_cast<const char*>(Data.Mask), Data.MaskSize));
    ShapeImage1->GetMask()->ReadData(mask);
}

}  // namespace keymentor
