#include "vcl/Forms.h"

#include "vcl/Office97Btn.h"

#include "win32/window.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

using namespace pellumo::win32;

namespace vcl {

TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

namespace {

// The end of the program: other threads and processes can no longer reach it
// with a sent message; the forms go, while the application and its error box
// are still there for their OnDestroy; then the application; and last the
// display is left alone by the program's other threads, before anything of
// it is taken down.
void FinalizeApplication() {
    TApplication* app = Application;
    if (!app) return;
    StopTakingMessages();
    while (app->ComponentCount() > 0) TObject::Free(app->Components(app->ComponentCount() - 1));
    Application = nullptr;
    TObject::Free(app);
    DetachDisplay();
}

}  // namespace

// ---- TCustomForm ---------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    // Its components are being set up until AfterConstruction runs Loaded.
    FComponentState.Include(TComponentStateItem::csLoading);
    FVisible = false;
    FWidth = 320;
    FHeight = 240;
}

TCustomForm::~TCustomForm() {
    FCanvas.reset();
    if (FCanvasDC && FHandle) ReleaseDC(FHandle, FCanvasDC);
    if (Application && Application->FMainForm == this) Application->FMainForm = nullptr;
}

void TCustomForm::AfterConstruction() {
    LoadedTree();
    if (!OnCreate) return;
    try {
        OnCreate(this);
    } catch (...) {
        if (Application) Application->HandleException(std::current_exception());
    }
}

void TCustomForm::BeforeDestruction() {
    if (OnDestroy) {
        try {
            OnDestroy(this);
        } catch (...) {
            if (Application) Application->HandleException(std::current_exception());
        }
    }
    TWinControl::BeforeDestruction();
}

namespace {

// The window styles of a border style.
void StylesOf(TFormBorderStyle BorderStyle, DWORD& Style, DWORD& ExStyle) {
    switch (BorderStyle) {
    case TFormBorderStyle::bsNone: Style = WS_POPUP; break;
    case TFormBorderStyle::bsSizeable: Style = WS_OVERLAPPEDWINDOW; break;
    case TFormBorderStyle::bsSizeToolWin:
        Style = WS_OVERLAPPEDWINDOW;
        ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case TFormBorderStyle::bsToolWindow:
        Style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        ExStyle |= WS_EX_TOOLWINDOW;
        break;
    default: Style = WS_POPUP | WS_CAPTION | WS_SYSMENU; break;
    }
}

}  // namespace

void TCustomForm::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.WndParent = nullptr;
    StylesOf(FBorderStyle, Params.Style, Params.ExStyle);
    if (FFormStyle == TFormStyle::fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
    if (Position == TPosition::poScreenCenter && Screen) {
        Params.X = (Screen->Width() - FWidth) / 2;
        Params.Y = (Screen->Height() - FHeight) / 2;
        FLeft = Params.X;
        FTop = Params.Y;
    }
}

// The form keeps its size; what its frames leave of it changes, and the
// aligned controls follow.
void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    AlignControls();
}

RECT TCustomForm::FrameRect() const {
    DWORD style = 0, exStyle = 0;
    if (FHandle) {
        style = static_cast<DWORD>(GetWindowLongA(FHandle, GWL_STYLE));
        exStyle = static_cast<DWORD>(GetWindowLongA(FHandle, GWL_EXSTYLE));
    } else {
        StylesOf(FBorderStyle, style, exStyle);
    }
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return r;
}

int TCustomForm::ClientWidth() const {
    const RECT frame = FrameRect();
    return std::max<int>(FWidth - (frame.right - frame.left), 0);
}

