/*
 * Builds the About dialog entirely in code. The constructor calls InitComponents, which makes a
 * fixed-size dialog centred on screen and places a frame, an optional logo, three bold labels made
 * by NewLabel, and an OK button whose click sets the modal result.
 */
#include "keymentor/About.h"

using namespace vcl;

TdlgAboutBox::TdlgAboutBox(TComponent* AOwner) : TForm(AOwner) { InitComponents(); }

namespace {

// Each label is owned by Form and so freed with it. It appears on Form only through SetParent,
// which is done last, once its font, caption and position are set.
TLabel* NewLabel(TForm* Form, int Left, int Top, const char* Caption, TColor Color, int Height) {
    TLabel* label = new TLabel(Form);
    label->Font()->SetName("MS Sans Serif");
    label->Font()->SetHeight(Height);
    label->Font()->SetStyle({fsBold});
    label->Font()->SetColor(Color);
    label->SetCaption(Caption);
    label->SetLeft(Left);
    label->SetTop(Top);
    label->SetParent(Form);
    return label;
}

}  // namespace

void TdlgAboutBox::InitComponents() {
    Name = "dlgAboutBox";
    SetCaption("About");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    Position = TPosition::poScreenCenter;
    SetClientWidth(313);
    SetClientHeight(214);
    Font()->SetName("MS Sans Serif");
    // A negative height sets the character height in pixels, with internal leading left out.
    Font()->SetHeight(-11);

    Bevel1 = new TBevel(this);
    Bevel1->SetShape(TBevelShape::bsFrame);
    Bevel1->SetBounds(8, 8, 297, 161);
    Bevel1->SetParent(this);

    imageLogo = new TImage(this);
    imageLogo->SetBounds(24, 48, 33, 33);
    imageLogo->Transparent = true;
    imageLogo->SetParent(this);
    try {
        imageLogo->Picture()->LoadFromFile(":/keymentor/icon.png");
    } catch (const EInvalidGraphic&) {
        // A program built without its icon shows none.
    }

    Label1 = NewLabel(this, 88, 54, "Pellumo Keymentor", clNavy, -19);
    Label2 = NewLabel(this, 128, 88, "V 1.0", clBlack, -16);
    Label3 = NewLabel(this, 91, 120, "Your remote's tutor", clBlack, -16);

    btnOK = new TBitBtn(this);
    btnOK->SetCaption("OK");
    try {
        btnOK->Glyph()->LoadFromFile(":/keymentor/btnOKGlyph.png");
    } catch (const EInvalidGraphic&) {
        // Without its glyph the button shows its caption alone.
    }
    btnOK->Font()->SetHeight(-13);
    btnOK->Font()->SetStyle({fsBold});
    btnOK->Font()->SetColor(clNavy);
    btnOK->SetBounds(96, 176, 113, 33);
    // Tab order 0 makes the button the first to take focus.
    btnOK->TabOrder = 0;
    btnOK->SetParent(this);
    // Setting mrOk ends the dialog when it is shown modally, and the modal call returns mrOk.
    btnOK->OnClick = [this](TObject*) { SetModalResult(mrOk); };
}
