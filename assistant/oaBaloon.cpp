#include "oaBaloon.h"

#include "oaStage.h"
#include "win32/window.h"

#include <algorithm>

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
    ClientPanel->SetParentColor(true);
    ClientPanel->SetVisible(false);

    auto* msg = new TLabel(ClientPanel);
    msg->SetParent(ClientPanel);
    msg->SetAutoSize(false);
    msg->SetShowAccelChar(false);
    msg->SetWordWrap(true);
    msg->SetParentColor(true);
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
    TopicsPanel->SetParentColor(true);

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
    title->SetParentColor(true);
    Title = title;

    CheckBox = new TCheckBox(ClientPanel);
    CheckBox->SetParent(ClientPanel);
    CheckBox->SetHeight(17);
    CheckBox->SetParentColor(true);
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

// ---- window ----------------------------------------------------------------------

namespace {

// SWP_NOSIZE + SWP_NOMOVE + SWP_NOOWNERZORDER + SWP_NOSENDCHANGING: the
// z-order alone.
constexpr UINT ZOrderOnly = SWP_NOSIZE | SWP_NOMOVE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
// SWP_NOSIZE + SWP_NOMOVE + SWP_SHOWWINDOW + SWP_NOOWNERZORDER.
constexpr UINT ShowOnTop = SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER;

bool ProgramEnding() { return Application && Application->Terminated(); }

// XP and later (NT 5.1+) draw a shadow under a shaped window.
bool DropShadowAvailable() {
    OSVERSIONINFOA Info{};
    Info.dwOSVersionInfoSize = sizeof Info;
    if (!GetVersionExA(&Info) || Info.dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
    return Info.dwMajorVersion > 5 || (Info.dwMajorVersion == 5 && Info.dwMinorVersion >= 1);
}

}  // namespace

void TAssistantBalloon::CreateParams(TCreateParams& Params) {
    TForm::CreateParams(Params);
    Params.Style = WS_POPUP;
    if (DropShadowAvailable()) Params.WindowClass.style |= CS_DROPSHADOW;
}

void TAssistantBalloon::ShowContents(bool Value) {
    FContentsShown = Value;
    ClientPanel->SetVisible(Value);
}

void TAssistantBalloon::ShowBalloon() {
    FNoActivate = false;
    FModal = false;
    if (FSuspended) ShowContents(true);
    else SetShown(true);
}

TModalResult TAssistantBalloon::ShowModal() {
    // A program that is ending shows nothing that would wait for a person:
    // the balloon answers at once, as one closed unanswered does.
    if (ProgramEnding()) {
        SetModalResult(UnansweredResult());
        return ModalResult();
    }
    FModal = true;
    FNoActivate = false;
    SetModalResult(mrNone);
    if (FSuspended) ShowContents(true);
    else SetShown(true);
    ModalLoop();
    return ModalResult();
}

// Other windows stay enabled: the program goes on while the balloon waits.
void TAssistantBalloon::ModalLoop() {
    while (FModal && (FShown || FSuspended) && ModalResult() == mrNone) {
        // A program that comes to its end meanwhile answers nothing any more.
        if (!Application || ProgramEnding()) break;
        WaitMessage();
        Application->ProcessMessages();
    }
    // The end takes the balloon down unanswered, whatever its kind: one
    // without a cancel answer would otherwise refuse to close and stay up.
    if (ProgramEnding() && ModalResult() == mrNone) {
        SetModalResult(UnansweredResult());
        FModal = false;
    }
    if (FShown) Close();
}

bool TAssistantBalloon::CloseQuery() {
    if (FSuspended) return true;
    if (!TForm::CloseQuery()) return false;
    if (!FModal) return true;
    if (ModalResult() != mrNone) return true;
    SetModalResult(UnansweredResult());
    return ModalResult() != mrNone;
}

// A message answers with its cancel button, an input line with Cancel; the
// other kinds (and a message without a cancel button) have no such answer.
TModalResult TAssistantBalloon::UnansweredResult() const {
    if (FKind == bkInput) return mrCancel;
    if (FKind != bkMessage) return mrNone;
    for (int I = mbYes; I <= mbHelp; ++I)
        if (FMsgBtns[I] && FMsgBtns[I]->Cancel) return MsgDlgButtonResults[I];
    return mrNone;
}

void TAssistantBalloon::SetShown(bool Value) {
    if (FShown.exchange(Value) == Value) return;
    if (!OnMainThread()) {
        SetShownElsewhere(Value);
        return;
    }
    if (Value) {
        UpdateLayout();
        if (!FSuspended) StartOpening();
        else FSuspended = false;  // a resumed balloon shows up at once, whole
        SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, ShowOnTop | (FNoActivate ? SWP_NOACTIVATE : 0));
        SetVisible(true);
    } else {
        SetVisible(false);
    }
}

