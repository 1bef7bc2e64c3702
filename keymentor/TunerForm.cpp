#include "keymentor/TunerForm.h"

#include "keymentor/About.h"
#include "keymentor/ShowHintForm.h"
#include "vcl/SysUtils.h"

#include <cstddef>
#include <random>
#include <sstream>

using namespace vcl;

// The panel's outline as the form resource stores it (generated at build time).
extern const unsigned char PanelMaskData[];
extern const std::size_t PanelMaskDataSize;

TfrmTunerPanel* frmTunerPanel = nullptr;
UINT RestoreMsg = 0;
WNDPROC OldPanelWndProc = nullptr;

namespace {

constexpr int PanelWidth = 220;
constexpr int PanelHeight = 572;

TRect KeyRectOf(int Index) {
    const TKeyRect& r = RemoteKeys[Index].KeyRect;
    return Rect(r.Left, r.Top, r.Right, r.Bottom);
}

}  // namespace

// ---- the form -----------------------------------------------------------------------------

TfrmTunerPanel::TfrmTunerPanel(TComponent* AOwner) : TForm(AOwner) { InitComponents(); }

// The key pictures size themselves; the application pictures fill the form.
TImage* TfrmTunerPanel::HiddenPicture(const char* Name, bool Enabled, bool AppPicture) {
    TImage* image = new TImage(this);
    image->Name = Name;
    image->SetParent(this);
    image->SetBounds(0, 0, PanelWidth, PanelHeight);
    if (AppPicture)
        image->SetAlign(TAlign::alClient);
    else
        image->SetAutoSize(true);
    image->SetEnabled(Enabled);
    image->SetVisible(false);
    image->Picture()->LoadFromFile(std::string(":/keymentor/") + Name + ".png");
    return image;
}

TTimer* TfrmTunerPanel::NewTimer(const char* Name, UINT Interval, TNotifyEvent OnTimer) {
    TTimer* timer = new TTimer(this);
    timer->Name = Name;
    timer->SetEnabled(false);
    timer->SetInterval(Interval);
    timer->SetOnTimer(std::move(OnTimer));
    return timer;
}

void TfrmTunerPanel::InitComponents() {
    Name = "frmTunerPanel";
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetCaption("Norvik Keymentor");
    Scaled = false;
    SetBounds(0, 0, PanelWidth, PanelHeight);
    SetColor(clBtnFace);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };

    InitAssistant();
    PopupMenuMain = new TPopupMenu(this);
    PopupMenuMain->Name = "PopupMenuMain";
    PopupMenuMain->OwnerDraw = true;
    InitMainMenuAssistantItems();
    itemMainAbout = new TMenuItem(this);
    itemMainAbout->Name = "itemMainAbout";
    itemMainAbout->SetCaption("About");
    itemMainAbout->OnClick = [this](TObject* Sender) { itemMainAboutClick(Sender); };
    PopupMenuMain->Items()->Add(itemMainAbout);
    itemExit = new TMenuItem(this);
    itemExit->Name = "itemExit";
    itemExit->SetCaption("Exit");
    itemExit->OnClick = [this](TObject* Sender) { itemExitClick(Sender); };
    PopupMenuMain->Items()->Add(itemExit);

    timerFlashWindow = NewTimer("timerFlashWindow", 20, [this](TObject* s) { timerFlashWindowTimer(s); });
    timerFlashWindow2 = NewTimer("timerFlashWindow2", 100, [this](TObject* s) { timerFlashWindow2Timer(s); });
    imageTessivar = HiddenPicture("imageTessivar", false);
    imageTunerDown = HiddenPicture("imageTunerDown", true);
    timerFlashButton = NewTimer("timerFlashButton", 100, [this](TObject* s) { timerFlashButtonTimer(s); });
    timerPollingAllButton =
        NewTimer("timerPollingAllButton", 1000, [this](TObject* s) { timerPollingAllButtonTimer(s); });
    ImageOstavio = HiddenPicture("ImageOstavio", false, true);
    imageCardulo = HiddenPicture("imageCardulo", false, true);

    SlidingText = new components::TSlidingText(this);
    SlidingText->Name = "SlidingText";
    SlidingText->SetParent(this);
    SlidingText->SetBounds(24, 480, 169, 41);
    SlidingText->SetTextColor(clWhite);
    SlidingText->SetColor(clBlack);
    SlidingText->SetBevelOuter(bvNone);
    SlidingText->SetStartPosition(1);
    SlidingText->Font()->SetName("MS Sans Serif");
    SlidingText->Font()->SetHeight(-19);
    SlidingText->Font()->SetStyle({fsBold});
    SlidingText->SetDirection(components::tdLeft);
    SlidingText->SetSpeedInterval(100);
    SlidingText->OnShowingTextARoundIsOver = [this](TObject* Sender) { SlidingTextShowingTextARoundIsOver(Sender); };
    // The strip has no menu of its own: it shows the form's.
    SlidingText->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        WorkAreaMouseUp(Sender, Button, Shift, X, Y);
    };

    SpVoice = new TSpVoice(this);
    SpVoice->Name = "SpVoice";

    ImageMelbrin = HiddenPicture("ImageMelbrin", false, true);

    imageWorkArea = new components::TShapeImage(this);
    imageWorkArea->Name = "imageWorkArea";
    imageWorkArea->SetParent(this);
    imageWorkArea->SetBounds(0, 0, PanelWidth, PanelHeight);
    imageWorkArea->SetAlign(TAlign::alClient);
    imageWorkArea->SetAutoSize(true);
    imageWorkArea->SetMoveable(true);
    {
        std::istringstream mask(std::string(reinterpret_cast<const char*>(PanelMaskData), PanelMaskDataSize));
        imageWorkArea->GetMask()->ReadData(mask);
    }
    imageWorkArea->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        WorkAreaMouseUp(Sender, Button, Shift, X, Y);
    };
}

