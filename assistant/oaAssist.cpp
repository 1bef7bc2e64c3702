/*
 * TAssistant ties a director (animation engine and actor), a stage window and a balloon form
 * together, and forwards their events through relay methods to its own published events. Showing
 * and hiding go through ShowStage and HideStage, which atomic flags guard against re-entry, while
 * SetVisible and FollowVisible reconcile the wished visibility with the stage after messages
 * handled inside their waits. Moves start in MoveTo. With BlockingMove off and the stage showing,
 * a self-freeing TStageMoverThread runs RunMove; otherwise the calling thread runs it and handles
 * messages between steps. BeginMove, StepMove and EndMove share Destination, Stopping and
 * MoveCounter under MoveLock. StopMove either waits on MoverDone or, from inside the move's own
 * thread, redirects the move to end where the stage stands.
 */
#include "oaAssist.h"

#include "vcl/SysUtils.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {

// Kinds given to the director's PlayKind: hiding, the rest pose played after a show or a move, and
// showing. GroupMoves is the group argument DirectionKind picks a move animation from.
constexpr BYTE KindHide = 32;
constexpr BYTE KindRestPose = 60;
constexpr BYTE KindShow = 64;
constexpr BYTE GroupMoves = 3;
// Unlike PlaceStage, the steps leave out SWP_NOZORDER, so each step also raises the window to
// HWND_TOP.
constexpr UINT StepFlags = SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;  // 0x211

// Resets a flag when the scope ends, also through an exception.
class TFlagGuard {
public:
    // The flag reads true for exactly the guarded scope. ShowStage, HideStage and StopMove rely on
    // this, so a throw inside their waits cannot leave them refusing every later call.
    explicit TFlagGuard(std::atomic<bool>& Flag) : FFlag(Flag) { FFlag = true; }
    ~TFlagGuard() { FFlag = false; }

private:
    std::atomic<bool>& FFlag;
};

}  // namespace

// ---- mover thread ------------------------------------------------------------------

TStageMoverThread::TStageMoverThread(TAssistant* AAssistant) : vcl::TThread(true), Assistant(AAssistant) {
    // Resumed only after FreeOnTerminate is set, so the thread frees itself once Execute ends;
    // MoveTo keeps no pointer to it.
    FreeOnTerminate = true;
    Resume();
}

void TStageMoverThread::Execute() {
    TAssistant* A = Assistant;
    // The thread ID and the reset of MoverDone come before MoverStarted. When MoveTo's wait
    // returns, StopMove therefore already finds MoverDone unsignalled and can tell whether it runs
    // on this thread.
    A->MoverThreadID = GetCurrentThreadId();
    ResetEvent(A->MoverDone);
    SetEvent(A->MoverStarted);
    try {
        A->RunMove();
    } catch (...) {
        // A failed move still clears MoverPending and signals MoverDone, so a later MoveTo does
        // not wait on a dead thread and the waits in StopMove and HideStage end. The error then
        // goes on to the thread library.
        A->MoverPending = false;
        A->MoverThreadID = 0;
        SetEvent(A->MoverDone);
        throw;
    }
    // Cleared before MoverDone, so a waiter woken by it no longer sees this thread as the mover.
    A->MoverThreadID = 0;
    // The last touch of the component: it may be freed as soon as this is set.
    SetEvent(A->MoverDone);
}

// ---- construction -------------------------------------------------------------------

