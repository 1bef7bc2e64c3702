// The tutor panel: a borderless window shaped like the remote control at the
// right edge of the screen. It slides in, bounces, tours the keys of the
// current media application with the lit key blinking and its name scrolling
// in the marquee, and answers the remote-control software's key and
// help-mode messages: in help mode a key opens its tutorial page beside it
// and its text is spoken, with the master line of the mixer unmuted.
#pragma once

#include "amixer/AMixer.h"
#include "assistant/oaAssist.h"
#include "components/ShapeImage.h"
#include "components/SlidingText.h"
#include "keymentor/MainInfo.h"
#include "sapi/SpeechLib.h"
#include "suite/Messages.h"
#include "suite/RestoreMessage.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "win32/Windows.h"

#include <string>

class TfrmTunerPanel : public vcl::TForm {
public:
    explicit TfrmTunerPanel(vcl::TComponent* AOwner);

    // The assistant's context menu and the character.
    vcl::TPopupMenu* PopupMenuAssistant = nullptr;
    vcl::TMenuItem* itemDesktopCenter = nullptr;
    vcl::TMenuItem* N1 = nullptr;
    vcl::TMenuItem* itemAnimate = nullptr;
    vcl::TMenuItem* itemMute = nullptr;
    vcl::TMenuItem* itemHide = nullptr;
    vcl::TMenuItem* N2 = nullptr;
    vcl::TMenuItem* itemAbout = nullptr;
    TAssistant* Assistant = nullptr;
    vcl::TPopupMenu* PopupMenuMain = nullptr;
    vcl::TMenuItem* itemAssistant = nullptr;
    vcl::TMenuItem* itemHideAssistant = nullptr;
    vcl::TMenuItem* MenuItem6 = nullptr;
    vcl::TMenuItem* itemMainAbout = nullptr;
    vcl::TMenuItem* itemExit = nullptr;
    vcl::TTimer* timerFlashWindow = nullptr;
    vcl::TTimer* timerFlashWindow2 = nullptr;
    vcl::TImage* imageTessivar = nullptr;
    vcl::TImage* imageTunerDown = nullptr;
    vcl::TTimer* timerFlashButton = nullptr;
    vcl::TTimer* timerPollingAllButton = nullptr;
    vcl::TImage* ImageOstavio = nullptr;
    vcl::TImage* imageCardulo = nullptr;
    components::TSlidingText* SlidingText = nullptr;
    TSpVoice* SpVoice = nullptr;
    vcl::TImage* ImageMelbrin = nullptr;
    components::TShapeImage* imageWorkArea = nullptr;

    int FSlideTop = 0;
    bool FBounceDown = false;
    int FBounceCount = 0;
    int FCurrentKey = 0;
    int FFlashCount = 0;
    int FVoiceIndex = -1;
    bool FSpeechOn = false;
    bool FSpeaking = false;
    bool FKeySeen = false;
    bool FMasterWasMuted = false;
    TAudioMixer* FMixer = nullptr;

    // Start-up and end.
    void FormCreate(vcl::TObject* Sender);
    void FormDestroy(vcl::TObject* Sender);
    void FormKeyDown(vcl::TObject* Sender, WORD& Key, vcl::TShiftState Shift);
    void ShowAppPicture(TAppKind Kind);
    void itemMainAboutClick(vcl::TObject* Sender);
    void itemExitClick(vcl::TObject* Sender);

    // Slide-in, bounce and tour.
    void timerFlashWindowTimer(vcl::TObject* Sender);
    void timerFlashWindow2Timer(vcl::TObject* Sender);
    void StartTour();
    // The pause before the tour, in whole seconds slept (3, or fewer once a
    // key message was seen).
    int PauseBeforeTour();
    void SlidingTextShowingTextARoundIsOver(vcl::TObject* Sender);
    void timerPollingAllButtonTimer(vcl::TObject* Sender);
    void ShowKey(int Index, int Prev);
    void UpdateKeyCaption();
    void HighlightKey(int Index, int Prev);
    void timerFlashButtonTimer(vcl::TObject* Sender);

    // The remote-control software's messages, and speech.
    void WMRemoteKey(vcl::TMessage& Message);
    void WMHelpMode(vcl::TMessage& Message);
    void SpeakText(const std::string& Text);

    // The assistant character beside the panel.
    void LoadActor();
    void itemAssistantClick(vcl::TObject* Sender);
    void itemHideAssistantClick(vcl::TObject* Sender);
    void itemDesktopCenterClick(vcl::TObject* Sender);
    void itemAnimateClick(vcl::TObject* Sender);
    void AssistantHide(vcl::TObject* Sender);

    void Dispatch(vcl::TMessage& Message) override;

private:
    void InitComponents();
    vcl::TImage* HiddenPicture(const char* Name, bool Enabled, bool AppPicture = false);
    vcl::TTimer* NewTimer(const char* Name, UINT Interval, vcl::TNotifyEvent OnTimer);
    void WorkAreaMouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
    // Copies position Index's rectangle from Source into the work area's
    // bitmap (nothing for position 0); the caller repaints.
    void CopyKey(int Index, vcl::TImage* Source);
    void ChooseVoice();
    void EnterHelpMode();
    void LeaveHelpMode();
    void UnlightCurrentKey();
    // Shows or hides the character by HelpMode, again when a help-mode
    // message came while it waited.
    void FollowHelpModeWithAssistant();
    // Help-mode messages handled so far.
    unsigned FHelpModeMessages = 0;

    void InitAssistant();
    void InitMainMenuAssistantItems();
    vcl::TMenuItem* NewAssistantItem(vcl::TPopupMenu* Menu, const char* Name, const char* Caption, bool Visible,
                                 vcl::TNotifyEvent OnClick);
    // Shows "Show Assistant" or "Hide Assistant" by the assistant's Visible.
    void UpdateAssistantItems();
};

extern TfrmTunerPanel* frmTunerPanel;
extern UINT RestoreMsg;
extern WNDPROC OldPanelWndProc;

// The prompt the marquee repeats in help mode.
inline constexpr const char* HelpModePrompt = "Press the key on remote control you want to know detail";

LRESULT PanelWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