// The form's PopupMenu: a right click on the picture, or on the key-name
// strip in front of it, opens the panel's menu.
void TfrmTunerPanel::WorkAreaMouseUp(TObject* Sender, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button != TMouseButton::mbRight) return;
    auto* clicked = dynamic_cast<TControl*>(Sender);
    const TPoint p = (clicked ? clicked : imageWorkArea)->ClientToScreen(Point(X, Y));
    PopupMenuMain->Popup(p.X, p.Y);
}

void TfrmTunerPanel::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_REMOTEKEY) {
        WMRemoteKey(Message);
        return;
    }
    if (Message.Msg == WM_HELPMODE) {
        WMHelpMode(Message);
        return;
    }
    TForm::Dispatch(Message);
}

// ---- start-up and end ---------------------------------------------------------------------

void TfrmTunerPanel::FormCreate(TObject*) {
    RestoreMsg = RegisterWindowMessageA("NorvikKeymentor");
    OldPanelWndProc = reinterpret_cast<WNDPROC>(
        SetWindowLongA(Handle(), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&PanelWndProc)));
    ControlStyle.Include(csOpaque);

    ShowAppPicture(CurrentApp);
    LoadKeyTexts(CurrentApp);

    FSlideTop = Screen->Height();
    SetTop(Screen->Height());
    SetLeft(Screen->Width() - Width());
    LoadActor();
    itemMute->Checked = Assistant->Mute();
    timerFlashWindow->SetEnabled(true);

    FMixer = new TAudioMixer(this);

    FVoiceIndex = -1;
    FSpeechOn = true;
    try {
        SpVoice->SetRate(-3);
    } catch (...) {
        FSpeechOn = false;
    }
    FSpeaking = false;
    FKeySeen = false;
}

void TfrmTunerPanel::FormDestroy(TObject*) {
    delete FMixer;
    FMixer = nullptr;
    if (HandleAllocated() && OldPanelWndProc)
        SetWindowLongA(Handle(), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(OldPanelWndProc));
    OldPanelWndProc = nullptr;
}

void TfrmTunerPanel::FormKeyDown(TObject*, WORD&, TShiftState) {}