int TCustomForm::ClientHeight() const {
    const RECT frame = FrameRect();
    return std::max<int>(FHeight - (frame.bottom - frame.top), 0);
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
    if (Value == FFormStyle) return;
    FFormStyle = Value;
    if (FHandle)
        SetWindowPos(FHandle, Value == TFormStyle::fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TWindowState TCustomForm::WindowState() const {
    return FHandle && IsIconic(FHandle) ? TWindowState::wsMinimized : TWindowState::wsNormal;
}

void TCustomForm::SetWindowState(TWindowState Value) {
    if (!FHandle) return;
    if (Value == TWindowState::wsMinimized) ShowWindow(FHandle, SW_MINIMIZE);
    else if (IsIconic(FHandle)) ShowWindow(FHandle, SW_RESTORE);
}

TCanvas* TCustomForm::Canvas() {
    if (!FCanvas) {
        FCanvasDC = GetDC(Handle());
        FCanvas = std::make_unique<TCanvas>();
        FCanvas->SetHandle(FCanvasDC);
    }
    return FCanvas.get();
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& Action) {
    if (OnClose) OnClose(this, Action);
}

void TCustomForm::SetModalResult(TModalResult Value) {
    FModalResult = Value;
    // The result may come from outside any message of the loop (a native
    // control's click, a message sent from elsewhere): wake the loop, so it
    // sees the result now rather than at the next input.
    if (FModal && Value != mrNone && FHandle) PostMessageA(FHandle, WM_NULL, 0, 0);
}

void TCustomForm::Close() {
    if (FModal) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    if (action == TCloseAction::caNone) return;
    if (Application && Application->MainForm() == this) Application->Terminate();
    else if (action == TCloseAction::caHide) Hide();
    else if (action == TCloseAction::caMinimize) SetWindowState(TWindowState::wsMinimized);
    else Release();
}

void TCustomForm::Release() {
    if (FHandle) PostMessageA(FHandle, CM_RELEASE, 0, 0);
}

TModalResult TCustomForm::ShowModal() {
    if (Visible() || !Enabled() || FModal) throw Exception("Cannot make a visible window modal");
    // A program that is ending opens no dialog that would hold it up.
    if (Application && Application->Terminated()) {
        FModalResult = mrCancel;
        return FModalResult;
    }
    FModal = true;
    FModalResult = mrNone;
    // The other windows of the program take no input while the form is up.
    std::vector<HWND> disabled;
    const HWND self = Handle();
    for (HWND w : LocalTopLevelWindows()) {
        if (w != self && IsWindowVisible(w) && IsWindowEnabled(w)) {
            EnableWindow(w, FALSE);
            disabled.push_back(w);
        }
    }
    auto endModal = [&] {
        for (HWND w : disabled) EnableWindow(w, TRUE);
        Hide();
        FModal = false;
    };
    try {
        Show();
        for (;;) {
            Application->HandleMessage();
            if (Application->Terminated()) FModalResult = mrCancel;
            if (FModalResult == mrNone) continue;
            TCloseAction action = TCloseAction::caHide;
            if (!Application->Terminated()) {
                if (CloseQuery()) DoClose(action);
                else action = TCloseAction::caNone;
            }
            if (action != TCloseAction::caNone) break;
            FModalResult = mrNone;
        }
    } catch (...) {
        endModal();
        throw;
    }
    endModal();
    return FModalResult;
}

void TCustomForm::BringToFront() {
    if (FHandle) SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
    FActiveControl = Control;
    FocusActiveControl();
}

namespace {

// The windowed controls inside Parent in tab order, depth first.
void AddTabOrder(TWinControl* Parent, std::vector<TWinControl*>& List) {
    std::vector<TWinControl*> children;
    for (int i = 0; i < Parent->ControlCount(); ++i)
        if (auto* c = dynamic_cast<TWinControl*>(Parent->Controls(i))) children.push_back(c);
    std::stable_sort(children.begin(), children.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder < b->TabOrder; });
    for (TWinControl* c : children) {
        List.push_back(c);
        AddTabOrder(c, List);
    }
}

// Shown and enabled, with every container up to the form.
bool CanFocusIn(TWinControl* Control, TCustomForm* Form) {
    for (TControl* c = Control; c && c != Form; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

}  // namespace

void TCustomForm::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    std::vector<TWinControl*> list;
    AddTabOrder(this, list);
    const int n = static_cast<int>(list.size());
    if (n == 0) return;
    const auto at = std::find(list.begin(), list.end(), CurControl);
    const int step = GoForward ? 1 : -1;
    const int start = at != list.end() ? static_cast<int>(at - list.begin()) : GoForward ? -1 : n;
    for (int k = 1; k <= n; ++k) {
        TWinControl* c = list[static_cast<size_t>(((start + k * step) % n + n) % n)];
        if ((!CheckTabStop || c->TabStop) && CanFocusIn(c, this)) {
            SetActiveControl(c);
            return;
        }
    }
}

void TCustomForm::FocusActiveControl() {
    if (!FActiveControl || !FHandle || !IsWindowVisible(FHandle) || !FActiveControl->Visible()) return;
    ::SetFocus(FActiveControl->Handle());
}

void TCustomForm::ControlRemoved(TControl* AControl) {
    if (AControl == FActiveControl) FActiveControl = nullptr;
}

void TCustomForm::SetFocus() {
    if (FHandle) SetActiveWindow(FHandle);
}

void TCustomForm::SetVisible(bool Value) {
    TWinControl::SetVisible(Value);
    if (!Value) return;
    BringToFront();
    FocusActiveControl();
    if (Application && Application->MainForm() == this) Application->MainFormShown();
}

void TCustomForm::VisibleChanged() {
    if (FVisible) DoShow();
    else DoHide();
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::Activate() {
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_CLOSE:
        Close();
        Message.Result = 0;
        return;
    case WM_SYSCOMMAND:
        if ((Message.WParam & 0xFFF0) == SC_MINIMIZE && Application && Application->MainForm() == this) {
            Application->Minimize();
            Message.Result = 0;
            return;
        }
        break;
    case WM_SIZE:
        // Minimized by the display: the application goes with its main form.
        if (Message.WParam == SIZE_MINIMIZED && Application && Application->MainForm() == this &&
            Application->Handle() && !IsIconic(Application->Handle())) {
            Application->Minimize();
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(Message.WParam) == WA_INACTIVE) {
            Deactivate();
        } else {
            FocusActiveControl();
            Activate();
        }
        break;
    case CM_RELEASE:
        TObject::Free(this);
        return;
    case CM_SELECTNEXT:
        SelectNext(FindControl(reinterpret_cast<HWND>(Message.LParam)), Message.WParam != 0, true);
        Message.Result = 0;
        return;
    }
    TWinControl::Dispatch(Message);
}

// ---- dialog keys ----------------------------------------------------------------------

namespace {

TCustomForm* FormOf(TControl* Control) {
    while (Control && !dynamic_cast<TCustomForm*>(Control)) Control = Control->Parent();
    return static_cast<TCustomForm*>(Control);
}

// The first visible, enabled button on Parent (or deeper) that Wanted takes.
TOffice97Button* FindButton(TWinControl* Parent, const std::function<bool(TOffice97Button*)>& Wanted) {
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl* c = Parent->Controls(i);
        if (!c->Visible() || !c->Enabled()) continue;
        if (auto* button = dynamic_cast<TOffice97Button*>(c)) {
            if (Wanted(button)) return button;
        } else if (auto* inner = dynamic_cast<TWinControl*>(c)) {
            if (TOffice97Button* found = FindButton(inner, Wanted)) return found;
        }
    }
    return nullptr;
}

// The character after the caption's single "&" ("&&" is a plain "&"); 0: none.
char AccessKey(const std::string& Caption) {
    for (size_t i = 0; i + 1 < Caption.size(); ++i) {
        if (Caption[i] != '&') continue;
        if (Caption[i + 1] != '&') return Caption[i + 1];
        ++i;
    }
    return 0;
}

}  // namespace

bool DialogChar(TWinControl* Control, char Key) {
    TCustomForm* form = FormOf(Control);
    if (!form) return false;
    TOffice97Button* button = nullptr;
    if (Key == 27) {
        button = FindButton(form, [](TOffice97Button* b) { return b->Cancel; });
    } else if (static_cast<unsigned char>(Key) > ' ' &&
               (Control == form || dynamic_cast<TOffice97Button*>(Control))) {
        // Elsewhere (an edit) the character is text.
        const auto upper = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
        button = FindButton(form, [&](TOffice97Button* b) {
            const char k = AccessKey(b->Caption());
            return k && upper(k) == upper(Key);
        });
    }
    if (!button) return false;
    button->Click();
    return true;
}

// ---- TApplication -------------------------------------------------------------------

// The application window's own messages: minimize, restore and close of the
// whole program.
LRESULT TApplication::AppWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SYSCOMMAND && Application) {
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: Application->Minimize(); return 0;
        case SC_RESTORE: Application->Restore(); return 0;
        }
    }
    // Hidden while minimized (into the notification area): the program
    // leaves the taskbar, and its forms' own entries with it.
    if (msg == WM_SHOWWINDOW && !wParam && IsIconic(hwnd) && Application) Application->HideMinimizedForms();
    if (msg == WM_CLOSE && Application) {
        if (Application->MainForm()) Application->MainForm()->Close();
        else Application->Terminate();
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), FIcon(std::make_unique<TIcon>()) {
    FIcon->OnChange = [this](TObject*) { IconChanged(); };
}

