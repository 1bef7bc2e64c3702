// The FM radio's main window: a 400 x 120 skin with painted buttons, the
// command dispatcher with the radio's states, the remote-control message,
// the skin drawing, and the dialogs it opens.
#pragma once

#include "components/ShapeImage.h"
#include "components/SlidingText.h"
#include "components/TrayIcon.h"
#include "fm/engine/MainView.h"
#include "suite/Messages.h"
#include "suite/RestoreMessage.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "win32/Windows.h"

#include <cstdint>

// The radio's states, held one at a time in FState; rsSeekDown and rsSeekUp keep the direction of
// a running seek in the state itself.
enum class TRadioState : uint8_t { rsIdle, rsRecording, rsSeekDown, rsSeekUp, rsDialog };
// These constants let the enumerators be written unqualified, as rsIdle rather than
// TRadioState::rsIdle, while the enum itself stays scoped.
inline constexpr TRadioState rsIdle = TRadioState::rsIdle;
inline constexpr TRadioState rsRecording = TRadioState::rsRecording;
inline constexpr TRadioState rsSeekDown = TRadioState::rsSeekDown;
inline constexpr TRadioState rsSeekUp = TRadioState::rsSeekUp;
inline constexpr TRadioState rsDialog = TRadioState::rsDialog;

// What the keypad buttons currently stand for; FKeypadMode holds it.
enum class TKeypadMode : uint8_t { kmMemo, kmNum, kmSetMemo };
inline constexpr TKeypadMode kmMemo = TKeypadMode::kmMemo;
inline constexpr TKeypadMode kmNum = TKeypadMode::kmNum;
inline constexpr TKeypadMode kmSetMemo = TKeypadMode::kmSetMemo;

// A VCL form that is also a TMainView, so the overridden drawing, RecordingEnded and GetOSVersion
// methods are reached through a TMainView pointer or reference as well as through the form.
class TMainForm : public vcl::TForm, public TMainView {
public:
    explicit TMainForm(vcl::TComponent* AOwner);

    // The visible skin; the three ImageWorkArea mouse handlers receive their X and Y on it.
    components::TShapeImage* ImageWorkArea = nullptr;
    // Separate pictures for each look of the skin, keypad, volume and mute controls, null until
    // created.
    vcl::TImage* ImageOriginal = nullptr;
    vcl::TImage* ImageMouseMoveOver = nullptr;
    vcl::TImage* ImageMouseDown = nullptr;
    vcl::TImage* ImageDisable = nullptr;
    vcl::TImage* ImageMemoNormal = nullptr;
    vcl::TImage* ImageMemoMouseOver = nullptr;
    vcl::TImage* ImageMemoMouseDown = nullptr;
    vcl::TImage* ImageNumNormal = nullptr;
    vcl::TImage* ImageNumMouseOver = nullptr;
    vcl::TImage* ImageNumMouseDown = nullptr;
    vcl::TImage* ImageReceiveStatus = nullptr;
    vcl::TImage* ImageRecordStatus = nullptr;
    vcl::TImage* ImageSearchStatus = nullptr;
    vcl::TImage* ImageMemoStatus = nullptr;
    vcl::TImage* ImageNumStatus = nullptr;
    vcl::TImage* ImageSetMemoStatus = nullptr;
    vcl::TImage* ImageVolumeNormal = nullptr;
    vcl::TImage* ImageVolumeMoveOver = nullptr;
    vcl::TImage* ImageVolumeDown = nullptr;
    vcl::TImage* ImageVolumeEmpty = nullptr;
    vcl::TImage* ImageVolumeFull = nullptr;
    vcl::TImage* ImageMuteOffNormal = nullptr;
    vcl::TImage* ImageMuteOffMoveOver = nullptr;
    vcl::TImage* ImageMuteOffDown = nullptr;
    vcl::TImage* ImageMuteOnNormal = nullptr;
    vcl::TImage* ImageMuteOnMoveOver = nullptr;
    vcl::TImage* ImageMuteOnDown = nullptr;
    vcl::TImage* ImageFrequency = nullptr;
    vcl::TImage* ImageFM = nullptr;
    vcl::TLabel* LabelFrequency = nullptr;
    components::TSlidingText* SlidingText1 = nullptr;
    components::TTrayIcon* TrayIcon1 = nullptr;
    vcl::TPopupMenu* PopupMenu1 = nullptr;
    vcl::TMenuItem* Restore1 = nullptr;
    vcl::TMenuItem* Exit1 = nullptr;
    vcl::TTimer* SetMemoTimer = nullptr;