void TfrmTunerPanel::ShowAppPicture(TAppKind Kind) {
    imageWorkArea->Picture()->Bitmap()->Dormant();
    FFlashCount = 0;
    TImage* source = imageTessivar;
    switch (Kind) {
    case akOstavio: source = ImageOstavio; break;
    case akCardulo: source = imageCardulo; break;
    case akMelbrin: source = ImageMelbrin; break;
    default: break;
    }
    imageWorkArea->Picture()->Assign(source->Picture());
    imageWorkArea->Repaint();
}

LRESULT PanelWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    return RestoreMessageWndProc(RestoreMsg, OldPanelWndProc, Wnd, Msg, WParam, LParam);
}

void TfrmTunerPanel::itemMainAboutClick(TObject*) {
    TdlgAboutBox* box = new TdlgAboutBox(Application);
    box->AfterConstruction();
    try {
        box->ShowModal();
    } catch (...) {
        TObject::Free(box);
        throw;
    }
    TObject::Free(box);
}

void TfrmTunerPanel::itemExitClick(TObject*) { Close(); }

// ---- slide-in, bounce and tour --------------------------------------------------------------

void TfrmTunerPanel::timerFlashWindowTimer(TObject*) {
    FSlideTop -= 50;
    SetTop(FSlideTop);
    if (FSlideTop <= 0) {
        timerFlashWindow->SetEnabled(false);
        timerFlashWindow2->SetEnabled(true);
        FBounceDown = true;
        FBounceCount = 0;
    }
}

void TfrmTunerPanel::timerFlashWindow2Timer(TObject*) {
    if (FBounceDown)
        SetTop(Top() + 60 - 10 * FBounceCount);
    else
        SetTop(0);
    FBounceDown = !FBounceDown;
    ++FBounceCount;
    if (FBounceCount >= 6 && Top() == 0) {
        timerFlashWindow2->SetEnabled(false);
        // A key shown during the slide-in would stay lit once the tour
        // starts again from no key.
        UnlightCurrentKey();
        FCurrentKey = 0;
        // In help mode the marquee keeps repeating the prompt.
        if (!HelpMode) UpdateKeyCaption();
        StartTour();
    }
}

void TfrmTunerPanel::StartTour() {
    SlidingText->SetDirection(components::tdLeft);
    PauseBeforeTour();
    SlidingTextShowingTextARoundIsOver(nullptr);
    timerFlashButton->SetInterval(700);
    // Help mode entered during the slide-in: no key blinks until it ends,
    // and its end starts the blink.
    if (!HelpMode) timerFlashButton->SetEnabled(true);
    FFlashCount = 0;
}

int TfrmTunerPanel::PauseBeforeTour() {
    // The thread only sleeps: a key message that came before the tour
    // shortens the pause, one that comes now waits in the queue.
    int sleeps = 1;
    for (;; ++sleeps) {
        Sleep(1000);
        if (FKeySeen || sleeps == 3) break;
    }
    return sleeps;
}

void TfrmTunerPanel::SlidingTextShowingTextARoundIsOver(TObject*) {
    if (!HelpMode) timerPollingAllButtonTimer(nullptr);
}

void TfrmTunerPanel::timerPollingAllButtonTimer(TObject*) {
    const int prev = FCurrentKey;
    FCurrentKey = NextRemoteKey(CurrentApp, FCurrentKey);
    if (CurrentApp == akOstavio && FCurrentKey == 26) FCurrentKey = NextRemoteKey(akOstavio, 26);
    FFlashCount = 0;
    ShowKey(FCurrentKey, prev);
}

void TfrmTunerPanel::ShowKey(int Index, int Prev) {
    FKeySeen = true;
    if (!HelpMode) timerFlashButton->SetEnabled(false);
    UpdateKeyCaption();
    if (!HelpMode) HighlightKey(Index, Prev);
    if (Index >= 1 && Index <= MaxRemoteKey) {
        TRemoteKeyInfo& key = RemoteKeys[Index];
        key.Shown = true;
        key.KeyCode = RemoteKeyCodes[Index];
        GetTutorialPath(CurrentApp, Index, key.TutorialPage);
        if (HelpMode) {
            const TPoint p = ClientToScreen(Point(key.KeyRect.Left, key.KeyRect.Top));
            ShowTutorial(p.X, p.Y, key.TutorialPage);
            if (FSpeechOn) SpeakText(key.KeyText);
        }
    }
    if (!HelpMode) timerFlashButton->SetEnabled(true);
}

