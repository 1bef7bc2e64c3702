/*
 * Runs the skinned main window of an FM radio, whose look is one bitmap in ImageWorkArea that is
 * redrawn piece by piece by copying rectangles out of hidden pictures. Mouse events are hit-tested
 * against the FMButtons table, and most buttons are turned into a key character and passed through
 * HandleKey, the same path the keyboard takes, to the engine objects TheMainInfo and
 * FMCaptureInfo. Two fields gate every command: FState (idle, seeking, recording or in a dialog)
 * and FKeypadMode (memo, number or set-memo). FormCreate must build both engine objects before any
 * command runs, and FormDestroy saves settings before it frees them. Remote-control messages
 * either suspend the engine or steer the settings dialog while it is open.
 */
#include "fm/window/UIForm.h"

#include "fm/engine/CaptureInfo.h"
#include "fm/engine/MainInfo.h"
#include "fm/window/About.h"
#include "fm/window/Setup.h"
#include "fm/window/UIInfo.h"
#include "vcl/ComCtrls.h"

#include <cctype>
#include <cstddef>
#include <exception>
#include <initializer_list>
#include <sstream>
#include <string>

using namespace vcl;

// The window's shape as the form resource stores it (generated at build time).
extern const unsigned char MainFormMaskData[];
extern const std::size_t MainFormMaskDataSize;

TMainForm* MainForm = nullptr;
WNDPROC OldMainWndProc = nullptr;
UINT FMRestoreMsg = 0;

namespace {

// Background of the frequency and FM displays. The frequency canvas brush is set to it, so
// FillRect in DrawFrequency clears to this colour.
constexpr TColor DisplayColor = 0xFFBC84;

// Converts a button's RECT from the FMButtons table into the TRect that CopyToSkin takes.
TRect AreaOf(int Button) {
    const RECT& a = FMButtons[Button].Area;
    return Rect(a.left, a.top, a.right, a.bottom);
}

// Carriage return is the keypad's enter key. These are exactly the characters sent to the engine's
// keypad handlers while the radio is idle.
bool IsKeypadKey(char Key) {
    return Key == '\r' || Key == '*' || Key == '+' || Key == '-' || Key == '.' || (Key >= '0' && Key <= '9');
}

// Buttons 19 to 30 form the keypad panel: 19 to 28 are the digits, 29 is the point and 30 is enter
// (see KeypadClick).
bool IsKeypadButton(int Button) { return Button >= 19 && Button <= 30; }

void SetDisabled(std::initializer_list<int> Buttons, bool Value) {
    for (int n : Buttons) FMButtons[n].Disabled = Value;
}

void SetKeypadDisabled(bool Value) {
    // Starts at 18, so the keypad-mode toggle button is disabled together with the twelve keypad
    // buttons.
    for (int n = 18; n <= 30; ++n) FMButtons[n].Disabled = Value;
}

}  // namespace

// ---- the form ------------------------------------------------------------------------

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner) { InitComponents(); }

// The component name doubles as the resource name, so "ImageOriginal" loads
// ":/fm/ImageOriginal.png". These pictures are never shown; they only serve as copy sources for
// the skin.
TImage* TMainForm::HiddenPicture(const char* Name, int Width, int Height) {
    TImage* image = new TImage(this);
    image->Name = Name;
    image->SetParent(this);
    image->SetBounds(0, 0, Width, Height);
    image->SetVisible(false);
    image->Picture()->LoadFromFile(std::string(":/fm/") + Name + ".png");
    return image;
}

