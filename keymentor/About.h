// The About box of the tutor panel: the program's name, version and a
// notice line beside its icon, and "OK" with its check-mark glyph.
#pragma once

#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Shapes.h"
#include "vcl/StdCtrls.h"

class TdlgAboutBox : public vcl::TForm {
public:
    explicit TdlgAboutBox(vcl::TComponent* AOwner);

    vcl::TBevel* Bevel1 = nullptr;
    vcl::TImage* imageLogo = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TBitBtn* btnOK = nullptr;

private:
    void InitComponents();
};