void TfrmTunerPanel::UpdateKeyCaption() {
    SlidingText->SetActive(false);
    SlidingText->SetStartPosition(0);
    if (FCurrentKey < 1 || FCurrentKey > MaxRemoteKey)
        SlidingText->SetText("");
    else if (!RemoteKeys[FCurrentKey].KeyName.empty())
        SlidingText->SetText(RemoteKeys[FCurrentKey].KeyName);
    else
        SlidingText->SetText(std::to_string(FCurrentKey));
    SlidingText->SetActive(true);
}

void TfrmTunerPanel::CopyKey(int Index, TImage* Source) {
    if (Index < 1 || Index > MaxRemoteKey) return;
    // Positions 50 to 53 reach below the picture; only their visible part is copied.
    TRect r = KeyRectOf(Index);
    if (r.Bottom > PanelHeight) r.Bottom = PanelHeight;
    if (r.Top >= r.Bottom) return;
    TCanvas* canvas = imageWorkArea->Picture()->Bitmap()->Canvas();
    canvas->Lock();
    canvas->CopyRect(r, Source->Picture()->Bitmap()->Canvas(), r);
    canvas->Unlock();
}

void TfrmTunerPanel::HighlightKey(int Index, int Prev) {
    CopyKey(Prev, imageTessivar);
    CopyKey(Index, imageTunerDown);
    imageWorkArea->Repaint();
}

void TfrmTunerPanel::timerFlashButtonTimer(TObject*) {
    ++FFlashCount;
    CopyKey(FCurrentKey, FFlashCount % 2 != 0 ? imageTessivar : imageTunerDown);
    imageWorkArea->Repaint();
}

// ---- the remote-control software's messages ----------------------------------------------------

void TfrmTunerPanel::WMRemoteKey(TMessage& Message) {
    TAppKind kind = IntToAppKind(static_cast<int32_t>(Message.WParam));
    if (kind == akNone) kind = akTessivar;
    const int index = FindRemoteKey(static_cast<int32_t>(Message.LParam));
    if (index > 0 && RemoteKeys[index].Apps.Contains(kind)) {
        const int prev = FCurrentKey;
        FCurrentKey = index;
        if (FKeySeen)
            ShowKey(index, prev);
        else
            FKeySeen = true;
    }
    if (kind != CurrentApp) {
        CurrentApp = kind;
        ShowAppPicture(kind);
        LoadKeyTexts(kind);
    }
    Message.Result = 0;
}

void TfrmTunerPanel::WMHelpMode(TMessage& Message) {
    CurrentApp = IntToAppKind(static_cast<int32_t>(Message.WParam));
    HelpMode = static_cast<int32_t>(Message.LParam) == 1;
    ++FHelpModeMessages;
    if (HelpMode)
        EnterHelpMode();
    else
        LeaveHelpMode();
    Message.Result = 0;
}

// The character's show waits for its animation, and the panel handles other
// messages meanwhile: every other step is done before it, so that a key in
// that wait is spoken with the voice chosen here, and a leaving in that wait
// finds the master line as this entering left it.
void TfrmTunerPanel::EnterHelpMode() {
    timerFlashButton->SetEnabled(false);
    UnlightCurrentKey();
    try {
        if (FSpeechOn) ChooseVoice();
    } catch (...) {
        // The error ends the entering here, after the character has come.
        FollowHelpModeWithAssistant();
        throw;
    }
    int left = 0, right = 0, mute = 0;
    bool volumeDisabled = false, muteDisabled = false;
    // No mixer object (its start-up step did not run) counts as no device.
    if (FMixer && FMixer->MixerCount() >= 1 &&
        FMixer->GetVolume(0, -1, left, right, mute, volumeDisabled, muteDisabled))
        FMasterWasMuted = mute != 0;
    if (FMasterWasMuted && FMixer) FMixer->SetVolume(0, -1, -1, -1, 0);
    SlidingText->SetText(HelpModePrompt);
    // Before the tour the marquee has not run yet: the prompt starts it.
    if (!SlidingText->Active()) {
        SlidingText->SetStartPosition(0);
        SlidingText->SetActive(true);
    }
    FollowHelpModeWithAssistant();
}