void TMainForm::InitComponents() {
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetCaption("FM Form");
    Scaled = false;
    SetBounds(403, 163, 400, 120);
    SetColor(clBtnFace);
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    OnKeyPress = [this](TObject* Sender, char& Key) { FormKeyPress(Sender, Key); };

    // The one visible picture. Every Draw method paints into its bitmap.
    ImageWorkArea = new components::TShapeImage(this);
    ImageWorkArea->Name = "ImageWorkArea";
    ImageWorkArea->SetParent(this);
    ImageWorkArea->SetBounds(0, 0, 400, 120);
    ImageWorkArea->SetAlign(TAlign::alClient);
    ImageWorkArea->SetAutoSize(true);
    ImageWorkArea->SetMoveable(true);
    {
        // The generated mask bytes are wrapped in a stream, because the mask's ReadData reads from
        // a stream.
        std::istringstream mask(std::string(reinterpret_cast<const char*>(MainFormMaskData), MainFormMaskDataSize));
        ImageWorkArea->GetMask()->ReadData(mask);
    }
    ImageWorkArea->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        ImageWorkAreaMouseDown(Sender, Button, Shift, X, Y);
    };
    ImageWorkArea->OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) {
        ImageWorkAreaMouseMove(Sender, Shift, X, Y);
    };
    ImageWorkArea->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        ImageWorkAreaMouseUp(Sender, Button, Shift, X, Y);
    };

    ImageOriginal = HiddenPicture("ImageOriginal", 400, 120);
    ImageMouseMoveOver = HiddenPicture("ImageMouseMoveOver", 400, 120);
    ImageMouseDown = HiddenPicture("ImageMouseDown", 400, 120);
    ImageDisable = HiddenPicture("ImageDisable", 400, 120);
    ImageMemoNormal = HiddenPicture("ImageMemoNormal", 75, 80);
    ImageMemoMouseOver = HiddenPicture("ImageMemoMouseOver", 75, 80);
    ImageMemoMouseDown = HiddenPicture("ImageMemoMouseDown", 75, 80);
    ImageNumNormal = HiddenPicture("ImageNumNormal", 75, 80);
    ImageNumMouseOver = HiddenPicture("ImageNumMouseOver", 75, 80);
    ImageNumMouseDown = HiddenPicture("ImageNumMouseDown", 75, 80);
    ImageReceiveStatus = HiddenPicture("ImageReceiveStatus", 14, 11);
    ImageRecordStatus = HiddenPicture("ImageRecordStatus", 14, 11);
    ImageSearchStatus = HiddenPicture("ImageSearchStatus", 14, 11);
    ImageMemoStatus = HiddenPicture("ImageMemoStatus", 11, 11);
    ImageNumStatus = HiddenPicture("ImageNumStatus", 11, 11);
    ImageSetMemoStatus = HiddenPicture("ImageSetMemoStatus", 14, 11);
    ImageVolumeNormal = HiddenPicture("ImageVolumeNormal", 11, 59);
    ImageVolumeMoveOver = HiddenPicture("ImageVolumeMoveOver", 11, 59);
    ImageVolumeDown = HiddenPicture("ImageVolumeDown", 11, 59);
    ImageVolumeEmpty = HiddenPicture("ImageVolumeEmpty", 17, 43);
    ImageVolumeFull = HiddenPicture("ImageVolumeFull", 17, 43);
    ImageMuteOffNormal = HiddenPicture("ImageMuteOffNormal", 17, 15);
    ImageMuteOffMoveOver = HiddenPicture("ImageMuteOffMoveOver", 17, 15);
    ImageMuteOffDown = HiddenPicture("ImageMuteOffDown", 17, 15);
    ImageMuteOnNormal = HiddenPicture("ImageMuteOnNormal", 17, 15);
    ImageMuteOnMoveOver = HiddenPicture("ImageMuteOnMoveOver", 17, 15);
    ImageMuteOnDown = HiddenPicture("ImageMuteOnDown", 17, 15);

    ImageFrequency = new TImage(this);
    ImageFrequency->Name = "ImageFrequency";
    ImageFrequency->SetParent(this);
    ImageFrequency->SetBounds(193, 55, 70, 28);

    ImageFM = new TImage(this);
    ImageFM->Name = "ImageFM";
    ImageFM->SetParent(this);
    ImageFM->SetBounds(179, 56, 14, 14);

    // Kept invisible: its caption only stores the text that DrawFrequency renders onto
    // ImageFrequency. The engine writes into it through FFreqLabel.
    LabelFrequency = new TLabel(this);
    LabelFrequency->Name = "LabelFrequency";
    LabelFrequency->SetParent(this);
    LabelFrequency->SetAutoSize(false);
    LabelFrequency->SetBounds(198, 59, 59, 28);
    LabelFrequency->SetVisible(false);
    LabelFrequency->SetAlignment(TAlignment::taRightJustify);
    LabelFrequency->Font()->SetName("Arial");
    LabelFrequency->Font()->SetHeight(-24);
    LabelFrequency->Font()->SetStyle({fsBold, fsItalic});
    LabelFrequency->SetCaption("103.3");

    SlidingText1 = new components::TSlidingText(this);
    SlidingText1->Name = "SlidingText1";
    SlidingText1->SetParent(this);
    SlidingText1->SetBounds(215, 37, 58, 22);
    SlidingText1->SetSpeedInterval(200);
    SlidingText1->SetTextColor(clRed);
    SlidingText1->SetColor(DisplayColor);
    SlidingText1->SetBevelOuter(bvNone);
    SlidingText1->Font()->SetName("Arial");
    SlidingText1->Font()->SetHeight(-11);
    SlidingText1->SetStartPosition(1);
    SlidingText1->SetText("Sliding Text");

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->Name = "PopupMenu1";
    PopupMenu1->OwnerDraw = true;  // the flat look
    Restore1 = new TMenuItem(this);
    Restore1->Name = "Restore1";
    Restore1->SetCaption("Restore");
    Restore1->OnClick = [this](TObject* Sender) { Restore1Click(Sender); };
    PopupMenu1->Items()->Add(Restore1);
    Exit1 = new TMenuItem(this);
    Exit1->Name = "Exit1";
    Exit1->SetCaption("Exit");
    Exit1->OnClick = [this](TObject* Sender) { Exit1Click(Sender); };
    PopupMenu1->Items()->Add(Exit1);

    TrayIcon1 = new components::TTrayIcon(this);
    TrayIcon1->Name = "TrayIcon1";
    TrayIcon1->SetPopupMenu(PopupMenu1);
    TrayIcon1->OnClick = [this](TObject* Sender) { TrayIcon1Click(Sender); };

    // Set-memo mode expires after 5000 ms if no preset key follows (see SetMemoTimerTimer).
    SetMemoTimer = new TTimer(this);
    SetMemoTimer->Name = "SetMemoTimer";
    SetMemoTimer->SetEnabled(false);
    SetMemoTimer->SetInterval(5000);
    SetMemoTimer->SetOnTimer([this](TObject* Sender) { SetMemoTimerTimer(Sender); });
}