TApplication::~TApplication() {
    SetExceptionHandler(nullptr);
    while (ComponentCount() > 0) TObject::Free(Components(ComponentCount() - 1));
    if (FHandle) DestroyWindow(FHandle);
}

void TApplication::Initialize() {
    if (FHandle) return;
    if (!HasDisplayDriver()) InstallDriver(MakeQtDriver());
    InitGuiThread();
    WindowSpec spec;
    spec.className = "TApplication";
    spec.text = FTitle;
    spec.style = WS_POPUP;
    spec.proc = AppWindowProc;
    spec.displayed = false;
    FHandle = CreateWindowFromSpec(spec);
    IconChanged();
    SetExceptionHandler([this](std::exception_ptr e) { HandleException(e); });
    // Forms are freed (OnDestroy runs) when the program ends; the window
    // core's state is never taken down, so it is still there then.
    if (this == Application) std::atexit(FinalizeApplication);
}

void TApplication::SetTitle(const std::string& Value) {
    FTitle = Value;
    SetApplicationTitle(Value);
    if (FHandle) SetWindowTextA(FHandle, Value.c_str());
}

void TApplication::Run() {
    if (!FMainForm) return;
    if (ShowMainForm) FMainForm->Show();
    if (FMainForm->Visible()) MainFormShown();
    // What was posted before the quit is handled before it, as on Windows;
    // being handled while the program ends, it opens nothing.
    while (!QuitTaken()) HandleMessage();
    // The forms are freed after this: what their OnDestroy would show goes
    // to stderr, and the end waits for no one.
    MarkEnding();
    // The program ends after this: registered again, the forms are freed
    // first at exit, before anything made while the program ran is gone.
    if (this == Application) std::atexit(FinalizeApplication);
}

