#include "skylid/MainForm.h"

using namespace vcl;

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) { InitComponents(); }

void TForm1::InitComponents() {
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetCaption("Norvik Background");
    SetColor(clBlack);
    SetFormStyle(TFormStyle::fsStayOnTop);
    SetBounds(217, 140, 654, 453);
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnClick = [this](TObject* Sender) { FormClick(Sender); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };

    ImageLogo = new TImage(this);
    ImageLogo->Name = "ImageLogo";
    ImageLogo->SetParent(this);
    ImageLogo->SetBounds(24, 24, 273, 41);
    ImageLogo->Center = true;
    ImageLogo->SetVisible(false);

    Label1 = new TLabel(this);
    Label1->Name = "Label1";
    Label1->SetParent(this);
    Label1->SetBounds(24, 29, 273, 37);
    Label1->SetCaption("Pellumo Tuner Card");
    Label1->SetColor(clBlack);
    Label1->Font()->Charset = ANSI_CHARSET;
    Label1->Font()->SetColor(clWhite);
    Label1->Font()->SetHeight(-32);
    Label1->Font()->SetName("Arial");
    Label1->Font()->SetStyle({fsBold});
}

void TForm1::FormCreate(TObject*) {
    FTaskbarWnd = FindWindowA("Shell_TrayWnd", nullptr);
    ShowWindow(FTaskbarWnd, SW_HIDE);
    SetTop(0);
    SetLeft(0);
    SetWidth(Screen->Width());
    SetHeight(Screen->Height());
    SetFormStyle(TFormStyle::fsNormal);
}

void TForm1::FormClick(TObject*) { Close(); }

void TForm1::FormClose(TObject*, TCloseAction&) { ShowWindow(FTaskbarWnd, SW_SHOW); }

// An end without a close (the end of the session, which on Linux is also
// Ctrl-C in the terminal or the terminal going away while the desktop stays)
// must not leave the taskbar hidden either: it is hidden while the window
// exists.
void TForm1::FormDestroy(TObject*) { ShowWindow(FTaskbarWnd, SW_SHOW); }