// Another thread (the mover's) only shows or hides the window. The layout
// pass needs the class library's bounds of the main thread, so it runs
// there, just before the window shows; a balloon freed or hidden again
// meanwhile is left alone.
void TAssistantBalloon::SetShownElsewhere(bool Value) {
    if (!HandleAllocated()) return;
    const HWND Wnd = FHandle;
    if (!Value) {
        ShowWindowAsync(Wnd, SW_HIDE);
        return;
    }
    FSuspended = false;  // no opening effect off the main thread
    const int Cmd = FNoActivate ? SW_SHOWNOACTIVATE : SW_SHOW;
    pellumo::win32::RunOnGuiThread([Wnd, Cmd] {
        auto* Balloon = dynamic_cast<TAssistantBalloon*>(FindControl(Wnd));
        if (!Balloon || Balloon->FDestroying || !Balloon->FShown) return;
        Balloon->UpdateLayout();
        ShowWindow(Wnd, Cmd);
    });
}

void TAssistantBalloon::SetSuspended(bool Value) {
    if (Value == FSuspended) return;
    if (Value) {
        FSuspended = true;
        SetShown(false);
        return;
    }
    if (FContentsShown) SetShown(true);
    FSuspended = false;
}

void TAssistantBalloon::DoHide() {
    FShown = false;
    FZooming = false;
    Timer->SetEnabled(false);
    if (FSuspended) {
        FFocusControl = ActiveControl();
    } else {
        FModal = false;
        // The window is hidden already: a handler that raises must not
        // leave the contents up, or the next show would skip its opening.
        try {
            if (OnBalloonHide) OnBalloonHide(this);
        } catch (...) {
            ForgetContents();
            throw;
        }
        ForgetContents();
    }
    TForm::DoHide();
}

void TAssistantBalloon::ForgetContents() {
    FAutoHideTime = 0;
    FBodyLeft = 0;
    FBodyTop = 0;
    FFocusControl = nullptr;
    ShowContents(false);
}

void TAssistantBalloon::ControlRemoved(TControl* AControl) {
    TForm::ControlRemoved(AControl);
    if (AControl == FFocusControl) FFocusControl = nullptr;
}

void TAssistantBalloon::SetStage(TAssistantStage* Stage) {
    if (Stage == FStage) return;
    FStage = Stage;
    if (FShown) UpdateLayout();
}

void TAssistantBalloon::BringToTop() {
    if (!FShown) return;
    SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, ZOrderOnly | (FNoActivate ? SWP_NOACTIVATE : 0));
}

// The labels and the check box have taken the new mode by now.
void TAssistantBalloon::BiDiModeChanged() {
    TForm::BiDiModeChanged();
    CMBiDiModeChanged();
}

void TAssistantBalloon::CMBiDiModeChanged() {
    ShowContents(false);
    Relayout(false);
    if (FShown) InvalidateRect(Handle(), nullptr, TRUE);
    ShowContents(FShown || FSuspended);
}

// ---- opening effect and auto-hide ----------------------------------------------------