// As with entering, the character's hide, which waits, comes last.
void TfrmTunerPanel::LeaveHelpMode() {
    if (FMasterWasMuted && FMixer) FMixer->SetVolume(0, -1, -1, -1, 1);
    HideTutorial();
    UpdateKeyCaption();
    timerFlashButton->SetEnabled(true);
    UnlightCurrentKey();
    FollowHelpModeWithAssistant();
}

void TfrmTunerPanel::UnlightCurrentKey() {
    CopyKey(FCurrentKey, imageTessivar);
    imageWorkArea->Repaint();
}

// A help-mode message handled inside the show's or hide's wait has done its
// own step on a character still busy with this one; when the wait is over,
// the character follows the help mode of the last message.
void TfrmTunerPanel::FollowHelpModeWithAssistant() {
    for (bool again = false;; again = true) {
        const unsigned messages = FHelpModeMessages;
        if (HelpMode) {
            // A show asked for inside a hide's wait found the character
            // still showing and did nothing; then the hide took it away.
            if (again && Assistant->Visible() && !Assistant->GetStageShowing()) Assistant->SetVisible(false);
            itemAssistantClick(this);
        } else {
            itemHideAssistantClick(this);
        }
        if (messages == FHelpModeMessages) return;
    }
}

void TfrmTunerPanel::ChooseVoice() {
    const int count = SpVoice->GetVoices("", "")->Count();
    if (count < 2) {
        FVoiceIndex = 0;
        return;
    }
    ++FVoiceIndex;
    SpVoice->SetVoice(SpVoice->GetVoices("", "")->Item(FVoiceIndex).Get());
    const std::string description = SpVoice->Voice()->GetDescription(0);
    if (description.find("Sample TTS Voice") != std::string::npos) ++FVoiceIndex;
    if (FVoiceIndex >= count - 1) FVoiceIndex = 0;
}

void TfrmTunerPanel::SpeakText(const std::string& Text) {
    if (FSpeaking) {
        SpVoice->Speak("", SVSFPurgeBeforeSpeak);
        FSpeaking = false;
    }
    if (Text.empty()) return;
    SpVoice->SetVoice(SpVoice->GetVoices("", "")->Item(FVoiceIndex).Get());
    try {
        SpVoice->Speak(Text, SVSFlagsAsync);
        FSpeaking = true;
    } catch (...) {
        // A voice that cannot speak leaves the panel silent, nothing more.
    }
}

// ---- the assistant character ------------------------------------------------------------------

namespace {

// Kinds that Animate draws from, and the ones it follows up.
constexpr int LastAnimateKind = 77;
constexpr BYTE KindHide = 32;
constexpr BYTE KindRestPose = 60;
// An actor that accepts no kind at all (none of 0..77, or a character that
// stopped showing) must not hold the menu's click for ever; with a single
// accepted kind, this many draws miss it with a chance of about e^-128.
constexpr int MaxAnimateDraws = 10000;

}  // namespace

TMenuItem* TfrmTunerPanel::NewAssistantItem(TPopupMenu* Menu, const char* Name, const char* Caption, bool Visible,
                                            TNotifyEvent OnClick) {
    TMenuItem* item = new TMenuItem(this);
    item->Name = Name;
    item->SetCaption(Caption);
    item->Visible = Visible;
    item->OnClick = std::move(OnClick);
    Menu->Items()->Add(item);
    return item;
}