void TMainForm::Dispatch(TMessage& Message) {
    // Remote-control messages are consumed here and never reach the base dispatch.
    if (Message.Msg == WM_FMREMOTE) {
        RemoteControlMessage(Message);
        return;
    }
    // The session-end handler runs first, and the message then still goes through normal dispatch.
    if (Message.Msg == WM_ENDSESSION) WMEndSession(Message);
    TForm::Dispatch(Message);
}

void TMainForm::WMEndSession(TMessage& Message) {
    // A seek on a band without a station would never end: cancel it as its
    // own key does.
    if (Message.WParam != 0 && (FState == rsSeekUp || FState == rsSeekDown)) Seek(FState == rsSeekUp);
}

// ---- life of the window -----------------------------------------------------------------

void TMainForm::FormCreate(TObject*) {
    // RegisterWindowMessageA gives the same id to every process that registers this string.
    // MainWndProc passes it to RestoreMessageWndProc.
    FMRestoreMsg = RegisterWindowMessageA("Norvik_FM");
    // Subclasses the window. The previous procedure is kept so that MainWndProc can chain to it
    // and FormDestroy can put it back.
    OldMainWndProc = reinterpret_cast<WNDPROC>(
        SetWindowLongA(Handle(), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWndProc)));

    // Drawing starts from the untouched skin. All later Draw calls modify this copy.
    ImageWorkArea->Picture()->Assign(ImageOriginal->Picture());

    TheMainInfo = new TMainInfo(this);
    MainView = this;
    try {
        TheMainInfo->LoadSettings();
    } catch (...) {
        // A damaged settings key must not keep the radio from starting: the
        // values read so far stay, the rest keep the engine's defaults.
        Application->HandleException(std::current_exception());
    }
    // Must happen before TuneLastChannel, so the engine has a label to write typed or tuned
    // frequencies into.
    TheMainInfo->FFreqLabel = LabelFrequency;

    FMCaptureInfo = new TFMCaptureInfo(this);
    FMCaptureInfo->SetFileName("");

    // With no device, the radio only reports the hardware error and keeps running without a graph.
    if (FMCaptureInfo->FindDevices()) {
        if (!FMCaptureInfo->StartFM()) Application->Terminate();
        TheMainInfo->TuneLastChannel();
    } else {
        ShowHardwareError(1);
    }

    ControlStyle.Include(csOpaque);

    FKeypadMode = kmNum;
    DrawKeypad();
    FState = rsIdle;
    DrawStateIcon();

    // Makes buttons 15 and 16 hot in turn and then none. Each DrawHover repaints the previous hot
    // button normally, so both volume buttons end up drawn from the volume picture and no button
    // is left hot.
    HotButton = 15;
    DrawHover();
    HotButton = 16;
    DrawHover();
    HotButton = 0;
    DrawHover();

    DrawMute();
    DrawVolume();

    TCanvas* frequency = ImageFrequency->Canvas();
    frequency->Brush()->SetColor(DisplayColor);
    frequency->Font()->SetStyle({fsBold, fsItalic});
    frequency->Font()->SetSize(18);
    frequency->Font()->SetName("Arial");

    TCanvas* fm = ImageFM->Canvas();
    fm->Brush()->SetColor(DisplayColor);
    fm->Font()->SetSize(8);
    fm->Font()->SetName("Arial");
    fm->FillRect(Rect(0, 0, 14, 14));
    fm->TextOut(0, 0, "FM");
    // The FM mark is drawn once into its small image and copied into the skin at the same place
    // the image occupies.
    CopyToSkin(Rect(179, 56, 193, 70), ImageFM, Rect(0, 0, 14, 14));

    DrawFrequency();
}

void TMainForm::FormDestroy(TObject*) {
    // Only restores the procedure this form installed, and only while the window still exists.
    if (HandleAllocated() && OldMainWndProc)
        SetWindowLongA(Handle(), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(OldMainWndProc));
    OldMainWndProc = nullptr;

    if (FMCaptureInfo) {
        FMCaptureInfo->Stop();
        // The graph is stopped before settings are saved and the engine objects are deleted.
        if (FMCaptureInfo->FGraph->Active()) FMCaptureInfo->FGraph->SetActive(false);
    }
    // The last channel comes from FMCaptureInfo, so it must still exist here.
    // A registry that cannot be written is reported; both are freed anyway.
    if (TheMainInfo) {
        try {
            TheMainInfo->SaveSettings();
        } catch (...) {
            if (Application) Application->HandleException(std::current_exception());
        }
    }

    // Cleared before the engine objects are deleted.
    MainView = nullptr;
    delete FMCaptureInfo;
    FMCaptureInfo = nullptr;
    delete TheMainInfo;
    TheMainInfo = nullptr;
}

