// The assistant's speech balloon: a borderless, always-on-top popup form
// that stands beside the character's stage, points at it with a tail and
// shows one dialog at a time (a message, tips, hint or guide topics, a text
// or an input line). The window, its shapes and its opening effect, the
// placement around the stage, and the contents of every kind are all this
// one class.
#pragma once

#include "oaBalloonOptions.h"
#include "oaTypes.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Lists.h"
#include "vcl/Office97Btn.h"
#include "vcl/Panels.h"
#include "vcl/StdCtrls.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class TAssistantStage;

// Balloon kinds; 2 (tips) and 3 (hint) hide the hint bulb.
enum TBalloonKind : BYTE {
    bkNone = 0, bkMessage = 1, bkTips = 2, bkHint = 3, bkGuide = 4, bkText = 5, bkText2 = 6, bkInput = 7, bkCustom = 8
};

// Where the balloon stands beside the stage and which of its edges carries the tail.
enum TTailPosition : BYTE {
    tpNone = 0, tpAboveLeft = 1, tpAboveRight = 2, tpRightTop = 3, tpRightBottom = 4,
    tpBelowRight = 5, tpBelowLeft = 6, tpLeftBottom = 7, tpLeftTop = 8
};

// The message buttons; their indices are those of the caption and result tables.
enum TMsgButton : uint8_t {
    mbYes = 0, mbNo = 1, mbOK = 2, mbCancel = 3, mbAbort = 4, mbRetry = 5, mbIgnore = 6,
    mbAll = 7, mbNoToAll = 8, mbYesToAll = 9, mbHelp = 10
};
using TMsgButtons = vcl::TSet<TMsgButton>;
// What each message button answers; Help answers nothing (it shows help).
inline constexpr int MsgDlgButtonResults[11] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};

class TAssistantBalloon : public vcl::TForm {
public:
    // TAssistant makes its balloon without owner.
    explicit TAssistantBalloon(vcl::TComponent* AOwner);
    ~TAssistantBalloon() override;

    // ---- window (show, hide, suspension, modal use) ----
    virtual void ShowBalloon();
    vcl::TModalResult ShowModal();
    bool CloseQuery() override;
    void SetShown(bool Value);
    bool Shown() const { return FShown; }
    void SetSuspended(bool Value);
    bool Suspended() const { return FSuspended; }
    bool Modal() const { return FModal; }
    TAssistantStage* Stage() const { return FStage; }
    void SetStage(TAssistantStage* Stage);
    void BringToTop();
    BYTE Kind() const { return FKind; }
    void SetKind(TBalloonKind Value);
    TTailPosition TailPosition() const { return FTailPosition; }
    bool Thought() const { return FThought; }
    void SetThought(bool Value) { FThought = Value; }
    bool NoActivate() const { return FNoActivate; }
    void SetNoActivate(bool Value) { FNoActivate = Value; }
    bool FixedTail() const { return FFixedTail; }
    void SetFixedTail(bool Value) { FFixedTail = Value; }
    int AutoHideTime() const { return FAutoHideTime; }
    void SetAutoHideTime(int Value) { FAutoHideTime = Value; }

    // ---- placement ----
    void UpdateLayout();
    void GetWorkArea(RECT& Rect);
    TTailPosition ChooseTailPosition(bool PreferSide);
    void ComputeBounds(RECT& Rect);
    // The shapes, in window coordinates, for the bounds just set; the caller owns the region.
    HRGN CreateSpeechRegion();
    HRGN CreateThoughtRegion();

    // ---- contents ----
    void OptionsChanged(vcl::TObject* Sender);
    void Relayout(bool Force);
    TMsgButtons MsgButtons() const { return FMsgButtons; }
    // Rebuilds the message buttons at once.
    void SetMsgButtons(TMsgButtons Value);
    void ShowTips();

    TBalloonOptions* BalloonOptions() const { return FBalloonOptions; }
    TMsgDlgOptions* MsgDlg() const { return FMsgDlg; }
    TTipsDlgOptions* TipsDlg() const { return FTipsDlg; }
    TGuideDlgOptions* GuideDlg() const { return FGuideDlg; }
    THintDlgOptions* HintDlg() const { return FHintDlg; }

    vcl::TNotifyEvent OnBalloonShow;
    vcl::TNotifyEvent OnBalloonHide;
    TCustomLabelEvent OnAdjustCustomLabel;

