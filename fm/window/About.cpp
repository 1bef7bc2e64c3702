/*
 * Builds the About box in code, laying out a framed bevel, two text labels, an icon and an OK
 * button whose click closes the form.
 */
#include "fm/window/About.h"

using namespace vcl;

TAboutDlg* AboutDlg = nullptr;

TAboutDlg::TAboutDlg(TComponent* AOwner) : TForm(AOwner) { InitComponents(); }

void TAboutDlg::InitComponents() {
    Name = "AboutDlg";
    SetCaption("About FM Radio");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    Position = TPosition::poScreenCenter;
    SetBounds(0, 0, 308, 222);
    Font()->SetName("MS Sans Serif");
    // A negative height gives the character height in pixels.
    Font()->SetHeight(-11);

    Bevel2 = new TBevel(this);
    Bevel2->SetShape(TBevelShape::bsFrame);
    Bevel2->SetBounds(8, 8, 281, 169);
    Bevel2->SetParent(this);
    Label2 = new TLabel(this);
    Label2->Font()->SetName("Arial");
    Label2->Font()->SetHeight(-19);
    Label2->SetCaption("Pellumo FM Radio");
    Label2->SetLeft(104);
    Label2->SetTop(45);
    Label2->SetParent(this);
    Label3 = new TLabel(this);
    Label3->Font()->SetName("Arial");
    Label3->Font()->SetHeight(-13);
    Label3->SetCaption("Copyright (C) Pellumo MultiMedia");
    Label3->SetLeft(88);
    Label3->SetTop(84);
    Label3->SetParent(this);
    Image1 = new TImage(this);
    Image1->SetBounds(50, 40, 32, 32);
    // Lets the form show through the icon's background.
    Image1->Transparent = true;
    Image1->SetParent(this);
    // The icon stored with the program; a program built without it shows none.
    try {
        Image1->Picture()->LoadFromFile(":/fm/AboutIcon.png");
    } catch (const EInvalidGraphic&) {
    }
    Button1 = new TButton(this);
    Button1->SetCaption("OK");
    // Tab order 0 makes OK the first control to take the focus, so Enter closes the box.
    Button1->TabOrder = 0;
    Button1->SetBounds(112, 116, 75, 25);
    Button1->SetParent(this);
    // The handler captures this, so each click closes the dialog that made the button.
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
}

void TAboutDlg::Button1Click(TObject*) { Close(); }
