// TAssistant: the component a form holds to get an animated assistant
// character, and the thread that moves its stage.
#pragma once

#include "oaBaloon.h"
#include "oaDirect.h"
#include "oaStage.h"
#include "oaTypes.h"
#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/Menus.h"
#include "vcl/Thread.h"

#include <atomic>
#include <string>

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TAssistant;

// Runs one non-blocking move and frees itself.
class TStageMoverThread : public vcl::TThread {
public:
    explicit TStageMoverThread(TAssistant* AAssistant);

protected:
    void Execute() override;

private:
    TAssistant* const Assistant;
};

class TAssistant : public vcl::TComponent {
public:
    explicit TAssistant(vcl::TComponent* AOwner);
    ~TAssistant() override;
    void Loaded() override;

    // ---- published properties ----
    TAboutMe* About() const { return FAbout; }
    std::string ActorLibrary() const;
    void SetActorLibrary(const std::string& Value);
    bool AutoIdle() const { return Director->AutoIdle(); }
    void SetAutoIdle(bool Value) { Director->SetAutoIdle(Value); }
    TBiDiMode BiDiMode() const { return Stage->BiDiMode(); }
    void SetBiDiMode(TBiDiMode Value);
    bool BlockingMove() const { return FBlockingMove; }
    void SetBlockingMove(bool Value) { FBlockingMove = Value; }
    bool Draggable() const { return Stage->Draggable; }
    void SetDraggable(bool Value) { Stage->Draggable = Value; }
    vcl::TWinControl* DockSite() const { return FDockSite; }
    void SetDockSite(vcl::TWinControl* Value);
    bool FastShowHide() const { return FFastShowHide; }
    void SetFastShowHide(bool Value) { FFastShowHide = Value; }
    int StageLeft() const { return Stage->Left(); }
    void SetStageLeft(int Value);
    int StageTop() const { return Stage->Top(); }
    void SetStageTop(int Value);
    bool HintBulb() const { return FHintBulb; }
    void SetHintBulb(bool Value);
    vcl::TPopupMenu* PopupMenu() const { return Stage->PopupMenu(); }
    void SetPopupMenu(vcl::TPopupMenu* Value);
    // Kept for the form's settings; this platform runs the threads at the
    // system's normal priority.
    TThreadPriority Priority() const { return FPriority; }
    void SetPriority(TThreadPriority Value) { FPriority = Value; }
    WORD MinIdleTime() const { return Director->MinIdleTime; }
    void SetMinIdleTime(WORD Value) { Director->MinIdleTime = Value; }
    WORD MaxIdleTime() const { return Director->MaxIdleTime; }
    void SetMaxIdleTime(WORD Value) { Director->MaxIdleTime = Value; }
    BYTE MoveStep() const { return FMoveStep; }
    void SetMoveStep(BYTE Value);
    bool Mute() const { return Director->Engine()->Mute; }
    void SetMute(bool Value) { Director->Engine()->Mute = Value; }
    WORD Speed() const { return Director->Engine()->Speed; }
    void SetSpeed(WORD Value);
    TBalloonOptions* Balloon() const { return BalloonForm->BalloonOptions(); }
    void SetBalloon(TBalloonOptions* Value);
    TMsgDlgOptions* MsgDlg() const { return BalloonForm->MsgDlg(); }
    void SetMsgDlg(TMsgDlgOptions* Value);
    TTipsDlgOptions* TipsDlg() const { return BalloonForm->TipsDlg(); }
    void SetTipsDlg(TTipsDlgOptions* Value);
    TGuideDlgOptions* GuideDlg() const { return BalloonForm->GuideDlg(); }
    void SetGuideDlg(TGuideDlgOptions* Value);
    THintDlgOptions* HintDlg() const { return BalloonForm->HintDlg(); }
    void SetHintDlg(THintDlgOptions* Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

    // ---- public operations ----
    int GetAnimationCount() const;
    int GetStageWidth() const { return Stage->Width(); }
    int GetStageHeight() const { return Stage->Height(); }
    bool GetStageShowing() const { return Stage->Showing(); }
    Cardinal Animate(BYTE Kind);
    void ShowStage(bool Fast);
    void HideStage(bool Fast);
    BYTE GetBalloonKind() const;
    void MoveTo(int X, int Y);
    bool IsMoving() const { return MoveCounter != 0; }
    bool InBlockingMove() const;

    virtual bool BeginMove();
    virtual bool StepMove(int StepX, int StepY);
    virtual void EndMove();
    virtual void StopMove();
    virtual void UpdateStageParent();

    // ---- parts ----
    TAssistantStage* Stage = nullptr;
    TAssistantDirector* Director = nullptr;
    TAssistantBalloon* BalloonForm = nullptr;
    TAssistantBalloon* AttachedBalloon = nullptr;

    // ---- published events ----
    TPlayEvent OnPlayStart;
    TPlayEvent OnPlayStop;
    TNotifyEvent OnDragStart;
    TNotifyEvent OnDragging;
    TNotifyEvent OnDragStop;
    TNotifyEvent OnMoveStart;
    TNotifyEvent OnMoving;
    TNotifyEvent OnMoveStop;
    TIdleEvent OnIdle;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnChange;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnResize;
    TNotifyEvent OnBalloonShow;
    TNotifyEvent OnBalloonHide;
    TCustomLabelEvent OnAdjustCustomLabel;
    TNotifyEvent OnTipsTipChange;
    TNotifyEvent OnGuideRequestChange;
    TTopicClickEvent OnGuideTopicClick;
    TNotifyEvent OnGuideSearchClick;
    TNotifyEvent OnGuideOptionsClick;
    TTopicClickEvent OnHintTopicClick;
    TNotifyEvent OnHintBulbClick;

protected:
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

private:
    friend class TStageMoverThread;

    bool Loading() const { return ComponentState().Contains(vcl::TComponentStateItem::csLoading); }
    bool Destroying() const { return FDestroying; }
    bool BalloonOnStage() const { return AttachedBalloon->Stage() == Stage; }
    bool BalloonKindHidesBulb() const;
    void ResetIdleLevel() { Director->SetIdleLevel(33); }
    // The stage's top left corner as every thread may read it.
    POINT StagePosition() const;
    void PlaceStage(POINT P);
    void RunMove();
    void FollowVisible();

    // relays
    void FrameRelay(vcl::TObject* Sender);
    void PlayStartRelay(vcl::TObject* Sender, Cardinal RequestID);
    void PlayStopRelay(vcl::TObject* Sender, Cardinal RequestID);
    void IdleRelay(vcl::TObject* Sender, int Level, bool& Handled);
    void StageShowRelay(vcl::TObject* Sender);
    void StageHideRelay(vcl::TObject* Sender);
    void StageClickRelay(vcl::TObject* Sender);
    void StageDblClickRelay(vcl::TObject* Sender);
    void StageResizeRelay(vcl::TObject* Sender);
    void StageDeactivateRelay(vcl::TObject* Sender);
    void DragStartRelay(vcl::TObject* Sender);
    void DraggingRelay(vcl::TObject* Sender);
    void DragStopRelay(vcl::TObject* Sender);
    void BulbClickRelay(vcl::TObject* Sender);
    void BalloonShowRelay(vcl::TObject* Sender);
    void BalloonHideRelay(vcl::TObject* Sender);
    void AdjustCustomLabelRelay(vcl::TObject* Sender, vcl::TControl* TheLabel);
    void TipsTipChangeRelay(vcl::TObject* Sender);
    void GuideRequestChangeRelay(vcl::TObject* Sender);
    void GuideTopicClickRelay(vcl::TObject* Sender, int TopicID);
    void GuideSearchClickRelay(vcl::TObject* Sender);
    void GuideOptionsClickRelay(vcl::TObject* Sender);
    void GuideGetBtnStatesRelay(vcl::TObject* Sender, bool& OptionsBtn, bool& SearchBtn);
    void HintTopicClickRelay(vcl::TObject* Sender, int TopicID);

    // Main thread only, unless said otherwise. A mover thread runs a
    // non-blocking move (BeginMove, StepMove, EndMove); the fields it meets
    // are atomic single values or taken under MoveLock.
    TAboutMe* FAbout = nullptr;
    vcl::TWinControl* FDockSite = nullptr;
    // Written by the main thread, read by a mover thread at the move's end.
    std::atomic<bool> FHintBulb{false};
    bool FFastShowHide = false;
    bool FVisible = false;
    // Counts the writes of Visible, so that a show or hide can tell whether
    // one came from a message handled inside its wait.
    unsigned FVisibleWrites = 0;
    // Written by the main thread, read by a mover thread at each step.
    std::atomic<BYTE> FMoveStep{8};
    std::atomic<bool> FBlockingMove{false};
    TThreadPriority FPriority = TThreadPriority::tpNormal;
    // Counted up in BeginMove (under MoveLock) and down at the move's end by
    // the thread that runs the move; read by any thread.
    std::atomic<int> MoveCounter{0};
    HANDLE MoverDone;
    // Set by a mover thread once it has reset MoverDone: MoveTo waits for it
    // instead of watching MoverDone, which a quick move could set again unseen.
    HANDLE MoverStarted;
    // Written by the mover thread itself, read by the others.
    std::atomic<DWORD> MoverThreadID{0};
    // A mover thread was made and has not yet counted its move (MoveLock).
    std::atomic<bool> MoverPending{false};
    // Taken by MoveTo (main or any caller) and by the thread that runs the
    // move for its aim and steps; held only for the change itself.
    CRITICAL_SECTION MoveLock;
    // Chosen in BeginMove under MoveLock; MoveTo compares with it there.
    std::atomic<BYTE> MoveKind{0};
    // Where the running move goes and where it was last asked to go: under MoveLock.
    POINT Destination{0, 0};
    POINT Target{0, 0};
    // Raised by the thread that shows, hides or stops (TFlagGuard), read by
    // a mover thread and the relays: single values.
    std::atomic<bool> Stopping{false};
    std::atomic<bool> ShowingStage{false};
    std::atomic<bool> HidingStage{false};
    std::atomic<bool> FDestroying{false};
};