    // The components of the form, in their order.
    vcl::TTimer* Timer = nullptr;
    vcl::TPanel* ClientPanel = nullptr;
    vcl::TControl* Msg = nullptr;    // a TLabel unless the label class says otherwise
    vcl::TImage* Icon = nullptr;
    vcl::TShape* DividerTop = nullptr;
    vcl::TShape* DividerBottom = nullptr;
    vcl::TPanel* TopicsPanel = nullptr;
    vcl::TShape* InputBoxBorder = nullptr;
    vcl::TMemo* InputBox = nullptr;
    vcl::TControl* Title = nullptr;  // a TLabel unless the label class says otherwise
    vcl::TCheckBox* CheckBox = nullptr;

    // Read by tests and by the component: the geometry of the last layout pass.
    int BodyLeft() const { return FBodyLeft; }
    int BodyTop() const { return FBodyTop; }
    int BodyWidth() const { return FBodyWidth; }
    int BodyHeight() const { return FBodyHeight; }
    int TailSize() const { return FTailSize; }
    RECT WorkArea() const { return FWorkArea; }
    RECT StageRect() const { return FStageRect; }
    bool Zooming() const { return FZooming; }
    int ZoomPercent() const { return FZoomPercent; }
    int LineHeight() const { return FLineHeight; }
    int ButtonHeight() const { return FButtonHeight; }
    int ButtonPadding() const { return FButtonPadding; }
    vcl::TWinControl* FocusControl() const { return FFocusControl; }
    vcl::TOffice97Button* MsgBtn(TMsgButton Index) const { return FMsgBtns[Index]; }
    vcl::TOffice97Button* TipsBtn(TTipsDlgBtn Index) const { return FTipsBtns[Index]; }
    vcl::TOffice97Button* GuideBtn(TGuideDlgBtn Index) const { return FGuideBtns[Index]; }
    vcl::TOffice97Button* HintBtn(int Index) const { return FHintBtns[Index]; }
    vcl::TOffice97Button* InputBtn(int Index) const { return FInputBtns[Index]; }
    int GuideFirstTopic() const { return FGuideFirstTopic; }
    int GuideTopicCount() const { return FGuideTopicCount; }
    int HintFirstTopic() const { return FHintFirstTopic; }
    int HintTopicCount() const { return FHintTopicCount; }
    vcl::TOffice97Button* GuideTopicBtn(int Index) const;
    vcl::TOffice97Button* HintTopicBtn(int Index) const;

    // ---- handlers (public so that tests can drive them as the messages would) ----
    void OpeningTimer(vcl::TObject* Sender);
    void AutoHideTimer(vcl::TObject* Sender);
    void MessageButtonClick(vcl::TObject* Sender);
    void CheckBoxClick(vcl::TObject* Sender);
    void TipsButtonClick(vcl::TObject* Sender);
    void InputButtonClick(vcl::TObject* Sender);
    void InputBoxKeyPress(vcl::TObject* Sender, char& Key);
    void InputBoxChange(vcl::TObject* Sender);
    void GuideButtonClick(vcl::TObject* Sender);
    void HintButtonClick(vcl::TObject* Sender);
    void GuideSearch();
    void GuideNextPage();
    void GuidePrevPage();
    void HintNextPage();
    void HintPrevPage();

    void Dispatch(vcl::TMessage& Message) override;

    // Hooks the option objects and builds the contents once the form is made.
    void AfterConstruction() override;

protected:
    void CreateParams(vcl::TCreateParams& Params) override;
    virtual void DoCreate();
    void DoHide() override;
    void Deactivate() override;
    void PaintWindow(HDC DC) override;
    virtual void Paint();
    void KeyPress(char& Key) override;
    void WMEnable(vcl::TMessage& Message);
    void WMMouseActivate(vcl::TMessage& Message);
    // Lays the contents out again for the new direction.
    void BiDiModeChanged() override;
    void CMBiDiModeChanged();
    void ControlRemoved(vcl::TControl* AControl) override;

private:
    void InitComponents();
    // ClientPanel's visibility, readable from the mover thread too.
    void ShowContents(bool Value);
    void ForgetContents();
    void SetShownElsewhere(bool Value);
    vcl::TCustomPanel* CallerPanel() const;
    void StartOpening();
    void StartAutoHide();
    void ModalLoop();
    // What a modal balloon closed without an answer answers.
    vcl::TModalResult UnansweredResult() const;