// Every message for the main window passes through here, because FormCreate installed this
// procedure.
LRESULT MainWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    return RestoreMessageWndProc(FMRestoreMsg, OldMainWndProc, Wnd, Msg, WParam, LParam);
}

void TMainForm::TrayIcon1Click(TObject*) { TrayIcon1->Restore(); }

void TMainForm::Restore1Click(TObject*) { TrayIcon1->Restore(); }

void TMainForm::Exit1Click(TObject*) { Application->Terminate(); }

// ---- commands ----------------------------------------------------------------------------------

void TMainForm::HandleKey(char Key) {
    // No command runs while a modal dialog is open or before the engine exists.
    if (FState == rsDialog || !TheMainInfo) return;

    // Keypad keys go to the engine only while idle. They then also reach the letter switch below,
    // so '*', '+' and '-' redraw mute and volume after the engine has handled them.
    if (FState == rsIdle && IsKeypadKey(Key)) {
        switch (FKeypadMode) {
        case kmMemo: TheMainInfo->MemoKey(Key); break;
        case kmNum: TheMainInfo->NumKey(Key); break;
        // Storing a preset ends set-memo mode at once and stops the timer that would otherwise end
        // it.
        case kmSetMemo:
            TheMainInfo->StoreMemo(Key);
            FKeypadMode = kmMemo;
            SetMemoTimer->SetEnabled(false);
            // Only the ten presets have a row on the preset page.
            if (Key >= '0' && Key <= '9') ShowMemoList(Key);
            DrawKeypad();
            break;
        }
        // Once the typed input is longer than five characters, the letter commands and the
        // frequency redraw are skipped. DrawFrequency makes the same check.
        if (TheMainInfo->FInput.size() > 5) return;
    }

    // The cast to unsigned char keeps toupper defined for characters above 127. Letters are
    // accepted in either case.
    switch (std::toupper(static_cast<unsigned char>(Key))) {
    case '*': DrawMute(); break;
    case '+':
    case '-': DrawVolume(); break;
    case 'B': SeekDown(); break;
    case 'F': SeekUp(); break;
    case 'D': StepDown(); break;
    case 'U': StepUp(); break;
    case 'M': EnterSetMemoMode(); break;
    case 'R': StartRecording(); break;
    case 'S': StopRecording(); break;
    case 'W': ToggleKeypadMode(); break;
    case 'L':
        if (FState == rsIdle) ShowPlayList();
        break;
    default: break;
    }
    DrawFrequency();
}

void TMainForm::FormKeyPress(TObject*, char& Key) { HandleKey(Key); }

void TMainForm::ImageWorkAreaMouseMove(TObject*, TShiftState, int X, int Y) {
    // HitTest gives 0 when no button is under the mouse. DrawHover then only clears the old
    // highlight.
    HotButton = HitTest(X, Y);
    DrawHover();
}

// A click without a mouse move before it (the window came back from a dialog
// or the keyboard moved the hot mark) acts where it is, not on the button
// that was hot before.
void TMainForm::TakeHitAt(int X, int Y) {
    // Refreshes the hot button from the actual pointer position, so that press and release act on
    // the button under the mouse.
    if (HitTest(X, Y) != HotButton) ImageWorkAreaMouseMove(this, TShiftState(), X, Y);
}

void TMainForm::ImageWorkAreaMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
    TakeHitAt(X, Y);
    DrawPressed();
}

void TMainForm::ImageWorkAreaMouseUp(TObject*, TMouseButton, TShiftState, int X, int Y) {
    TakeHitAt(X, Y);
    DrawReleased();
    // Most buttons are mapped to the letter HandleKey understands, so the mouse and the keyboard
    // share one set of state checks.
    switch (HotButton) {
    case 1:
    case 5: Application->Terminate(); break;
    // The preset button opens the preset page with the first row selected.
    case 2: ShowMemoList('0'); break;
    case 3: ShowAbout(); break;
    case 4: Application->Minimize(); break;
    case 6: HandleKey('B'); break;
    case 7: HandleKey('F'); break;
    case 8: HandleKey('D'); break;
    case 9: HandleKey('U'); break;
    case 10: HandleKey('R'); break;
    case 11: HandleKey('L'); break;
    case 12: HandleKey('S'); break;
    case 13: HandleKey('M'); break;
    // The volume bar takes its level from the click height rather than from a key.
    case 14: VolumeClick(X, Y); break;
    case 15: HandleKey('+'); break;
    case 16: HandleKey('-'); break;
    case 17: HandleKey('*'); break;
    case 18: HandleKey('W'); break;
    default:
        if (IsKeypadButton(HotButton)) KeypadClick();
        break;
    }
}