void TfrmTunerPanel::InitAssistant() {
    PopupMenuAssistant = new TPopupMenu(this);
    PopupMenuAssistant->Name = "PopupMenuAssistant";
    PopupMenuAssistant->OwnerDraw = true;
    itemDesktopCenter = NewAssistantItem(PopupMenuAssistant, "itemDesktopCenter", "Desktop Center", true,
                                         [this](TObject* Sender) { itemDesktopCenterClick(Sender); });
    N1 = NewAssistantItem(PopupMenuAssistant, "N1", "-", true, nullptr);
    itemAnimate = NewAssistantItem(PopupMenuAssistant, "itemAnimate", "Animate", true,
                                   [this](TObject* Sender) { itemAnimateClick(Sender); });
    itemMute = NewAssistantItem(PopupMenuAssistant, "itemMute", "Mute", false, nullptr);
    itemHide = NewAssistantItem(PopupMenuAssistant, "itemHide", "Hide", true,
                                [this](TObject* Sender) { itemHideAssistantClick(Sender); });
    N2 = NewAssistantItem(PopupMenuAssistant, "N2", "-", true, nullptr);
    itemAbout = NewAssistantItem(PopupMenuAssistant, "itemAbout", "About", true,
                                 [this](TObject* Sender) { itemMainAboutClick(Sender); });

    Assistant = new TAssistant(this);
    Assistant->Name = "Assistant";
    Assistant->SetPopupMenu(PopupMenuAssistant);
    Assistant->OnHide = [this](TObject* Sender) { AssistantHide(Sender); };
    Assistant->TipsDlg()->Tips()->Add("Hello");
    Assistant->TipsDlg()->SetTipIndex(0);
    Assistant->HintDlg()->Icon()->LoadFromFile(":/keymentor/icon.png");
    Assistant->HintDlg()->SetTitle("Helper mode");
    Assistant->HintDlg()->SetDescription("Press a key to get information");
}

void TfrmTunerPanel::InitMainMenuAssistantItems() {
    itemAssistant = NewAssistantItem(PopupMenuMain, "itemAssistant", "Show Assistant", false,
                                     [this](TObject* Sender) { itemAssistantClick(Sender); });
    itemHideAssistant = NewAssistantItem(PopupMenuMain, "itemHideAssistant", "Hide Assistant", false,
                                         [this](TObject* Sender) { itemHideAssistantClick(Sender); });
    MenuItem6 = NewAssistantItem(PopupMenuMain, "MenuItem6", "-", false, nullptr);
}

void TfrmTunerPanel::LoadActor() {
    const std::string path = ProgramDirectory() + "actor.aal";
    if (!FileExists(path)) return;
    // A damaged library is reported and the panel goes on without a
    // character, rather than leaving the rest of its start-up undone.
    try {
        Assistant->SetActorLibrary(path);
        Assistant->SetMute(false);
    } catch (...) {
        Application->HandleException(std::current_exception());
    }
}

void TfrmTunerPanel::UpdateAssistantItems() {
    itemAssistant->Visible = !Assistant->Visible();
    itemHideAssistant->Visible = Assistant->Visible();
}

void TfrmTunerPanel::itemAssistantClick(TObject*) {
    Assistant->MoveTo(Screen->Width() - Width() - Assistant->GetStageWidth() + 20,
                      (Screen->Height() - Assistant->GetStageHeight()) / 2);
    Assistant->SetMute(!SoundCardPresent());
    Assistant->SetVisible(true);
    UpdateAssistantItems();
}

void TfrmTunerPanel::itemHideAssistantClick(TObject*) {
    Assistant->SetVisible(false);
    UpdateAssistantItems();
}

void TfrmTunerPanel::itemDesktopCenterClick(TObject*) {
    Assistant->MoveTo((Screen->Width() - Assistant->GetStageWidth()) / 2,
                      (Screen->Height() - Assistant->GetStageHeight()) / 2);
}

void TfrmTunerPanel::itemAnimateClick(TObject*) {
    if (Assistant->GetAnimationCount() <= 0) return;
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> kinds(0, LastAnimateKind);
    for (int draw = 0; draw < MaxAnimateDraws && Assistant->GetStageShowing(); ++draw) {
        const BYTE kind = static_cast<BYTE>(kinds(random));
        if (Assistant->Animate(kind) == 0) continue;
        // After the hide animation the rest pose brings the character back.
        if (kind == KindHide) Assistant->Animate(KindRestPose);
        return;
    }
}

void TfrmTunerPanel::AssistantHide(TObject*) {
    if (!(FSpeechOn && FSpeaking)) return;
    // This runs inside the assistant's hide: an error of the speech engine
    // must not leave the character half hidden.
    try {
        SpVoice->Speak("", SVSFPurgeBeforeSpeak);
    } catch (...) {
    }
    FSpeaking = false;
}
