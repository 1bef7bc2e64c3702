// The tutorial window above a key: the bubble's tail points down to it.
#pragma once

#include "components/ShapeImage.h"
#include "keymentor/WebBrowserWithUI.h"
#include "vcl/Forms.h"

class TfrmShowHint2 : public vcl::TForm {
public:
    explicit TfrmShowHint2(vcl::TComponent* AOwner);

    TWebBrowserWithUI* WebBrowser = nullptr;
    components::TShapeImage* ShapeImage1 = nullptr;

    void FormCreate(vcl::TObject* Sender);

private:
    void InitComponents();
};

extern TfrmShowHint2* frmShowHint2;
