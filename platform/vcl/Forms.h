// Forms, the application object and the screen.
#pragma once

#include "vcl/Controls.h"
#include "vcl/Icons.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TPosition { poDesigned, poScreenCenter };

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// A top-level window. Derived forms build their components in their
// constructor (one InitComponents); OnCreate runs once the form is complete
// (AfterConstruction), OnDestroy before it is taken apart (Free).
class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // The border style decides the window's caption and frames; set it
    // before the client size, which is what they leave of the form's size.
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    int ClientWidth() const override;
    int ClientHeight() const override;
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value);
    TWindowState WindowState() const;
    void SetWindowState(TWindowState Value);
    TPosition Position = TPosition::poDesigned;
    bool Scaled = true;
    bool KeyPreview = false;
    bool ShowHint = false;

    TCanvas* Canvas();
    TModalResult ModalResult() const { return FModalResult; }
    // While the form is modal, a result ends its loop at once.
    void SetModalResult(TModalResult Value);
    bool Modal() const { return FModal; }

    // The control that has (or gets, once the form is active) the keyboard focus.
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Control);
    // Gives the focus to the control after (GoForward) or before CurControl
    // in the tab order, wrapping around; hidden and disabled controls (or
    // those in a hidden or disabled container) are left out, and those
    // without TabStop when CheckTabStop. CurControl outside the order starts
    // it from its first (last) control.
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

    void Close();
    void Release();
    virtual bool CloseQuery();
    TModalResult ShowModal();
    void BringToFront();
    void SetFocus();

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    void Dispatch(TMessage& Message) override;
    void SetVisible(bool Value) override;
    bool PreviewsKeys() const override { return KeyPreview; }

protected:
    void ControlRemoved(TControl* AControl) override;
    // The keyboard goes to ActiveControl's window while the form is shown.
    void FocusActiveControl();
    void CreateParams(TCreateParams& Params) override;
    void VisibleChanged() override;
    virtual void DoClose(TCloseAction& Action);
    // OnShow and OnHide, as the form's Visible changes.
    virtual void DoShow();
    virtual void DoHide();
    // OnActivate and OnDeactivate, as the form's window gains or loses activation.
    virtual void Activate();
    virtual void Deactivate();

private:
    // The window rectangle around an empty client area at 0, 0: the caption
    // and frames of the window, or of the border style before it exists.
    RECT FrameRect() const;
    TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
    TFormStyle FFormStyle = TFormStyle::fsNormal;
    TModalResult FModalResult = mrNone;
    bool FModal = false;
    TWinControl* FActiveControl = nullptr;
    std::unique_ptr<TCanvas> FCanvas;
    HDC FCanvasDC = nullptr;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

using TExceptionEvent = std::function<void(TObject* Sender, std::exception_ptr E)>;
// Command HELP_CONTEXT (1) with the context in Data.
using THelpEvent = std::function<bool(WORD Command, int Data, bool& CallHelp)>;

// The application object: its hidden window carries the title and the
// minimized state of the whole program (IsIconic on Handle). It never
// appears on the display, but it is visible while the program has a
// taskbar button: from the first showing of the main form until something
// hides it (the notification icon's minimize).
class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // Starts the display, makes this thread the GUI thread and creates the
    // hidden application window.
    void Initialize();
    std::string Title() const { return FTitle; }
    // The full path of the running executable; its folder is the program's directory.
    std::string ExeName() const;
    void SetTitle(const std::string& Value);
    HWND Handle() const { return FHandle; }
    // The program's icon; the display shows it for every window.
    TIcon* Icon() const { return FIcon.get(); }
    TCustomForm* MainForm() const { return FMainForm; }
    bool ShowMainForm = true;
    // The program is ending: the window core's ending state (a quit posted
    // or taken, a session-end signal, or the end of Run). Nothing new opens
    // then; Run itself goes on until the quit is taken.
    bool Terminated() const;

    template <class T>
    void CreateForm(T*& Reference) {
        Reference = new T(this);
        Reference->AfterConstruction();
        if (!FMainForm) FMainForm = Reference;
    }

    void Run();
    void Terminate();
    void ProcessMessages();
    void HandleMessage();
    void Minimize();
    void Restore();
    void BringToFront();
    // Help for a help context: OnHelp shows it (there is no help viewer of
    // the system's own); false when nothing showed it.
    bool HelpContext(int Context);
    THelpEvent OnHelp;
    // The program's shown topmost windows stop being topmost (a modal
    // dialog is to come in front of them).
    void NormalizeAllTopMosts();
    // The error box: OnException when assigned, else a message box with the
    // title and the error's text.
    void HandleException(std::exception_ptr E);
    void ShowException(std::exception_ptr E);

    TNotifyEvent OnMinimize;
    TNotifyEvent OnRestore;
    TExceptionEvent OnException;

private:
    bool ProcessMessage(MSG& Msg);
    void MainFormShown();
    void HideMinimizedForms();
    static LRESULT AppWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void IconChanged();
    friend class TCustomForm;
    std::string FTitle;
    HWND FHandle = nullptr;
    std::unique_ptr<TIcon> FIcon;
    bool FHandleShown = false;
    TCustomForm* FMainForm = nullptr;
    std::vector<HWND> FMinimizedForms;
};

class TScreen : public TComponent {
public:
    using TComponent::TComponent;
    int Width() const;
    int Height() const;
    // The form whose window is active, or nullptr.
    TCustomForm* ActiveForm() const;
};

extern TApplication* Application;
extern TScreen* Screen;

}  // namespace vcl