void TAssistantBalloon::StartOpening() {
    if (ClientPanel->Visible()) return;
    FZooming = true;
    FZoomPercent = 5;
    Timer->SetInterval(80);
    Timer->SetOnTimer([this](TObject* S) { OpeningTimer(S); });
    Timer->SetEnabled(true);
    SetColor(FBalloonOptions->BorderColor());  // the outlines are the form's background
    SetWindowRgn(Handle(), CreateRectRgn(0, 0, 0, 0), FALSE);
}

void TAssistantBalloon::OpeningTimer(TObject*) {
    FZoomPercent = FZoomPercent * 2;
    if (FZoomPercent < 50) {
        const int CX = ClientPanel->Width() / 2, CY = ClientPanel->Height() / 2;
        const int DX = ClientPanel->Width() * FZoomPercent / 100, DY = ClientPanel->Height() * FZoomPercent / 100;
        const RECT R{CX - DX + FBodyLeft, CY - DY + FBodyTop, CX + DX + FBodyLeft, CY + DY + FBodyTop};
        HRGN Outline = CreateRectRgn(R.left, R.top, R.right, R.bottom);
        // Nothing inside a rectangle too small to have an inside.
        HRGN Inside = R.right - R.left > 2 && R.bottom - R.top > 2
                          ? CreateRectRgn(R.left + 1, R.top + 1, R.right - 1, R.bottom - 1)
                          : CreateRectRgn(0, 0, 0, 0);
        CombineRgn(Outline, Outline, Inside, RGN_XOR);
        DeleteObject(Inside);
        SetWindowRgn(Handle(), Outline, TRUE);
        UpdateWindow(Handle());
        Timer->SetInterval(Timer->Interval() - 20);
        return;
    }
    FZooming = false;
    Timer->SetEnabled(false);
    SetColor(FBalloonOptions->Color());
    SetWindowRgn(Handle(), FThought ? CreateThoughtRegion() : CreateSpeechRegion(), TRUE);
    ShowContents(true);
    UpdateWindow(Handle());
    if (FFocusControl) SetActiveControl(FFocusControl);
    if (FAutoHideTime > 0) StartAutoHide();
    if (OnBalloonShow) OnBalloonShow(this);
}

void TAssistantBalloon::StartAutoHide() {
    if (FAutoHideTime == 0) return;
    Timer->SetInterval(static_cast<UINT>(FAutoHideTime));
    Timer->SetOnTimer([this](TObject* S) { AutoHideTimer(S); });
    Timer->SetEnabled(true);
}

void TAssistantBalloon::AutoHideTimer(TObject*) {
    Timer->SetEnabled(false);
    FSuspended = false;
    Close();
}

// ---- painting, activation and keyboard -------------------------------------------------

void TAssistantBalloon::PaintWindow(HDC DC) {
    TCanvas Background;
    Background.SetHandle(DC);
    Background.Brush()->SetColor(Color());
    Background.FillRect(ClientRect());
    Background.SetHandle(nullptr);
    FPaintDC = DC;
    try {
        Paint();
    } catch (...) {
        FPaintDC = nullptr;
        throw;
    }
    FPaintDC = nullptr;
}

// The outline along the whole shape, tail included; the body is the
// form's background.
void TAssistantBalloon::Paint() {
    if (!ClientPanel->Visible()) return;
    HRGN R = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(Handle(), R) != RGN_ERROR) {
        HBRUSH Border = CreateSolidBrush(ColorToRGB(FBalloonOptions->BorderColor()));
        FrameRgn(FPaintDC ? FPaintDC : Canvas()->Handle(), R, Border, 1, 1);
        DeleteObject(Border);
    }
    DeleteObject(R);
}

void TAssistantBalloon::Deactivate() {
    TAssistantStage* S = FStage;
    const HWND StageWnd = S ? S->StageWindow() : nullptr;
    if (FModal && IsWindowVisible(Handle()) && (!StageWnd || GetActiveWindow() != StageWnd)) {
        BringToTop();
        MessageBeep(0);
        return;
    }
    TForm::Deactivate();
}