void TMainForm::KeypadClick() {
    // Maps the digit buttons in order: 19 gives '0' and 23 gives '4'.
    if (HotButton >= 19 && HotButton <= 28) HandleKey(static_cast<char>('0' + (HotButton - 19)));
    else if (HotButton == 29) HandleKey('.');
    else if (HotButton == 30) HandleKey('\r');
}

void TMainForm::VolumeClick(int, int Y) {
    if (!TheMainInfo) return;
    // The level falls by one per 41/11 pixels below Y=22. For example, Y=22 gives 11, Y=42 gives
    // 11-(220/41)=11-5=6, and Y=63 gives 0.
    const int level = 11 - ((Y - 22) * 11) / 41;
    TheMainInfo->SetVolume(level * VolumeStep);
    DrawVolume();
}

void TMainForm::EnterSetMemoMode() {
    if (FState != rsIdle) return;
    FKeypadMode = kmSetMemo;
    DrawKeypad();
    // Starts the five-second window in which the next keypad key stores a preset.
    if (!SetMemoTimer->Enabled()) SetMemoTimer->SetEnabled(true);
}

void TMainForm::SetMemoTimerTimer(TObject*) {
    // Set-memo mode falls back to memo mode, not to the mode it was entered from.
    if (FKeypadMode == kmSetMemo) {
        FKeypadMode = kmMemo;
        DrawKeypad();
    }
    SetMemoTimer->SetEnabled(false);
}

void TMainForm::ToggleKeypadMode() {
    if (FState != rsIdle) return;
    // Set-memo mode is not toggled; it is only redrawn.
    if (FKeypadMode == kmMemo) FKeypadMode = kmNum;
    else if (FKeypadMode == kmNum) FKeypadMode = kmMemo;
    DrawKeypad();
}

void TMainForm::StepUp() {
    if (FState != rsIdle) return;
    TheMainInfo->StepFine(true, true);
    DrawFrequency();
}

void TMainForm::StepDown() {
    if (FState != rsIdle) return;
    TheMainInfo->StepFine(false, true);
    DrawFrequency();
}

void TMainForm::SeekDown() { Seek(false); }

void TMainForm::SeekUp() { Seek(true); }

void TMainForm::Seek(bool Up) {
    // otherButton is the opposite seek button: 6 for an upward seek, 7 for a downward one.
    // Disabling it leaves the active direction's own button usable as a cancel.
    const TRadioState seeking = Up ? rsSeekUp : rsSeekDown;
    const int otherButton = Up ? 6 : 7;
    // A second request for the same direction during a seek cancels it; a request for the other
    // direction does nothing.
    if (FState == rsIdle && !TheMainInfo->FSearching) {
        FState = seeking;
        DrawStateIcon();
        SlidingText1->SetActive(true);
        SlidingText1->SetText("Searching");
        SlidingText1->SetStartPosition(0);
        FKeypadMode = kmNum;
        DrawKeypad();
        SetSeekButtonsDisabled(true);
        FMButtons[otherButton].Disabled = true;
        HotButton = 0;
        DrawHover();
        DrawButtons();

        // Returns only when the seek ends. Commands can be handled meanwhile, which is why the
        // state is checked again afterwards.
        TheMainInfo->Seek(Up);

        // A cancel has already put the window back, and a command handled
        // inside the seek may have moved it on (a recording): only the seek's
        // own state is ended here.
        if (FState == seeking) EndSeek(otherButton);
    } else if (FState == seeking && TheMainInfo->FSearching) {
        // Clearing the engine's flag is what stops its seek loop. EndSeek then restores the window
        // at once.
        TheMainInfo->FSearching = false;
        EndSeek(otherButton);
    }
    DrawFrequency();
}

// Shared by the seek's normal end and its cancel, so both restore the same buttons.
void TMainForm::EndSeek(int OtherButton) {
    FState = rsIdle;
    SlidingText1->SetText("");
    SlidingText1->SetActive(false);
    DrawStateIcon();
    FMButtons[OtherButton].Disabled = false;
    SetSeekButtonsDisabled(false);
    DrawButtons();
}

void TMainForm::StartRecording() {
    if (!FMCaptureInfo || FState != rsIdle) return;
    // The recording look is shown before the engine starts. If the start fails, the look is taken
    // back below.
    EnterRecordingLook();

    // An engine already recording while the window is idle is stopped instead. StopRecording
    // leaves the look again.
    if (FMCaptureInfo->FRecording) {
        StopRecording();
        return;
    }
    // The listening graph is stopped before the recording graph is started.
    FMCaptureInfo->Stop();
    if (!FMCaptureInfo->StartRecord()) {
        FMCaptureInfo->StopRecord();
        // The engine listens again (it has said why): so does the window,
        // else no command could leave the recording look.
        if (!FMCaptureInfo->FRecording) LeaveRecordingLook();
    }
}

