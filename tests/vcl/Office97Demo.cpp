// office97_demo: a form that shows the flat Office buttons of the balloon in
// both looks, every control type, disabled and word-wrapped, on the balloon's
// colours, to look at on a screen. A click on a button writes its caption to
// standard output; Escape clicks "Cancel".
#include "vcl/Forms.h"
#include "vcl/Office97Btn.h"
#include "vcl/StdCtrls.h"

#include <iostream>
#include <string>

using namespace vcl;

namespace {

// main builds one form and calls Column twice, once per look. Each Column stacks its buttons by
// passing a shared top through Put, which moves it down by each button's height plus seven pixels.
// Put sets every property before SetParent and fits the height only after it, so a wrapped caption
// is measured in its final font.
constexpr TColor kBalloon = static_cast<TColor>(0xE1FFFF);

TOffice97Button* Put(TForm* form, int left, int& top, int width, const std::string& caption,
                     TOffice97ButtonType type, bool office2000, bool wrap = false) {
    auto* b = new TOffice97Button(form);
    b->SetBounds(left, top, width, 23);
    b->SetCaption(caption);
    b->SetControlType(type);
    b->SetOffice2000Look(office2000);
    // Only the Office 2000 command buttons go without a glyph; every other kind and look asks for
    // one.
    b->SetShowGlyph(type != bsButton || !office2000);
    b->SetColor(kBalloon);
    b->SetWordWrap(wrap);
    b->Font()->SetName("Tahoma");
    b->Font()->SetHeight(-11);
    // The hover font starts as a copy, so hovering changes only the colour and, for radio and hint
    // buttons, adds an underline.
    b->HoverFont()->Assign(b->Font());
    b->HoverFont()->SetColor(static_cast<TColor>(0x800000));
    if (type == bsRadioButton || type == bsHintButton) {
        b->HoverFont()->SetStyle(TFontStyles{fsUnderline});
        b->Cursor = crHandPoint;
    }
    b->OnClick = [caption](TObject*) { std::cout << "click " << caption << std::endl; };
    b->SetParent(form);
    // Only wrapped buttons are refitted; the others keep the 23 pixels set above.
    if (wrap) b->FitHeight();
    // With a 23-pixel button at top 36, the next button starts at 66.
    top += b->Height() + 7;
    return b;
}

void Column(TForm* form, int left, bool office2000) {
    int top = 12;
    auto* title = new TLabel(form);
    title->SetParent(form);
    title->SetBounds(left, top, 200, 16);
    title->Font()->SetStyle(TFontStyles{fsBold});
    title->SetTransparent(true);
    title->SetCaption(office2000 ? "Office 2000 look" : "Classic look");
    top += 24;
    Put(form, left, top, 200, "See previous...", bsUpButton, office2000);
    Put(form, left, top, 200, "How do I store the station I am listening to in a memory preset?", bsRadioButton,
        office2000, true);
    Put(form, left, top, 200, "Record the radio to a file", bsHintButton, office2000, true);
    TOffice97Button* caption =
        Put(form, left, top, 200, "Topics that are only a caption and cannot be chosen", bsRadioButton, office2000, true);
    caption->SetEnabled(false);
    caption->SetInactiveColor(clBlack);
    caption->SetShowGlyph(false);
    // Hiding the glyph gives the caption more room beside it, so the wrapped line count and height
    // can change.
    caption->FitHeight();
    Put(form, left, top, 200, "See more...", bsDownButton, office2000);
    top += 8;
    // Each bottom button gets a fresh copy of top, so all three sit on one row.
    int row = top;
    Put(form, left, row, 64, "&OK", bsButton, office2000);
    row = top;
    TOffice97Button* cancel = Put(form, left + 70, row, 64, "Cancel", bsButton, office2000);
    cancel->Cancel = true;
    row = top;
    Put(form, left + 140, row, 60, "&Help", bsButton, office2000)->SetEnabled(false);
}

}  // namespace

int main() {
    Application->Initialize();
    TForm* form = nullptr;
    Application->CreateForm(form);
    form->SetCaption("Office Buttons");
    form->SetBounds(60, 60, 470, 330);
    form->SetColor(kBalloon);
    form->Font()->SetName("Tahoma");
    // The columns at 14 and 244 with 200-pixel buttons leave a 30-pixel gap.
    Column(form, 14, false);
    Column(form, 244, true);
    form->Show();
    Application->Run();
    return 0;
}