void TAssistantBalloon::KeyPress(char& Key) {
    TForm::KeyPress(Key);
    // A message balloon with buttons leaves Escape to its cancel button.
    if (Key == 27 && !(FKind == bkMessage && FMsgBtnCount > 0)) {
        Key = 0;
        Close();
    }
}

// Disabled with the rest of the program (a modal dialog opens): the balloon
// stays enabled, and above the dialog together with its stage.
void TAssistantBalloon::WMEnable(TMessage& Message) {
    TForm::Dispatch(Message);
    if (!FShown || Message.WParam != 0) return;
    TAssistantStage* S = FStage;
    const HWND StageWnd = S ? S->StageWindow() : nullptr;
    SetWindowPos(Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, ZOrderOnly);
    if (StageWnd) SetWindowPos(StageWnd, HWND_NOTOPMOST, 0, 0, 0, 0, ZOrderOnly | SWP_NOACTIVATE);
    EnableWindow(Handle(), TRUE);
    if (Application) Application->NormalizeAllTopMosts();
    if (StageWnd) SetWindowPos(StageWnd, HWND_TOPMOST, 0, 0, 0, 0, ZOrderOnly | SWP_NOACTIVATE);
    SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, ZOrderOnly);
}

void TAssistantBalloon::WMMouseActivate(TMessage& Message) {
    if (!FNoActivate) {
        TForm::Dispatch(Message);
        return;
    }
    Message.Result = MA_NOACTIVATE;
    if (!ActiveControl()) Close();
}

void TAssistantBalloon::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_ENABLE: WMEnable(Message); return;
    case WM_MOUSEACTIVATE: WMMouseActivate(Message); return;
    default: TForm::Dispatch(Message);
    }
}

// ---- placement ---------------------------------------------------------------------

namespace {

// The stage's rectangle on the screen. Its window is where the mover
// thread put it, even before the class library's bounds have caught up.
// Without a window the bounds count: a docked stage's (or one inside a
// control) are in its parent's client area.
RECT StageOnScreen(TAssistantStage* Stage) {
    RECT R;
    if (const HWND Wnd = Stage->StageWindow(); Wnd && GetWindowRect(Wnd, &R)) return R;
    R = RECT{Stage->Left(), Stage->Top(), Stage->Left() + Stage->Width(), Stage->Top() + Stage->Height()};
    auto* Corners = reinterpret_cast<POINT*>(&R);
    if (Stage->ParentWindow()) MapWindowPoints(Stage->ParentWindow(), nullptr, Corners, 2);
    else if (Stage->Parent() && Stage->Parent()->HandleAllocated()) MapWindowPoints(Stage->Parent()->Handle(), nullptr, Corners, 2);
    return R;
}

// The free space around the stage S inside the area A, and what a balloon
// of W x H with a tail of T needs.
struct TSpace {
    int dL, dT, dR, dB;  // free beside, above, below
    int wL, wR, hT, hB;  // spans that include the stage
    int W, H, NW, NH;
    bool StageAboveScreen;
    bool RightToLeft;
};

TTailPosition PositionBeside(const TSpace& Sp) {
    const bool BottomAligned = (Sp.hT > Sp.hB && Sp.hT < Sp.H) || Sp.StageAboveScreen;
    const bool Right = Sp.RightToLeft ? (Sp.dL < Sp.dR && Sp.dL < Sp.NW) : !(Sp.dR < Sp.dL && Sp.dR < Sp.NW);
    if (Right) return BottomAligned ? tpRightBottom : tpRightTop;
    return BottomAligned ? tpLeftBottom : tpLeftTop;
}

TTailPosition PositionAboveOrBelow(const TSpace& Sp) {
    const bool LeftAligned = Sp.RightToLeft ? (Sp.wL < Sp.wR && Sp.wL < Sp.W) : !(Sp.wR < Sp.wL && Sp.wR < Sp.W);
    const bool Below = Sp.dT < Sp.dB && Sp.dT < Sp.NH;
    if (!Below) return LeftAligned ? tpAboveLeft : tpAboveRight;
    return LeftAligned ? tpBelowLeft : tpBelowRight;
}

void MoveRect(RECT& R, int DX, int DY) {
    R.left += DX;
    R.right += DX;
    R.top += DY;
    R.bottom += DY;
}

bool TailOnHorizontalEdge(TTailPosition P) { return P == tpAboveLeft || P == tpAboveRight || P == tpBelowRight || P == tpBelowLeft; }

}  // namespace