TAssistant::TAssistant(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {
    // Made by a form that is still setting up its components: loading until Loaded.
    if (AOwner && AOwner->ComponentState().Contains(vcl::TComponentStateItem::csLoading))
        FComponentState.Include(vcl::TComponentStateItem::csLoading);
    // MoverDone is manual-reset and starts signalled, meaning no mover thread runs. MoverStarted
    // is manual-reset and unsignalled, and MoveTo resets it before each thread.
    InitializeCriticalSection(&MoveLock);
    MoverDone = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    MoverStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The director's events go to relays, which add the component's own checks before raising the
    // published events.
    Director = new TAssistantDirector();
    Director->Engine()->OnFrame = [this](vcl::TObject* Sender) { FrameRelay(Sender); };
    Director->OnPlayStart = [this](vcl::TObject* Sender, Cardinal ID) { PlayStartRelay(Sender, ID); };
    Director->OnPlayStop = [this](vcl::TObject* Sender, Cardinal ID) { PlayStopRelay(Sender, ID); };
    Director->OnIdle = [this](vcl::TObject* Sender, int Level, bool& Handled) { IdleRelay(Sender, Level, Handled); };

    // The stage starts with no size; SetActorLibrary gives it the actor's frame width and height
    // once a library loads.
    Stage = vcl::Create<TAssistantStage>(Director);
    Stage->SetBounds(0, 0, 0, 0);
    Stage->Draggable = true;
    Stage->OnShow = [this](vcl::TObject* S) { StageShowRelay(S); };
    Stage->OnHide = [this](vcl::TObject* S) { StageHideRelay(S); };
    Stage->OnClick = [this](vcl::TObject* S) { StageClickRelay(S); };
    Stage->OnDblClick = [this](vcl::TObject* S) { StageDblClickRelay(S); };
    Stage->OnResize = [this](vcl::TObject* S) { StageResizeRelay(S); };
    Stage->OnDeactivate = [this](vcl::TObject* S) { StageDeactivateRelay(S); };
    Stage->OnDragStart = [this](vcl::TObject* S) { DragStartRelay(S); };
    Stage->OnDragging = [this](vcl::TObject* S) { DraggingRelay(S); };
    Stage->OnDragStop = [this](vcl::TObject* S) { DragStopRelay(S); };
    Stage->Bulb->OnClick = [this](vcl::TObject* S) { BulbClickRelay(S); };

    // The balloon form has no owner, so the destructor frees it itself.
    BalloonForm = new TAssistantBalloon(nullptr);
    BalloonForm->AfterConstruction();
    BalloonForm->SetStage(Stage);
    BalloonForm->OnBalloonShow = [this](vcl::TObject* S) { BalloonShowRelay(S); };
    BalloonForm->OnBalloonHide = [this](vcl::TObject* S) { BalloonHideRelay(S); };
    BalloonForm->OnAdjustCustomLabel = [this](vcl::TObject* S, vcl::TControl* L) { AdjustCustomLabelRelay(S, L); };
    BalloonForm->TipsDlg()->OnTipsTipChange = [this](vcl::TObject* S) { TipsTipChangeRelay(S); };
    TGuideDlgOptions* Guide = BalloonForm->GuideDlg();
    Guide->OnGuideRequestChange = [this](vcl::TObject* S) { GuideRequestChangeRelay(S); };
    Guide->OnGuideTopicClick = [this](vcl::TObject* S, int ID) { GuideTopicClickRelay(S, ID); };
    Guide->OnGuideSearchClick = [this](vcl::TObject* S) { GuideSearchClickRelay(S); };
    Guide->OnGuideOptionsClick = [this](vcl::TObject* S) { GuideOptionsClickRelay(S); };
    Guide->OnGuideGetBtnStates = [this](vcl::TObject* S, bool& O, bool& Se) { GuideGetBtnStatesRelay(S, O, Se); };
    BalloonForm->HintDlg()->OnHintTopicClick = [this](vcl::TObject* S, int ID) { HintTopicClickRelay(S, ID); };

    // Every balloon call that concerns the stage is gated on BalloonOnStage, which compares the
    // attached balloon's stage with this stage.
    AttachedBalloon = BalloonForm;
    FMoveStep = 8;
}

TAssistant::~TAssistant() {
    // Set first, so PlayStopRelay, StageHideRelay and BalloonHideRelay stop raising events, and
    // SetDockSite only stores its value, while the parts are torn down.
    FDestroying = true;
    FComponentState.Include(vcl::TComponentStateItem::csDestroying);
    try {
        // Any move is ended first, with errors dropped, so no thread still steps the stage. The
        // director is shut down and waited for before the balloon and stage it drives are freed,
        // and it is deleted only after the stage made with it.
        StopMove();
    } catch (...) {
    }
    Director->Shutdown();
    Director->vcl::TThread::WaitFor();
    vcl::TObject::Free(BalloonForm);
    BalloonForm = AttachedBalloon = nullptr;
    vcl::TObject::Free(Stage);
    Stage = nullptr;
    delete Director;
    Director = nullptr;
    // The handles go last because StopMove and any mover thread use them.
    CloseHandle(MoverDone);
    CloseHandle(MoverStarted);
    DeleteCriticalSection(&MoveLock);
}

void TAssistant::Loaded() {
    vcl::TComponent::Loaded();
    // While loading, ShowStage refuses, so a Visible read from the form takes effect here, and
    // only if an actor library is loaded.
    if (FVisible && !Director->Actor()->IsEmpty()) ShowStage(FFastShowHide);
}

void TAssistant::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
    vcl::TComponent::Notification(AComponent, Operation);
    // When the dock site is freed, the stage is reparented (or unparented) instead of keeping the
    // destroyed window as its parent.
    if (Operation == vcl::TOperation::opRemove && AComponent == FDockSite) SetDockSite(nullptr);
}

