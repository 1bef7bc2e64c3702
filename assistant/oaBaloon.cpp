#include "oaBaloon.h"

#include "oaStage.h"

using namespace vcl;

// ---- construction -----------------------------------------------------------------

TAssistantBalloon::TAssistantBalloon(TComponent* AOwner)
    : TForm(AOwner) {
    // The option objects exist before the form's components are made.
    FBalloonOptions = new TBalloonOptions();
    FMsgDlg = new TMsgDlgOptions();
    FTipsDlg = new TTipsDlgOptions();
    FGuideDlg = new TGuideDlgOptions();
    FHintDlg = new THintDlgOptions();
    FGuideTopicBtns = std::make_unique<TList>();
    FHintTopicBtns = std::make_unique<TList>();
    FThought = false;
    InitComponents();
}

void TAssistantBalloon::InitComponents() {
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetFormStyle(TFormStyle::fsStayOnTop);
    KeyPreview = true;
    Scaled = false;
    ShowHint = true;

    Timer = new TTimer(this);
    Timer->SetEnabled(false);

    ClientPanel = new TPanel(this);
    ClientPanel->SetParent(this);
    ClientPanel->SetBevelOuter(bvNone);
    ClientPanel->SetVisible(false);

    auto* msg = new TLabel(ClientPanel);
    msg->SetParent(ClientPanel);
    msg->SetAutoSize(false);
    msg->SetShowAccelChar(false);
    msg->SetWordWrap(true);
    Msg = msg;

    Icon = new TImage(ClientPanel);
    Icon->SetParent(ClientPanel);
    Icon->SetBounds(0, 0, 32, 32);
    Icon->SetAutoSize(true);
    Icon->Transparent = true;

    DividerTop = new TShape(ClientPanel);
    DividerBottom = new TShape(ClientPanel);
    for (TShape* divider : {DividerTop, DividerBottom}) {
        divider->SetParent(ClientPanel);
        divider->SetHeight(1);
        divider->Brush()->SetColor(clGray);
        divider->Pen()->SetColor(clSilver);
        divider->SetEnabled(false);
    }

    TopicsPanel = new TPanel(ClientPanel);
    TopicsPanel->SetParent(ClientPanel);
    TopicsPanel->SetBevelOuter(bvNone);

    InputBoxBorder = new TShape(ClientPanel);
    InputBoxBorder->SetParent(ClientPanel);

    InputBox = new TMemo(ClientPanel);
    InputBox->SetParent(ClientPanel);
    InputBox->SetBorderStyle(TBorderStyle::bsNone);
    InputBox->SetColor(clWhite);
    InputBox->SetWantReturns(false);
    InputBox->OnChange = [this](TObject* S) { InputBoxChange(S); };
    InputBox->OnKeyPress = [this](TObject* S, char& Key) { InputBoxKeyPress(S, Key); };

    auto* title = new TLabel(ClientPanel);
    title->SetParent(ClientPanel);
    title->SetAutoSize(false);
    title->SetShowAccelChar(false);
    title->SetWordWrap(true);
    Title = title;

    CheckBox = new TCheckBox(ClientPanel);
    CheckBox->SetParent(ClientPanel);
    CheckBox->SetHeight(17);
    CheckBox->SetVisible(false);
    CheckBox->OnClick = [this](TObject* S) { CheckBoxClick(S); };
}

void TAssistantBalloon::AfterConstruction() {
    DoCreate();
    TForm::AfterConstruction();
}

void TAssistantBalloon::DoCreate() {
    for (TBalloonOptionsBase* options :
         std::initializer_list<TBalloonOptionsBase*>{FBalloonOptions, FMsgDlg, FTipsDlg, FGuideDlg, FHintDlg})
        options->OnChange = [this](TObject* S) { OptionsChanged(S); };
    OptionsChanged(FBalloonOptions);
}

