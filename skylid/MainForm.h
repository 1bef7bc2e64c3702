// The backdrop: a black window over the primary screen that hides the
// taskbar while it exists.
#pragma once

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TForm1 : public vcl::TForm {
public:
    explicit TForm1(vcl::TComponent* AOwner);

    vcl::TImage* ImageLogo = nullptr;
    vcl::TLabel* Label1 = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void FormClick(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void FormDestroy(vcl::TObject* Sender);

private:
    void InitComponents();

    HWND FTaskbarWnd = nullptr;
};

extern TForm1* Form1;