// ---- properties ------------------------------------------------------------------------

std::string TAssistant::ActorLibrary() const { return Director->Actor()->FileName(); }

void TAssistant::SetActorLibrary(const std::string& Value) {
    // A name equal by SameText does nothing, not even OnChange.
    if (vcl::SameText(Value, ActorLibrary())) return;
    try {
        if (BalloonOnStage()) AttachedBalloon->SetSuspended(true);
        TAssistantActor* Actor = Director->Actor();
        // A load failure is kept so the stage and balloon are first brought to a state that
        // matches the actor. OnChange still runs, and the error is raised only after that.
        std::exception_ptr Failure;
        try {
            Actor->SetFileName(Value);
        } catch (...) {
            Failure = std::current_exception();
        }
        // An empty actor (failed load or empty name) hides the stage fast. FVisible stays true, so
        // the next successful library shows it again.
        if (Actor->IsEmpty()) {
            if (Stage->Showing()) {
                HideStage(true);
                FVisible = true;  // the character comes back with the next valid library
            }
        } else {
            // The stage takes the new frame size. A showing stage is reparented, its palette
            // realized and the rest pose played; a hidden one that is wished visible is shown
            // fast.
            Stage->SetBounds(Stage->Left(), Stage->Top(), Actor->GetFrameWidth(), Actor->GetFrameHeight());
            if (Stage->Showing()) {
                UpdateStageParent();
                Stage->Perform(WM_QUERYNEWPALETTE, 0, 0);
                Director->PlayKind(KindRestPose);
            } else if (FVisible) {
                ShowStage(true);
            }
        }
        if (BalloonOnStage()) AttachedBalloon->SetSuspended(false);
        if (OnChange) OnChange(this);
        if (Failure) std::rethrow_exception(Failure);
    } catch (...) {
        // A form whose library is missing still loads.
        if (!Loading()) throw;
    }
}

void TAssistant::SetBiDiMode(TBiDiMode Value) {
    Stage->SetBiDiMode(Value);
    AttachedBalloon->SetBiDiMode(Value);
}

void TAssistant::SetDockSite(vcl::TWinControl* Value) {
    if (Value == FDockSite) return;
    FDockSite = Value;
    // FreeNotification makes Notification receive opRemove if the dock site is freed.
    if (Value) Value->FreeNotification(this);
    // While loading or destroying only the field is stored; Loaded's ShowStage later applies the
    // parent through UpdateStageParent.
    if (Loading() || ComponentState().Contains(vcl::TComponentStateItem::csDestroying)) return;
    if (Stage->Showing()) UpdateStageParent();
    else Stage->SetParentWindow(nullptr);
    if (BalloonOnStage() && AttachedBalloon->Shown()) AttachedBalloon->UpdateLayout();
}

void TAssistant::SetStageLeft(int Value) {
    if (Value == Stage->Left()) return;
    Stage->SetLeft(Value);
    // A shown balloon on this stage is laid out again, so it follows the stage.
    if (BalloonOnStage() && AttachedBalloon->Shown()) AttachedBalloon->UpdateLayout();
}

void TAssistant::SetStageTop(int Value) {
    if (Value == Stage->Top()) return;
    Stage->SetTop(Value);
    if (BalloonOnStage() && AttachedBalloon->Shown()) AttachedBalloon->UpdateLayout();
}

void TAssistant::SetHintBulb(bool Value) {
    if (Value == FHintBulb) return;
    FHintBulb = Value;
    // The bulb shows only outside moves, shows and hides, and not under a tips or hint balloon.
    // EndMove applies the same rule.
    Stage->Bulb->SetShown(Value && !IsMoving() && !ShowingStage && !HidingStage && !BalloonKindHidesBulb());
}

