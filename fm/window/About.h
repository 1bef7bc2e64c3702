// The About box "About FM Radio": the program's name, a notice line, its
// icon and "OK".
#pragma once

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Shapes.h"
#include "vcl/StdCtrls.h"

class TAboutDlg : public vcl::TForm {
public:
    explicit TAboutDlg(vcl::TComponent* AOwner);

    vcl::TButton* Button1;
    vcl::TBevel* Bevel2;
    vcl::TLabel* Label2;
    vcl::TLabel* Label3;
    vcl::TImage* Image1;

    void Button1Click(vcl::TObject* Sender);

private:
    void InitComponents();
};

extern TAboutDlg* AboutDlg;