// The caller's panel of a custom balloon: the first panel on the form
// other than ClientPanel.
TCustomPanel* TAssistantBalloon::CallerPanel() const {
    for (int I = 0; I < ControlCount(); ++I) {
        auto* Panel = dynamic_cast<TCustomPanel*>(Controls(I));
        if (Panel && Panel != ClientPanel) return Panel;
    }
    return nullptr;
}

void TAssistantBalloon::UpdateLayout() {
    HandleNeeded();
    GetWorkArea(FWorkArea);
    if (TAssistantStage* S = FStage) FStageRect = StageOnScreen(S);
    FTailSize = FThought ? 60 : 17;
    TCustomPanel* Caller = FKind == bkCustom ? CallerPanel() : nullptr;
    if (Caller) ClientPanel->SetBounds(ClientPanel->Left(), ClientPanel->Top(), Caller->Width(), Caller->Height());
    FBodyWidth = ClientPanel->Width() + 7;
    FBodyHeight = ClientPanel->Height() + 7;
    if (!FFixedTail) FTailPosition = ChooseTailPosition(FKind == bkTips);
    FBodyLeft = FTailPosition == tpRightTop || FTailPosition == tpRightBottom ? FTailSize : 0;
    FBodyTop = FTailPosition == tpBelowRight || FTailPosition == tpBelowLeft ? FTailSize : 0;
    ClientPanel->SetBounds(FBodyLeft + 3, FBodyTop + 3, ClientPanel->Width(), ClientPanel->Height());
    if (Caller) Caller->SetBounds(ClientPanel->Left(), ClientPanel->Top(), ClientPanel->Width(), ClientPanel->Height());
    RECT R;
    ComputeBounds(R);
    SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
    // A hidden balloon and one that is opening keep the opening effect's region.
    if (FSuspended || (FShown && !FZooming)) {
        SetWindowRgn(Handle(), FThought ? CreateThoughtRegion() : CreateSpeechRegion(), TRUE);
        if (FShown) {
            InvalidateRect(Handle(), nullptr, TRUE);
            UpdateWindow(Handle());
        }
    }
}

void TAssistantBalloon::GetWorkArea(RECT& Rect) {
    TAssistantStage* S = FStage;
    if (!FFixedTail && S && !IsPreVirtualScreenWindows() && GetSystemMetrics(SM_CMONITORS) >= 2) {
        // The monitor nearest to the stage, found from its rectangle on the
        // screen (a docked stage's window rectangle is its parent's).
        const RECT Stage = StageOnScreen(S);
        MONITORINFO Info{};
        Info.cbSize = sizeof Info;
        if (HMONITOR M = MonitorFromRect(&Stage, MONITOR_DEFAULTTONEAREST); M && GetMonitorInfoA(M, &Info)) {
            Rect = Info.rcWork;
            return;
        }
    }
    GetDesktopRect(Rect);
}

TTailPosition TAssistantBalloon::ChooseTailPosition(bool PreferSide) {
    TAssistantStage* Stage = FStage;
    if (!Stage || !Stage->Showing()) return tpNone;
    const RECT& S = FStageRect;
    const RECT& A = FWorkArea;
    TSpace Sp;
    Sp.dL = S.left - A.left;
    Sp.dT = S.top - A.top;
    Sp.dR = A.right - S.right;
    Sp.dB = A.bottom - S.bottom;
    Sp.wL = S.right - A.left;
    Sp.wR = A.right - S.left;
    Sp.hT = S.bottom - A.top;
    Sp.hB = A.bottom - S.top;
    Sp.W = FBodyWidth;
    Sp.H = FBodyHeight;
    Sp.NW = FBodyWidth + FTailSize;
    Sp.NH = FBodyHeight + FTailSize;
    Sp.StageAboveScreen = S.top < 0;
    Sp.RightToLeft = UseRightToLeftAlignment();
    if ((PreferSide || Sp.dT < Sp.NH) && std::max(Sp.dL, Sp.dR) >= Sp.NW) return PositionBeside(Sp);
    if (std::max(Sp.dT, Sp.dB) >= Sp.NH) return PositionAboveOrBelow(Sp);
    return PositionBeside(Sp);
}