void TMainForm::EnterRecordingLook() {
    FState = rsRecording;
    DrawStateIcon();
    SlidingText1->SetActive(true);
    SlidingText1->SetText("Recording");
    SlidingText1->SetStartPosition(0);
    FKeypadMode = kmNum;
    DrawKeypad();
    // Only the stop button stays usable, together with volume, mute and the window buttons.
    SetDisabled({2, 6, 7, 8, 9, 11, 13}, true);
    SetKeypadDisabled(true);
    // With no button hot, DrawHover repaints a marked button in its normal look and clears the
    // mark. Setting the record button's mark first makes it the button repainted, before it is
    // drawn disabled.
    FMButtons[10].Hot = true;
    HotButton = 0;
    DrawHover();
    FMButtons[10].Disabled = true;
    DrawButtons();
    HotButton = 10;
}

void TMainForm::LeaveRecordingLook() {
    FState = rsIdle;
    SlidingText1->SetText("");
    SlidingText1->SetActive(false);
    DrawStateIcon();
    // Re-enables the record button as well, which EnterRecordingLook disabled.
    SetDisabled({2, 6, 7, 8, 9, 10, 11, 13}, false);
    SetKeypadDisabled(false);
    DrawButtons();
}

void TMainForm::RecordingEnded() {
    // Only a window still in the recording look is changed; a seek or a dialog state is left
    // alone.
    if (FState == rsRecording) LeaveRecordingLook();
}

int TMainForm::GetOSVersion() { return ::GetOSVersion(); }

void TMainForm::StopRecording() {
    if (!FMCaptureInfo || !FMCaptureInfo->FRecording) return;
    // The look is left first, so it only has to be restored if the engine is still recording
    // afterwards.
    LeaveRecordingLook();
    FMCaptureInfo->StopRecord();
    // A graph that would not stop records on: the window shows it does.
    if (FMCaptureInfo->FRecording) {
        EnterRecordingLook();
        return;
    }
    // A finished recording opens the playlist page.
    ShowPlayList();
}

// ---- skin drawing ----------------------------------------------------------------------------

void TMainForm::CopyToSkin(const TRect& Dest, TImage* Source, const TRect& SourceRect) {
    // Only changes the skin bitmap. Callers must call RepaintSkin for the change to appear.
    ImageWorkArea->Picture()->Bitmap()->Canvas()->CopyRect(Dest, Source->Picture()->Bitmap()->Canvas(), SourceRect);
}

void TMainForm::RepaintSkin() { ImageWorkArea->Repaint(); }

TImage* TMainForm::KeypadPicture(TLook Look) const {
    const bool num = FKeypadMode == kmNum;
    switch (Look) {
    case TLook::Over: return num ? ImageNumMouseOver : ImageMemoMouseOver;
    case TLook::Down: return num ? ImageNumMouseDown : ImageMemoMouseDown;
    default: return num ? ImageNumNormal : ImageMemoNormal;
    }
}

TImage* TMainForm::MutePicture(TLook Look) const {
    const bool muted = TheMainInfo && TheMainInfo->FMute;
    switch (Look) {
    case TLook::Over: return muted ? ImageMuteOnMoveOver : ImageMuteOffMoveOver;
    case TLook::Down: return muted ? ImageMuteOnDown : ImageMuteOffDown;
    default: return muted ? ImageMuteOnNormal : ImageMuteOffNormal;
    }
}

void TMainForm::PaintButton(int Button, TLook Look) {
    const TRect area = AreaOf(Button);
    if (IsKeypadButton(Button)) {
        // The keypad panels are 75x80 pictures drawn at (318,10), so subtracting that origin turns
        // the button's skin area into its place in the panel.
        CopyToSkin(area, KeypadPicture(Look),
                   Rect(area.Left - 318, area.Top - 10, area.Right - 318, area.Bottom - 10));
        return;
    }
    TImage* volume = Look == TLook::Over ? ImageVolumeMoveOver : Look == TLook::Down ? ImageVolumeDown
                                                                                     : ImageVolumeNormal;
    switch (Button) {
    // Button 15 uses rows 0 to 30 of the volume picture, and button 16 uses rows 30 to 59.
    case 15: CopyToSkin(area, volume, Rect(0, 0, 11, 30)); return;
    case 16: CopyToSkin(area, volume, Rect(0, 30, 11, 59)); return;
    case 17: CopyToSkin(area, MutePicture(Look), Rect(0, 0, 17, 15)); return;
    default: break;
    }
    TImage* skin = Look == TLook::Over ? ImageMouseMoveOver : Look == TLook::Down ? ImageMouseDown : ImageOriginal;
    // Every other button is drawn from the same area of the full-size skin picture for that look.
    CopyToSkin(area, skin, area);
}

void TMainForm::DrawStateIcon() {
    TImage* icon = nullptr;
    switch (FState) {
    case rsIdle: icon = ImageReceiveStatus; break;
    case rsRecording: icon = ImageRecordStatus; break;
    case rsSeekDown:
    case rsSeekUp: icon = ImageSearchStatus; break;
    // A dialog leaves the current state icon unchanged.
    case rsDialog: return;
    }
    CopyToSkin(Rect(147, 69, 158, 80), icon, Rect(0, 0, 11, 11));
    RepaintSkin();
}