void TAssistant::SetPopupMenu(vcl::TPopupMenu* Value) {
    if (Value == Stage->PopupMenu()) return;
    Stage->SetPopupMenu(Value);
}

void TAssistant::SetMoveStep(BYTE Value) {
    // A zero step is ignored, keeping the last value; Speed treats zero the same way.
    if (Value != 0) FMoveStep = Value;
}

void TAssistant::SetSpeed(WORD Value) {
    if (Value != 0) Director->Engine()->Speed = Value;
}

void TAssistant::SetBalloon(TBalloonOptions* Value) {
    // These setters copy into the balloon form's option objects; the objects themselves are never
    // replaced, and null is ignored.
    if (Value) Balloon()->Assign(Value);
}
void TAssistant::SetMsgDlg(TMsgDlgOptions* Value) {
    if (Value) MsgDlg()->Assign(Value);
}
void TAssistant::SetTipsDlg(TTipsDlgOptions* Value) {
    if (Value) TipsDlg()->Assign(Value);
}
void TAssistant::SetGuideDlg(TGuideDlgOptions* Value) {
    if (Value) GuideDlg()->Assign(Value);
}
void TAssistant::SetHintDlg(THintDlgOptions* Value) {
    if (Value) HintDlg()->Assign(Value);
}

void TAssistant::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    // Bumped on every change, nested ones included, so HideStage and FollowVisible can tell that a
    // newer write came in during a wait.
    ++FVisibleWrites;
    FollowVisible();
}

// A write of Visible made by a message handled inside a show's or hide's
// wait finds that step still running and cannot do its own: the stage is
// still showing during a hide, and a show in progress refuses another. So
// once a step is over, the step the last write needs is taken after it.
void TAssistant::FollowVisible() {
    for (;;) {
        // Example: Visible goes false and HideStage waits. A message sets it true, and that nested
        // FollowVisible returns at once because the stage still shows. HideStage then sees the
        // changed count and keeps FVisible true, and this loop runs again and calls ShowStage.
        const unsigned Writes = FVisibleWrites;
        if (FVisible == Stage->Showing()) return;
        if (!FVisible) HideStage(FFastShowHide);
        else if (!Director->Actor()->IsEmpty()) ShowStage(FFastShowHide);
        if (Writes == FVisibleWrites) return;
    }
}

// ---- operations ---------------------------------------------------------------------------

int TAssistant::GetAnimationCount() const {
    TAssistantActor* Actor = Director->Actor();
    return Actor->IsEmpty() ? 0 : Actor->GetAnimationCount();
}

Cardinal TAssistant::Animate(BYTE Kind) {
    // During a hide or with a hidden stage, nothing plays and 0 comes back instead of a request
    // ID.
    if (HidingStage || !Stage->Showing()) return 0;
    return Director->PlayKind(Kind);
}

BYTE TAssistant::GetBalloonKind() const {
    // A suspended balloon still reports its kind, so during a move a tips or hint balloon keeps
    // the bulb hidden.
    return AttachedBalloon->Shown() || AttachedBalloon->Suspended() ? AttachedBalloon->Kind() : 0;
}

bool TAssistant::BalloonKindHidesBulb() const {
    const BYTE Kind = GetBalloonKind();
    return Kind == bkTips || Kind == bkHint;
}

void TAssistant::ShowStage(bool Fast) {
    // Refused while a show runs, when already showing, or while loading, where Loaded does the
    // show. A direct call sets FVisible without counting a write.
    if (ShowingStage || Stage->Showing() || Loading()) return;
    TFlagGuard InProgress(ShowingStage);
    FVisible = true;
    Director->SetActive(true);
    if (BalloonOnStage()) AttachedBalloon->SetSuspended(true);
    UpdateStageParent();
    Stage->SetShowing(true);
    // A slow show waits for the show animation. If PlayKind gives 0 (nothing to play), it falls
    // back to the rest pose, as a fast show does at once.
    if (Fast) {
        Director->PlayKind(KindRestPose);
    } else {
        const Cardinal R = Director->PlayKind(KindShow);
        if (R != 0) Director->WaitFor(R);
        else Director->PlayKind(KindRestPose);
    }
    AttachedBalloon->SetSuspended(false);
    Stage->Bulb->SetShown(FHintBulb);
}