void TAssistantBalloon::ComputeBounds(RECT& Rect) {
    const RECT& S = FStageRect;
    const RECT& A = FWorkArea;
    const int W = FBodyWidth, H = FBodyHeight, T = FTailSize;
    int Left = 0, Top = 0, Width = W, Height = H;
    switch (FTailPosition) {
    case tpAboveLeft: Left = S.left, Top = S.top - (H + T) + 5, Height = H + T; break;
    case tpAboveRight: Left = S.right - W, Top = S.top - (H + T) + 5, Height = H + T; break;
    case tpRightTop: Left = S.right - 5, Top = S.top, Width = W + T; break;
    case tpRightBottom: Left = S.right - 5, Top = S.bottom - H, Width = W + T; break;
    case tpBelowRight: Left = S.right - W, Top = S.bottom - 5, Height = H + T; break;
    case tpBelowLeft: Left = S.left, Top = S.bottom - 5, Height = H + T; break;
    case tpLeftBottom: Left = S.left - (W + T) + 5, Top = S.bottom - H, Width = W + T; break;
    case tpLeftTop: Left = S.left - (W + T) + 5, Top = S.top, Width = W + T; break;
    default:
        Left = (Screen->Width() - W) / 2;
        Top = (Screen->Height() - H) / 2;
    }
    Rect = RECT{Left, Top, Left + Width, Top + Height};
    // Kept 1 pixel inside the area; one larger than the area keeps its
    // right and bottom edges inside.
    if (Rect.left <= A.left) MoveRect(Rect, A.left - Rect.left + 1, 0);
    if (Rect.right >= A.right) MoveRect(Rect, -(Rect.right - A.right + 1), 0);
    if (Rect.top <= A.top) MoveRect(Rect, 0, A.top - Rect.top + 1);
    if (Rect.bottom >= A.bottom) MoveRect(Rect, 0, -(Rect.bottom - A.bottom + 1));
}

// ---- shapes ----------------------------------------------------------------------