// The first showing of the main form gives the program its taskbar button:
// the application window becomes visible (it is never displayed itself).
void TApplication::MainFormShown() {
    if (FHandleShown || !FHandle) return;
    FHandleShown = true;
    ShowWindow(FHandle, SW_SHOWNOACTIVATE);
}

void TApplication::IconChanged() {
    if (FHandle) SetApplicationIcon(FIcon->Handle());
}

void TApplication::Terminate() { PostQuitMessage(0); }

bool TApplication::Terminated() const { return Ending(); }

bool TApplication::ProcessMessage(MSG& Msg) {
    if (!PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
    // The quit goes to no window; taking it marked the program ending.
    if (Msg.message == WM_QUIT) return true;
    TranslateMessage(&Msg);
    DispatchMessageA(&Msg);
    return true;
}

void TApplication::ProcessMessages() {
    MSG msg;
    // A quit ends the pass; the ending state tells the loops around it.
    while (ProcessMessage(msg) && msg.message != WM_QUIT) {
    }
}

void TApplication::HandleMessage() {
    // A quit taken by a loop inside a handler (one that a look at the queue
    // ran for a sent message, say) comes no more: the loop ends by the
    // ending state, and waits only while the quit is still to come.
    MSG msg;
    if (!ProcessMessage(msg) && !QuitTaken()) WaitMessage();
}

void TApplication::Minimize() {
    if (!FHandle || IsIconic(FHandle)) return;
    ShowWindow(FHandle, SW_MINIMIZE);
    FMinimizedForms.clear();
    for (HWND w : LocalTopLevelWindows()) {
        if (w != FHandle && IsWindowVisible(w) && !IsIconic(w)) {
            FMinimizedForms.push_back(w);
            ShowWindow(w, SW_MINIMIZE);
        }
    }
    if (OnMinimize) OnMinimize(this);
}

void TApplication::HideMinimizedForms() {
    for (HWND w : FMinimizedForms)
        if (IsWindow(w)) ShowWindow(w, SW_HIDE);
}

void TApplication::Restore() {
    if (!FHandle || !IsIconic(FHandle)) return;
    ShowWindow(FHandle, SW_RESTORE);
    for (HWND w : FMinimizedForms)
        if (IsWindow(w)) ShowWindow(w, SW_RESTORE);
    FMinimizedForms.clear();
    if (OnRestore) OnRestore(this);
}

void TApplication::BringToFront() {
    HWND w = GetActiveWindow();
    if (!w && FMainForm && FMainForm->HandleAllocated()) w = FMainForm->Handle();
    if (w) SetForegroundWindow(w);
}

bool TApplication::HelpContext(int Context) {
    bool callHelp = true;
    if (!OnHelp) return false;
    return OnHelp(1, Context, callHelp);
}

void TApplication::NormalizeAllTopMosts() {
    for (HWND w : pellumo::win32::LocalTopLevelWindows()) {
        if (w != FHandle && IsWindowVisible(w) && (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST))
            SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
}

void TApplication::HandleException(std::exception_ptr E) {
    try {
        if (OnException) OnException(this, E);
        else ShowException(E);
    } catch (...) {
    }
}

void TApplication::ShowException(std::exception_ptr E) {
    std::string text = ExceptionText(E);
    // As the class library does: a message gets a closing full stop.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    MessageBoxA(nullptr, text.c_str(), FTitle.c_str(), MB_OK | MB_ICONERROR);
}

// ---- TScreen -----------------------------------------------------------------------

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TCustomForm* TScreen::ActiveForm() const { return dynamic_cast<TCustomForm*>(TWinControl::FromHandle(GetActiveWindow())); }

}  // namespace vcl