void TAssistant::HideStage(bool Fast) {
    if (HidingStage || !Stage->Showing()) return;
    TFlagGuard InProgress(HidingStage);
    // Snapshot of the write count, compared after the waits below.
    const unsigned Writes = FVisibleWrites;
    Stage->Bulb->SetShown(false);
    if (BalloonOnStage()) AttachedBalloon->SetSuspended(true);
    // A fast hide ends or redirects any move. A slow one lets a running mover thread finish its
    // move; while HidingStage is set, that move's last step still places the stage.
    if (Fast) StopMove();
    else WaitWithMessages(MoverDone);
    if (!Fast) {
        // Other animations stop, then the hide animation plays to its end before the stage is
        // deactivated.
        Director->StopAll(false);
        Director->WaitFor(Director->PlayKind(KindHide));
    }
    Director->SetActive(false);
    AttachedBalloon->SetSuspended(false);
    Stage->SetShowing(false);
    Stage->SetParentWindow(nullptr);
    // A write made inside the waits is the newer wish: it stays.
    if (Writes == FVisibleWrites) FVisible = false;
}

void TAssistant::UpdateStageParent() {
    // A docked stage becomes a child of the dock site's window; otherwise it has no parent. The
    // z-order and window region are refreshed after every reparenting.
    Stage->SetParentWindow(FDockSite ? FDockSite->Handle() : nullptr);
    Stage->UpdateZOrder();
    UpdateStageRegion(Stage);
}

// ---- moving ----------------------------------------------------------------------------------

// Where the stage's window is, as a move places it: a docked stage in its
// host's client area.
POINT TAssistant::StagePosition() const {
    // The window rectangle is in screen coordinates and is mapped into the parent's client area;
    // with no parent it stays in screen coordinates. With no window, the library's Left and Top
    // are used.
    const HWND Wnd = Stage->StageWindow();
    RECT R;
    if (!Wnd || !GetWindowRect(Wnd, &R)) return POINT{Stage->Left(), Stage->Top()};
    POINT P{R.left, R.top};
    MapWindowPoints(nullptr, GetParent(Wnd), &P, 1);
    return P;
}