HRGN TAssistantBalloon::CreateSpeechRegion() {
    const RECT& S = FStageRect;
    const RECT& A = FWorkArea;
    const int FW = Width(), FH = Height();
    const TTailPosition P = FTailPosition;
    // The tail's distance from the aligned end of its edge, kept pointing at
    // the (visible part of the) stage after the window was pushed inside.
    int B;
    if (TailOnHorizontalEdge(P)) {
        const int SW = S.right - S.left;
        B = SW > FW ? FW * 3 / 4 : SW * 2 / 3;
        if (S.left <= A.left) B -= A.left - S.left + 1;
        if (S.right >= A.right) B += A.right - S.right - 1;
        if (B < 15) B = 15;
        else if (B > FW) B = FW - 25;
    } else {
        B = 40;
        if (S.top > Top() && (P == tpRightTop || P == tpLeftTop)) B += S.top - Top();
        else if (Top() + FH > S.bottom && (P == tpRightBottom || P == tpLeftBottom)) B += Top() + FH - S.bottom;
        if (A.top >= S.top) B += A.top - S.top + 1;
        if (A.bottom <= S.bottom) B += A.bottom - S.bottom - 1;
        if (B < 15) B = 15;
        else if (B > FH) B = FH - 25;
    }
    POINT Tail[3];
    switch (P) {
    case tpAboveLeft: Tail[0] = {B, FH - 18}, Tail[1] = {B + 10, FH - 18}, Tail[2] = {B, FH - 1}; break;
    case tpAboveRight: Tail[0] = {FW - B - 11, FH - 18}, Tail[1] = {FW - B - 1, FH - 18}, Tail[2] = {FW - B - 1, FH - 1}; break;
    case tpRightTop: Tail[0] = {17, B}, Tail[1] = {17, B + 10}, Tail[2] = {0, B}; break;
    case tpRightBottom: Tail[0] = {17, FH - B - 1}, Tail[1] = {17, FH - B + 9}, Tail[2] = {0, FH - B - 1}; break;
    case tpBelowRight: Tail[0] = {FW - B - 11, 17}, Tail[1] = {FW - B - 1, 17}, Tail[2] = {FW - B - 1, 0}; break;
    case tpBelowLeft: Tail[0] = {B, 17}, Tail[1] = {B + 10, 17}, Tail[2] = {B, 0}; break;
    case tpLeftBottom: Tail[0] = {FW - 18, FH - B - 1}, Tail[1] = {FW - 18, FH - B + 9}, Tail[2] = {FW - 1, FH - B - 1}; break;
    case tpLeftTop: Tail[0] = {FW - 18, B}, Tail[1] = {FW - 18, B + 10}, Tail[2] = {FW - 1, B}; break;
    default: break;
    }
    HRGN Region = CreateRoundRectRgn(FBodyLeft, FBodyTop, FBodyLeft + FBodyWidth, FBodyTop + FBodyHeight, 15, 15);
    if (P != tpNone) {
        HRGN Triangle = CreatePolygonRgn(Tail, 3, WINDING);
        CombineRgn(Region, Region, Triangle, RGN_OR);
        DeleteObject(Triangle);
    }
    return Region;
}

HRGN TAssistantBalloon::CreateThoughtRegion() {
    const RECT& S = FStageRect;
    const RECT& A = FWorkArea;
    const int FW = Width(), FH = Height();
    const TTailPosition P = FTailPosition;
    // The row of circles starts at P0 near the stage and steps toward C, the
    // middle of the content.
    int P0, C;
    if (TailOnHorizontalEdge(P)) {
        P0 = (S.right - S.left) / 2 + 5;
        if (S.left <= A.left) P0 -= A.left - S.left + 1;
        if (S.right >= A.right) P0 += A.right - S.right - 1;
        if (P0 < 15) P0 = 15;
        else if (P0 > FW) P0 = FW - 15;
        C = ClientPanel->Width() / 2;
    } else {
        P0 = 30;
        if (A.top >= S.top) P0 += A.top - S.top + 1;
        if (A.bottom <= S.bottom) P0 += A.bottom - S.bottom - 1;
        if (P0 < 15) P0 = 15;
        else if (P0 > FH) P0 = FH - 15;
        C = ClientPanel->Height() / 2;
    }
    HRGN Region = CreateRoundRectRgn(FBodyLeft, FBodyTop, FBodyLeft + FBodyWidth, FBodyTop + FBodyHeight, 15, 15);
    if (P == tpNone) return Region;
    for (int I = 1; I <= 3; ++I) {
        const int R = 2 * I + 4, D = 18 * I - 10, Along = P0 + ((I - 1) * (C - P0)) / 3;
        POINT Centre{};
        switch (P) {
        case tpAboveLeft: Centre = {Along, FH - D}; break;
        case tpAboveRight: Centre = {FW - Along, FH - D}; break;
        case tpRightTop: Centre = {D, Along}; break;
        case tpRightBottom: Centre = {D, FH - Along}; break;
        case tpBelowRight: Centre = {FW - Along, D}; break;
        case tpBelowLeft: Centre = {Along, D}; break;
        case tpLeftBottom: Centre = {FW - D, FH - Along}; break;
        case tpLeftTop: Centre = {FW - D, Along}; break;
        default: break;
        }
        HRGN Circle = CreateEllipticRgn(Centre.x - R, Centre.y - R, Centre.x + R, Centre.y + R);
        CombineRgn(Region, Region, Circle, RGN_OR);
        DeleteObject(Circle);
    }
    return Region;
}