    // Life of the window.
    void FormCreate(vcl::TObject* Sender);
    void FormDestroy(vcl::TObject* Sender);
    void TrayIcon1Click(vcl::TObject* Sender);
    void Restore1Click(vcl::TObject* Sender);
    void Exit1Click(vcl::TObject* Sender);

    // Commands.
    void HandleKey(char Key);
    // Key is passed by reference, so the handler can replace or clear the key before it is
    // processed further.
    void FormKeyPress(vcl::TObject* Sender, char& Key);
    void ImageWorkAreaMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    void ImageWorkAreaMouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
    void ImageWorkAreaMouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
    void KeypadClick();
    void VolumeClick(int X, int Y);
    void EnterSetMemoMode();
    void ToggleKeypadMode();
    void StepUp();
    void StepDown();
    void SeekDown();
    void SeekUp();
    void StartRecording();
    void StopRecording();
    void SetMemoTimerTimer(vcl::TObject* Sender);

    // The remote-control software's message (WM_FMREMOTE).
    void RemoteControlMessage(vcl::TMessage& Message);
    // The end of the desktop session (WM_ENDSESSION) cancels a running seek,
    // so that the message loop can end.
    void WMEndSession(vcl::TMessage& Message);

    // Dialogs.
    void ShowPlayList();
    void ShowMemoList(char Key);
    void ShowAbout();

    // Skin drawing.
    void DrawStateIcon();
    void DrawKeypad();
    void DrawMute() override;
    void DrawVolume() override;
    void DrawFrequency() override;
    void RecordingEnded() override;
    int GetOSVersion() override;
    void DrawHover();
    void DrawPressed();
    void DrawReleased();
    void DrawButtons();

    // Marked override, so a base declares Dispatch virtual, and calls through a base pointer reach
    // this version.
    void Dispatch(vcl::TMessage& Message) override;

    // Every new form starts with the numeric keypad and an idle radio.
    TKeypadMode FKeypadMode = kmNum;
    TRadioState FState = rsIdle;

private:
    // The three looks a painted button can have. KeypadPicture and MutePicture return one picture
    // per look, since the keypad and mute buttons have their own picture sets.
    enum class TLook { Normal, Over, Down };

    void InitComponents();
    vcl::TImage* HiddenPicture(const char* Name, int Width, int Height);
    // One routine for both seek directions, chosen by Up.
    void Seek(bool Up);
    void EndSeek(int OtherButton);
    // The window's look while recording: state, marquee, disabled buttons.
    void EnterRecordingLook();
    // The window back to idle after a recording (the engine is told apart).
    void LeaveRecordingLook();
    // The hot button from a click's own place.
    void TakeHitAt(int X, int Y);
    // Copies Source's rectangle onto the skin at Dest (equal sizes).
    void CopyToSkin(const vcl::TRect& Dest, vcl::TImage* Source, const vcl::TRect& SourceRect);
    void PaintButton(int Button, TLook Look);
    void RepaintSkin();
    // Const, so choosing a picture by look never changes the form.
    vcl::TImage* KeypadPicture(TLook Look) const;
    vcl::TImage* MutePicture(TLook Look) const;
};

// The one form pointer shared across files, null until assigned.
extern TMainForm* MainForm;
// A window procedure pointer. MainWndProc has the same WNDPROC signature, so either can stand as a
// window's procedure.
extern WNDPROC OldMainWndProc;
// A message number held in a variable rather than a constant, so its value is known only at run
// time.
extern UINT FMRestoreMsg;

LRESULT MainWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
