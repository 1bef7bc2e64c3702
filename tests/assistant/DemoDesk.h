// What the assistant's demo programs stand on: a green backdrop over the
// whole screen, so the character's and the balloon's shapes show against
// it, and a plain main form at the given place.
#pragma once

#include "vcl/Forms.h"

#include <string>

inline vcl::TForm* MakeDemoDesk(const std::string& Caption, int Left, int Top) {
    auto* Desk = new vcl::TForm(nullptr);
    Desk->SetBorderStyle(vcl::TFormBorderStyle::bsNone);
    Desk->SetBounds(0, 0, vcl::Screen->Width(), vcl::Screen->Height());
    Desk->SetColor(RGB(0, 160, 80));
    Desk->SetVisible(true);

    vcl::TForm* Main = nullptr;
    vcl::Application->CreateForm(Main);
    Main->SetCaption(Caption);
    Main->SetBounds(Left, Top, 300, 200);
    Main->SetVisible(true);
    return Main;
}