void TMainForm::DrawKeypad() {
    TImage* panel = ImageMemoNormal;
    TImage* icon = ImageMemoStatus;
    if (FKeypadMode == kmNum) {
        panel = ImageNumNormal;
        icon = ImageNumStatus;
    } else if (FKeypadMode == kmSetMemo) {
        // Set-memo mode keeps the memo panel and only changes the status icon.
        icon = ImageSetMemoStatus;
    }
    CopyToSkin(Rect(318, 10, 393, 90), panel, Rect(0, 0, 75, 80));
    CopyToSkin(Rect(162, 69, 173, 80), icon, Rect(0, 0, 11, 11));
    RepaintSkin();
}

void TMainForm::DrawMute() {
    CopyToSkin(AreaOf(17), MutePicture(TLook::Normal), Rect(0, 0, 17, 15));
    RepaintSkin();
}

void TMainForm::DrawVolume() {
    const int32_t volume = TheMainInfo ? TheMainInfo->FVolume : -1;
    const int level = volume / VolumeStep;
    // Each level fills four more rows up from row 43, so level 5 fills from row 23. Level 11 would
    // give -1, so it is pinned to row 0.
    const int top = level == 11 ? 0 : 43 - 4 * level;

    TBitmap bar;
    bar.SetSize(17, 43);
    bar.Canvas()->CopyRect(Rect(0, 0, 16, 42), ImageVolumeEmpty->Picture()->Bitmap()->Canvas(), Rect(0, 0, 16, 42));
    // At level 0 the top is row 43 or below, and only the empty bar is drawn.
    if (top < 42) {
        bar.Canvas()->CopyRect(Rect(0, top, 16, 42), ImageVolumeFull->Picture()->Bitmap()->Canvas(),
                               Rect(0, top, 16, 42));
    }
    ImageWorkArea->Picture()->Bitmap()->Canvas()->CopyRect(Rect(273, 22, 289, 64), bar.Canvas(), Rect(0, 0, 16, 42));
    RepaintSkin();
}

void TMainForm::DrawFrequency() {
    if (!TheMainInfo || TheMainInfo->FInput.size() > 5) return;
    // While the input is empty, the label shows the tuned frequency. Otherwise it keeps whatever
    // the engine wrote while keys were typed.
    if (TheMainInfo->FInput.empty() && FMCaptureInfo)
        LabelFrequency->SetCaption(TMainInfo::FormatFrequency(FMCaptureInfo->FFrequency));

    TCanvas* canvas = ImageFrequency->Canvas();
    const std::string text = LabelFrequency->Caption();
    canvas->FillRect(Rect(0, 0, 70, 28));
    // Right-aligns the text in the 70-pixel display.
    canvas->TextOut(70 - canvas->TextWidth(text), 0, text);
    CopyToSkin(Rect(193, 55, 263, 83), ImageFrequency, Rect(0, 0, 70, 28));
    RepaintSkin();
}

void TMainForm::DrawHover() {
    // Moving over the volume bar leaves the current highlight as it is.
    if (HotButton == 14) return;
    bool painted = false;
    // Clears only the first marked button found from the top, which assumes at most one button
    // carries the mark.
    for (int n = FMButtonCount; n >= 1; --n) {
        if (!FMButtons[n].Hot) continue;
        PaintButton(n, TLook::Normal);
        FMButtons[n].Hot = false;
        painted = true;
        break;
    }
    // A disabled button never becomes hot. The old highlight is still removed.
    if (HotButton != 0 && FMButtons[HotButton].Disabled) {
        HotButton = 0;
        RepaintSkin();
        return;
    }
    // A button marked hot again after the clear above is repainted in its hover look.
    if (HotButton != 0 && !FMButtons[HotButton].Hot) {
        PaintButton(HotButton, TLook::Over);
        FMButtons[HotButton].Hot = true;
        painted = true;
    }
    if (painted || HotButton != 0) RepaintSkin();
}

void TMainForm::DrawPressed() {
    if (HotButton == 0 || HotButton == 14) return;
    PaintButton(HotButton, TLook::Down);
    RepaintSkin();
}

void TMainForm::DrawReleased() {
    if (HotButton == 0 || HotButton == 14) return;
    // The volume buttons and mute keep their pressed look until the mouse moves.
    const bool staysDown = HotButton >= 15 && HotButton <= 17;
    PaintButton(HotButton, staysDown ? TLook::Down : TLook::Normal);
    RepaintSkin();
}

void TMainForm::DrawButtons() {
    // Skips 14 to 18, the volume and mute controls and the keypad-mode toggle. Disabled buttons
    // are drawn from the disabled picture at the same area.
    for (int n = 6; n <= 30; ++n) {
        if (n > 13 && n < 19) continue;
        if (FMButtons[n].Disabled) CopyToSkin(AreaOf(n), ImageDisable, AreaOf(n));
        else PaintButton(n, TLook::Normal);
    }
    RepaintSkin();
}