TAssistantBalloon::~TAssistantBalloon() {
    FDestroying = true;
    FStage = nullptr;
    FHintTopicBtns.reset();
    FGuideTopicBtns.reset();
    delete FBalloonOptions;
    delete FMsgDlg;
    delete FTipsDlg;
    delete FGuideDlg;
    delete FHintDlg;
    FBalloonOptions = nullptr;
    FMsgDlg = nullptr;
    FTipsDlg = nullptr;
    FGuideDlg = nullptr;
    FHintDlg = nullptr;
}

// ---- window: placeholders until the window lands -------------------------------------

void TAssistantBalloon::CreateParams(TCreateParams& Params) { TForm::CreateParams(Params); }
void TAssistantBalloon::ShowBalloon() {
    FNoActivate = false;
    FModal = false;
    if (FSuspended) ClientPanel->SetVisible(true);
    else SetShown(true);
}
TModalResult TAssistantBalloon::ShowModal() { return 0; }
bool TAssistantBalloon::CloseQuery() { return true; }
void TAssistantBalloon::SetShown(bool Value) {
    if (Value == FShown) return;
    FShown = Value;
    if (Value) {
        ClientPanel->SetVisible(true);
        if (OnBalloonShow) OnBalloonShow(this);
    } else {
        DoHide();
    }
}
void TAssistantBalloon::SetSuspended(bool Value) { FSuspended = Value; }
void TAssistantBalloon::SetStage(TAssistantStage* Stage) { FStage = Stage; }
void TAssistantBalloon::BringToTop() { ++BringToTopCount; }
TBiDiMode TAssistantBalloon::BiDiMode() const { return static_cast<TBiDiMode>(FBiDiMode); }
void TAssistantBalloon::SetBiDiMode(TBiDiMode Value) { FBiDiMode = static_cast<int>(Value); }
bool TAssistantBalloon::UseRightToLeftAlignment() const { return FBiDiMode == static_cast<int>(TBiDiMode::bdRightToLeft); }
void TAssistantBalloon::UpdateLayout() {
    ++LayoutCount;
    FBodyWidth = ClientPanel->Width() + 7;
    FBodyHeight = ClientPanel->Height() + 7;
}
void TAssistantBalloon::GetWorkArea(RECT& Rect) { GetDesktopRect(Rect); }
TTailPosition TAssistantBalloon::ChooseTailPosition(bool) { return tpNone; }
void TAssistantBalloon::ComputeBounds(RECT& Rect) { Rect = RECT{0, 0, FBodyWidth, FBodyHeight}; }
HRGN TAssistantBalloon::CreateSpeechRegion() { return CreateRectRgn(0, 0, FBodyWidth, FBodyHeight); }
HRGN TAssistantBalloon::CreateThoughtRegion() { return CreateRectRgn(0, 0, FBodyWidth, FBodyHeight); }
void TAssistantBalloon::DoHide() {
    FShown = false;
    FZooming = false;
    Timer->SetEnabled(false);
    if (FSuspended) return;
    FModal = false;
    if (OnBalloonHide) OnBalloonHide(this);
    FFocusControl = nullptr;
    ClientPanel->SetVisible(false);
    TForm::DoHide();
}
void TAssistantBalloon::Deactivate() { TForm::Deactivate(); }
void TAssistantBalloon::PaintWindow(HDC DC) { TForm::PaintWindow(DC); }
void TAssistantBalloon::Paint() {}
void TAssistantBalloon::KeyPress(char& Key) { TForm::KeyPress(Key); }
void TAssistantBalloon::WMEnable(TMessage&) {}
void TAssistantBalloon::WMMouseActivate(TMessage&) {}
void TAssistantBalloon::CMBiDiModeChanged() {}
void TAssistantBalloon::Dispatch(TMessage& Message) { TForm::Dispatch(Message); }
void TAssistantBalloon::StartOpening() {}
void TAssistantBalloon::StartAutoHide() {}
void TAssistantBalloon::ModalLoop() {}
void TAssistantBalloon::OpeningTimer(TObject*) {}
void TAssistantBalloon::AutoHideTimer(TObject*) {}
void TAssistantBalloon::Show(BYTE AKind, bool AModal) {
    FKind = static_cast<TBalloonKind>(AKind);
    FModal = AModal;
    SetShown(true);
}