void TAssistant::PlaceStage(POINT P) {
    // Off the main thread and with no window yet, the stage is not placed at all.
    if (OnMainThread()) {
        Stage->SetBounds(P.x, P.y, Stage->Width(), Stage->Height());
    } else if (const HWND Wnd = Stage->StageWindow()) {
        // The class library's bounds belong to the main thread; the window
        // reports the move back to them there.
        SetWindowPos(Wnd, nullptr, P.x, P.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// A counted move while MoverDone is signalled means no mover thread runs, so a calling thread runs
// a blocking move.
bool TAssistant::InBlockingMove() const { return IsMoving() && WaitForSingleObject(MoverDone, 0) == WAIT_OBJECT_0; }

void TAssistant::MoveTo(int X, int Y) {
    TCriticalSectionGuard Guard(&MoveLock);
    Target = POINT{X, Y};
    // A running move that keeps its direction kind is only retargeted. Otherwise it is stopped
    // with MoveLock released, because the thread running it needs the lock to end; the lock is
    // retaken on the throw path too, so the guard's release stays balanced.
    if (IsMoving() && !Stopping) {
        const BYTE K = Director->DirectionKind(GroupMoves, StagePosition(), Target);
        if (K == MoveKind) {
            Destination = Target;
        } else {
            LeaveCriticalSection(&MoveLock);
            try {
                StopMove();
            } catch (...) {
                EnterCriticalSection(&MoveLock);
                throw;
            }
            EnterCriticalSection(&MoveLock);
        }
    }
    // The pending thread reads Destination in BeginMove, so it starts towards the latest point.
    if (MoverPending) {
        // A mover thread has not begun its move yet: it begins towards this point.
        Destination = Target;
        return;
    }
    const POINT P = StagePosition();
    // A move still counted here, for example one that StopMove only redirected from inside, keeps
    // running; MoveTo does not start a second move or one to where the stage already is.
    if (IsMoving() || (P.x == Target.x && P.y == Target.y)) return;
    Destination = Target;
    if (!FBlockingMove && Stage->Showing()) {
        // MoveLock is still held during this wait. The thread signals before its BeginMove takes
        // the lock, so BeginMove runs only after MoveTo returns.
        ResetEvent(MoverStarted);
        MoverPending = true;
        new TStageMoverThread(this);
        WaitForSingleObject(MoverStarted, INFINITE);
        return;
    }
    // With BlockingMove set or a hidden stage, the caller runs the move; for a hidden stage
    // BeginMove just places it.
    RunMove();
}

// BeginMove, the steps and EndMove, on the thread that runs the move: the
// mover thread sleeps between steps, a calling thread handles its messages.
void TAssistant::RunMove() {
    if (!BeginMove()) return;
    try {
        while (StepMove(FMoveStep, FMoveStep)) {
            // The mover thread sleeps alertably. A calling thread instead handles its messages for
            // about 10 ms in 1 ms sleeps, so its window keeps responding during the move.
            if (GetCurrentThreadId() == MoverThreadID) {
                SleepEx(10, TRUE);
            } else {
                const DWORD T = GetTickCount() + 10;
                do {
                    ProcessPendingMessages();
                    Sleep(1);
                } while (GetTickCount() <= T);
            }
        }
    } catch (...) {
        // EndMove runs on a throw as well, so the count drops and the director is released.
        EndMove();
        throw;
    }
    EndMove();
}

bool TAssistant::BeginMove() {
    POINT To;
    bool Hidden;
    {
        // Counted, aimed and its kind chosen in one step, so that a MoveTo
        // on another thread sees either no move or this one whole.
        TCriticalSectionGuard Guard(&MoveLock);
        // Counted even when hidden, so the count covers the direct placement too; that case takes
        // it back at once.
        ++MoveCounter;
        MoverPending = false;
        To = Destination;
        // A hidden or hiding stage jumps straight to the point with no animation, and false makes
        // RunMove skip the steps and EndMove.
        Hidden = !Stage->Showing() || HidingStage;
        if (!Hidden) MoveKind = Director->DirectionKind(GroupMoves, StagePosition(), To);
    }
    if (Hidden) {
        PlaceStage(To);
        --MoveCounter;
        return false;
    }
    // During the move the stage takes no input, the balloon is suspended and the bulb hidden. The
    // move animation plays through before the first step, and the director is held until EndMove
    // releases it.
    Stage->SetEnabled(false);
    AttachedBalloon->SetSuspended(true);
    Stage->Bulb->SetShown(false);
    Director->StopAll(false);
    Director->WaitFor(Director->PlayKind(MoveKind));
    Director->Hold();
    if (OnMoveStart) OnMoveStart(this);
    return true;
}

bool TAssistant::StepMove(int StepX, int StepY) {
    POINT New;
    bool Result;
    bool WasStopping;
    {
        TCriticalSectionGuard Guard(&MoveLock);
        // While stopping, New equals Destination, so this step ends the move. The stage stays
        // where the last step put it unless a hide runs, when PlaceStage puts it at Destination.
        WasStopping = Stopping;
        if (WasStopping) {
            New = Destination;
        } else {
            const POINT P = StagePosition();
            New = P;
            const int DX = Destination.x - P.x, DY = Destination.y - P.y;
            // Steps are scaled so the path stays straight. From P=(0,0) to (100,-40) with step 8,
            // StepY = 40*8/100 = 3, giving New=(8,-3). With DX and DY both 0, New stays P and the
            // move ends.
            if (std::abs(DX) > std::abs(DY)) StepY = std::abs(DY) * StepX / std::abs(DX);
            else if (DY != 0) StepX = std::abs(DX) * StepY / std::abs(DY);
            // The minor axis advances at least one pixel: DX=200, DY=10 and step 8 give 10*8/200 =
            // 0, raised to 1. The min and max clamps keep every step from passing Destination.
            if (StepX == 0) StepX = 1;
            if (StepY == 0) StepY = 1;
            if (DX > 0) New.x = std::min(P.x + StepX, static_cast<int>(Destination.x));
            else if (DX < 0) New.x = std::max(P.x - StepX, static_cast<int>(Destination.x));
            if (DY > 0) New.y = std::min(P.y + StepY, static_cast<int>(Destination.y));
            else if (DY < 0) New.y = std::max(P.y - StepY, static_cast<int>(Destination.y));
        }
        Result = New.x != Destination.x || New.y != Destination.y;
    }
    if (Result) {
        // SetWindowPos works from any thread. OnMoving, like OnMoveStart and OnMoveStop, runs on
        // whichever thread runs the move, the mover thread included.
        SetWindowPos(Stage->StageWindow(), HWND_TOP, New.x, New.y, 0, 0, StepFlags);
        if (OnMoving) OnMoving(this);
    } else if (!WasStopping || HidingStage) {
        // The final point goes through PlaceStage, so on the main thread the library's bounds are
        // updated too.
        PlaceStage(New);
    }
    return Result;
}

void TAssistant::EndMove() {
    // The rest pose is not played if the director is still busy.
    if (!Director->IsBusy()) Director->PlayKind(KindRestPose);
    Director->Release();
    AttachedBalloon->SetSuspended(false);
    Stage->Bulb->SetShown(FHintBulb && !ShowingStage && !HidingStage && !BalloonKindHidesBulb());
    Stage->SetEnabled(true);
    if (OnMoveStop) OnMoveStop(this);
    // Counted down last, so IsMoving stays true through OnMoveStop and StopMove's loop waits for
    // the handler.
    --MoveCounter;
}

void TAssistant::StopMove() {
    // A mover thread that has started but not yet counted its move is waited for too.
    const bool MoverRunning = WaitForSingleObject(MoverDone, 0) != WAIT_OBJECT_0;
    if (!IsMoving() && !MoverRunning) return;
    TFlagGuard InProgress(Stopping);
    // This covers a blocking move, reached from a message handled between its steps, and the mover
    // thread itself, reached from an event handler.
    if (InBlockingMove() || GetCurrentThreadId() == MoverThreadID) {
        // A move on this very thread cannot be waited for: its next step
        // ends it where the stage stands now.
        TCriticalSectionGuard Guard(&MoveLock);
        Destination = StagePosition();
        return;
    }
    while (WaitForSingleObject(MoverDone, 0) != WAIT_OBJECT_0 || IsMoving()) WaitWithMessages(MoverDone);
}

// ---- relays ----------------------------------------------------------------------------------

void TAssistant::FrameRelay(vcl::TObject*) {
    // The window region follows the frames only while the director is active.
    if (Director->Active()) UpdateStageRegion(Stage);
}

void TAssistant::PlayStartRelay(vcl::TObject*, Cardinal RequestID) {
    if (OnPlayStart) OnPlayStart(this, RequestID);
}

void TAssistant::PlayStopRelay(vcl::TObject*, Cardinal RequestID) {
    if (OnPlayStop && !Destroying()) OnPlayStop(this, RequestID);
}

void TAssistant::IdleRelay(vcl::TObject*, int Level, bool& Handled) {
    if (!Stage->Showing()) {
        // A hidden stage marks idle as handled, so no idle animation plays and OnIdle is not
        // called.
        Handled = true;
        return;
    }
    if (OnIdle) OnIdle(this, Level, Handled);
}

void TAssistant::StageShowRelay(vcl::TObject*) {
    if (OnShow) OnShow(this);
    if (BalloonOnStage() && AttachedBalloon->Shown()) AttachedBalloon->UpdateLayout();
}

void TAssistant::StageHideRelay(vcl::TObject*) {
    if (Destroying()) return;
    if (BalloonOnStage() && AttachedBalloon->Shown()) {
        // When the stage hides, a modal balloon stays and is laid out again, while any other
        // balloon is closed.
        if (AttachedBalloon->Modal()) AttachedBalloon->UpdateLayout();
        else AttachedBalloon->Close();
    }
    if (OnHide) OnHide(this);
}

void TAssistant::StageClickRelay(vcl::TObject*) {
    // User actions reset the idle level. Clicks are not forwarded while a modal balloon is up or a
    // hide runs.
    ResetIdleLevel();
    if (OnClick && !AttachedBalloon->Modal() && !HidingStage) OnClick(this);
}

void TAssistant::StageDblClickRelay(vcl::TObject*) {
    if (OnDblClick && !AttachedBalloon->Modal() && !HidingStage) OnDblClick(this);
}

void TAssistant::StageResizeRelay(vcl::TObject*) {
    if (OnResize && !Director->Actor()->IsEmpty()) OnResize(this);
}

void TAssistant::StageDeactivateRelay(vcl::TObject*) {
    // With a modal balloon up, losing focus to anything but that balloon brings it back to the
    // front with a beep.
    if (!AttachedBalloon->Modal()) return;
    vcl::TCustomForm* Active = vcl::Screen ? vcl::Screen->ActiveForm() : nullptr;
    if (Active && static_cast<vcl::TObject*>(Active) == static_cast<vcl::TObject*>(AttachedBalloon)) return;
    AttachedBalloon->BringToTop();
    MessageBeep(0);
}

void TAssistant::DragStartRelay(vcl::TObject*) {
    ResetIdleLevel();
    // The balloon is suspended while the stage is dragged and resumed on the drop.
    if (BalloonOnStage()) AttachedBalloon->SetSuspended(true);
    if (OnDragStart) OnDragStart(this);
}

void TAssistant::DraggingRelay(vcl::TObject*) {
    if (OnDragging) OnDragging(this);
}

void TAssistant::DragStopRelay(vcl::TObject*) {
    ResetIdleLevel();
    if (BalloonOnStage()) AttachedBalloon->SetSuspended(false);
    if (OnDragStop) OnDragStop(this);
}

void TAssistant::BulbClickRelay(vcl::TObject*) {
    ResetIdleLevel();
    if (OnHintBulbClick) OnHintBulbClick(this);
}

void TAssistant::BalloonShowRelay(vcl::TObject*) {
    ResetIdleLevel();
    const BYTE Kind = AttachedBalloon->Kind();
    // Tips and hint balloons hide the bulb; a modal balloon also disables it until
    // BalloonHideRelay.
    if (Kind == bkTips || Kind == bkHint) Stage->Bulb->SetShown(false);
    if (AttachedBalloon->Modal()) Stage->Bulb->SetEnabled(false);
    if (OnBalloonShow) OnBalloonShow(this);
}

void TAssistant::BalloonHideRelay(vcl::TObject*) {
    ResetIdleLevel();
    // The bulb is enabled only if OnHintBulbClick is assigned. The balloon-kind check is left out
    // here because the balloon is going away.
    Stage->Bulb->SetEnabled(static_cast<bool>(OnHintBulbClick));
    Stage->Bulb->SetShown(FHintBulb && !IsMoving() && !ShowingStage && !HidingStage);
    if (OnBalloonHide && !Destroying()) OnBalloonHide(this);
}

void TAssistant::AdjustCustomLabelRelay(vcl::TObject*, vcl::TControl* TheLabel) {
    if (OnAdjustCustomLabel) OnAdjustCustomLabel(this, TheLabel);
}

void TAssistant::TipsTipChangeRelay(vcl::TObject*) {
    ResetIdleLevel();
    if (OnTipsTipChange) OnTipsTipChange(this);
}

void TAssistant::GuideRequestChangeRelay(vcl::TObject*) {
    ResetIdleLevel();
    if (OnGuideRequestChange) OnGuideRequestChange(this);
}

void TAssistant::GuideTopicClickRelay(vcl::TObject*, int TopicID) {
    ResetIdleLevel();
    if (OnGuideTopicClick) OnGuideTopicClick(this, TopicID);
}

void TAssistant::GuideSearchClickRelay(vcl::TObject*) {
    ResetIdleLevel();
    if (OnGuideSearchClick) OnGuideSearchClick(this);
}

void TAssistant::GuideOptionsClickRelay(vcl::TObject*) {
    ResetIdleLevel();
    if (!OnGuideOptionsClick) return;
    // The balloon closes before the handler runs, so options are shown with no balloon open.
    AttachedBalloon->Close();
    OnGuideOptionsClick(this);
}

void TAssistant::GuideGetBtnStatesRelay(vcl::TObject*, bool& OptionsBtn, bool& SearchBtn) {
    // The balloon's own choice can only be narrowed: a button stays available only if its handler
    // is assigned.
    OptionsBtn = OptionsBtn && static_cast<bool>(OnGuideOptionsClick);
    SearchBtn = SearchBtn && static_cast<bool>(OnGuideSearchClick);
}

void TAssistant::HintTopicClickRelay(vcl::TObject*, int TopicID) {
    ResetIdleLevel();
    if (OnHintTopicClick) OnHintTopicClick(this, TopicID);
}