// ---- remote control and dialogs ------------------------------------------------------------

void TMainForm::RemoteControlMessage(TMessage& Message) {
    const WPARAM code = Message.WParam;
    // Every code is answered with 0, whether or not it was acted on.
    Message.Result = 0;
    if (!SetupDlg) {
        // With no dialog open, only suspend (5) and resume (6) are handled.
        if (FMCaptureInfo && (code == 5 || code == 6)) FMCaptureInfo->SetSuspended(code == 5);
        return;
    }
    // Tab 0 is the preset page and tab 1 is the playlist page. The list being steered follows
    // whichever page is shown.
    const bool memoPage = SetupDlg->PageControl->TabIndex() == 0;
    TListView* list = memoPage ? SetupDlg->MemoListView : SetupDlg->PlayListView;
    switch (code) {
    case 1:
        if (memoPage) SetupDlg->MemoListViewDblClick(SetupDlg->MemoListView);
        else SetupDlg->PlayListViewDblClick(SetupDlg->PlayListView);
        break;
    case 2:
    case 3: {
        const int index = list->ItemIndex() + (code == 2 ? -1 : 1);
        // Moving up stops at the first row and moving down stops at the last, so an empty list is
        // left alone.
        if (code == 2 ? list->ItemIndex() < 1 : list->ItemIndex() >= list->Items()->Count() - 1) break;
        list->SetItemIndex(index);
        TListItem* item = list->Items()->Item(index);
        item->SetFocused(true);
        item->SetSelected(true);
        break;
    }
    case 4: {
        TButton* button = memoPage ? SetupDlg->Button2 : SetupDlg->Button3;
        // Sends Enter to the current page's button, so it acts as if the key were pressed there.
        if (HWND wnd = button->Handle()) PostMessageA(wnd, WM_KEYDOWN, VK_RETURN, 0x1C0001);
        break;
    }
    case 7:
        if (SetupDlg->PageControl->TabIndex() != 1) break;
        // An enabled pause button means playback is running, so code 7 toggles between pause and
        // play.
        if (SetupDlg->btnPause->Enabled()) SetupDlg->btnPauseClick(SetupDlg);
        else SetupDlg->btnPlayClick(SetupDlg);
        break;
    case 8:
        if (SetupDlg->PageControl->TabIndex() == 1) SetupDlg->btnStopClick(SetupDlg);
        break;
    case 9: {
        WORD key = VK_DELETE;
        SetupDlg->PlayListViewKeyDown(SetupDlg->PlayListView, key, TShiftState{});
        break;
    }
    case 10: SetupDlg->DelAllFiles(SetupDlg->PlayListView); break;
    default: break;
    }
}

namespace {

// Closes the settings dialog after it has been shown.
void FreeSetup() {
    // The page control is taken apart safely only on its first page (its
    // teardown otherwise reaches a freed page's window); the dialog is hidden
    // by now, so nobody sees the switch.
    if (SetupDlg) SetupDlg->PageControl->SetTabIndex(0);
    // The global is cleared right after, so remote messages stop reaching a freed dialog.
    TObject::Free(SetupDlg);
    SetupDlg = nullptr;
}

// The settings dialog on one page, modal; the window is in rsDialog meanwhile
// and back in rsIdle however the dialog ends.
void ShowSetup(TMainForm* Form, int TabIndex, int MemoRow) {
    // rsDialog blocks HandleKey for as long as the modal dialog runs.
    Form->FState = rsDialog;
    try {
        SetupDlg = vcl::Create<TSetupDlg>(Form);
        SetupDlg->PageControl->SetTabIndex(TabIndex);
        if (MemoRow >= 0) {
            TListItem* row = SetupDlg->MemoListView->Items()->Item(MemoRow);
            row->SetSelected(true);
            row->SetFocused(true);
        }
        SetupDlg->ShowModal();
    } catch (...) {
        Form->FState = rsIdle;
        FreeSetup();
        throw;
    }
    Form->FState = rsIdle;
    FreeSetup();
    // A preset tuned from the dialog is shown at once.
    Form->DrawFrequency();
}

}  // namespace

void TMainForm::ShowPlayList() { ShowSetup(this, 1, -1); }

// The key gives the preset row: '0' selects row 0 and '7' selects row 7.
void TMainForm::ShowMemoList(char Key) { ShowSetup(this, 0, Key - '0'); }

void TMainForm::ShowAbout() {
    try {
        // AboutDlg is freed and cleared on both the normal path and the failing path.
        AboutDlg = vcl::Create<TAboutDlg>(this);
        AboutDlg->ShowModal();
    } catch (...) {
        TObject::Free(AboutDlg);
        AboutDlg = nullptr;
        throw;
    }
    TObject::Free(AboutDlg);
    AboutDlg = nullptr;
}