    // contents
    void ReplaceLabel(vcl::TControl*& ALabel, const TControlClass& LabelClass);
    int LayoutText(int MaxWidth, int MinWidth);
    int ContentHeightLimit();
    void FitContentsHeight();
    int ButtonSetWidth(const std::vector<std::string>& Captions);
    void SetUpButton(vcl::TOffice97Button* Button, const std::string& Caption, int Width, BYTE SetKind);
    void BuildMessageButtons();
    void LayoutMessage();
    void BuildTipsButtons();
    void MakeTipIndent();
    void ShowTip();
    void LayoutTips();
    void BuildInputButtons();
    void LayoutInput();
    void BuildGuideButtons();
    void LayoutGuide();
    void ShowGuideTexts();
    int GuideButtonRowWidth() const;
    int LayoutGuideClassic(int Y);
    int LayoutGuideOffice2000(int Y);
    int LayoutGuideRequest(int Y);
    void ShowGuideButtons();
    void EnableGuideButtons();
    void TopicClick(TTopicsList* Topics, int Index, const TTopicClickEvent& KindEvent);
    void BuildHintButtons();
    void LayoutHint();
    int MeasureText(const std::string& Text, RECT& R);
    vcl::TOffice97Button* NewButton(vcl::TWinControl* Parent, int Tag, void (TAssistantBalloon::*Click)(vcl::TObject*));
    void FreeButton(vcl::TOffice97Button*& Button);
    void SetUpPageButton(vcl::TOffice97Button* Button, const std::string& Caption);
    void SetTopicLook(vcl::TOffice97Button* Button, bool Guide, int Index, int Width);
    int RoomBelowTopics(bool Guide);
    void FitTopicHeight(vcl::TOffice97Button* Button, bool Guide);
    int LayoutTopicPage(bool Guide, int Y0);
    void NextTopicPage(bool Guide);
    void PrevTopicPage(bool Guide);

    TBalloonOptions* FBalloonOptions = nullptr;
    TMsgDlgOptions* FMsgDlg = nullptr;
    TTipsDlgOptions* FTipsDlg = nullptr;
    TGuideDlgOptions* FGuideDlg = nullptr;
    THintDlgOptions* FHintDlg = nullptr;
    // The mover thread reads and suspends the balloon too.
    std::atomic<TAssistantStage*> FStage{nullptr};
    std::atomic<TBalloonKind> FKind{bkNone};
    TTailPosition FTailPosition = tpNone;
    std::atomic<bool> FSuspended{false};
    std::atomic<bool> FModal{false};
    std::atomic<bool> FNoActivate{false};
    std::atomic<bool> FShown{false};
    bool FThought = false;
    int FAutoHideTime = 0;
    int FButtonHeight = 20;
    int FButtonPadding = 13;
    int FLineHeight = 13;
    int FZoomPercent = 0;
    std::atomic<bool> FZooming{false};
    bool FFixedTail = false;
    vcl::TWinControl* FFocusControl = nullptr;
    int FBodyWidth = 0, FBodyHeight = 0;
    int FBodyLeft = 0, FBodyTop = 0;
    int FTailSize = 17;
    RECT FWorkArea{};
    RECT FStageRect{};
    TMsgButtons FMsgButtons;
    int FMsgBtnCount = 0, FMsgBtnWidth = 0;
    vcl::TOffice97Button* FMsgBtns[11] = {};
    std::string FTipIndent;
    int FTipsBtnCount = 0, FTipsBtnWidth = 0;
    vcl::TOffice97Button* FTipsBtns[3] = {};
    // Whole ints: a list longer than 65,535 topics pages to its end.
    int FGuideFirstTopic = 0;
    std::unique_ptr<vcl::TList> FGuideTopicBtns;
    int FGuideTopicCount = 0;
    int FGuideBtnCount = 0, FGuideBtnWidth = 0;
    vcl::TOffice97Button* FGuideBtns[6] = {};
    // The guide options the command buttons were last built for.
    TGuideDlgButtons FGuideBtnsBuiltFor;
    bool FGuideBtnsAcceptRequest = true;
    int FHintFirstTopic = 0;
    std::unique_ptr<vcl::TList> FHintTopicBtns;
    int FHintTopicCount = 0;
    int FHintBtnWidth = 0;
    vcl::TOffice97Button* FHintBtns[3] = {};
    int FInputBtnWidth = 0;
    vcl::TOffice97Button* FInputBtns[2] = {};
    bool FDestroying = false;
    // A handler run by a layout pass that changes the options asks for
    // another pass instead of nesting one.
    bool FInLayout = false, FLayoutAgain = false;
    std::atomic<bool> FContentsShown{false};
    HDC FPaintDC = nullptr;  // while Paint runs for WM_PAINT
};
