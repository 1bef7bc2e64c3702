// The assistant component, its stage and the mover thread, against the
// recording driver. Run under ThreadSanitizer by scripts/checks.sh.
#include "assistant/oaAssist.h"

#include "tests/support/Pump.h"
#include "tests/support/TestWorld.h"
#include "vcl/Forms.h"
#include "win32/driver/RecordingDriver.h"
#include "win32/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace pellumo::win32;
using namespace std::chrono_literals;
using pellumo::testing::Pump;
using pellumo::testing::PumpUntil;
using pellumo::testing::WaitUntil;

namespace {

RecordingDriver* recorder = nullptr;
const std::string StageActor = std::string(ACTOR_DIR) + "/stage.aal";
const std::string PlainActor = std::string(ACTOR_DIR) + "/plain.aal";

// Handles all that was handed to the GUI thread before it: a call queued
// behind the others posts a marker behind the posted messages, and the
// messages are handled until the marker comes.
void Settle() {
    constexpr UINT Marker = WM_APP + 0x51;
    RunOnGuiThread([] { PostMessageA(nullptr, Marker, 0, 0); });
    bool Seen = false;
    EXPECT_TRUE(WaitUntil([&] {
        MSG Msg;
        while (!Seen && PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) {
            if (Msg.message == Marker && Msg.hwnd == nullptr) Seen = true;
            else if (Msg.message != WM_QUIT) TranslateMessage(&Msg), DispatchMessageA(&Msg);
        }
        return Seen;
    }, 30s, 1ms));
}

// Opens the balloon as the application would and lets its opening effect
// run to the end (the timer's ticks, driven here).
void OpenBalloon(TAssistantBalloon* B, TBalloonKind Kind) {
    B->SetKind(Kind);
    B->ClientPanel->SetBounds(0, 0, 175, 60);
    B->ShowBalloon();
    while (B->Zooming()) B->OpeningTimer(B->Timer);
}

// Shows the balloon modally; Inside runs in its modal loop once it has
// opened, and ends the loop if it leaves the balloon open.
vcl::TModalResult InsideModal(TAssistantBalloon* B, TBalloonKind Kind, const std::function<void()>& Inside) {
    B->SetKind(Kind);
    B->ClientPanel->SetBounds(0, 0, 175, 60);
    vcl::TTimer Step(nullptr);
    Step.SetInterval(1);
    Step.SetOnTimer([&](vcl::TObject*) {
        if (B->Zooming()) return;
        Step.SetEnabled(false);
        Inside();
        if (B->Shown() && B->ModalResult() == vcl::mrNone) B->SetModalResult(vcl::mrOk);
    });
    return B->ShowModal();
}

bool Logged(const std::vector<std::string>& Log, const std::string& Line) {
    return std::find(Log.begin(), Log.end(), Line) != Log.end();
}

POINT WindowPos(HWND Wnd) {
    RECT R{};
    GetWindowRect(Wnd, &R);
    return POINT{R.left, R.top};
}

// What the component reported, from whichever thread it came.
struct TLog {
    std::mutex Lock;
    std::vector<std::string> Events;
    std::vector<POINT> Moving;
    std::vector<WORD> Played;
    void Add(const std::string& E) {
        std::lock_guard<std::mutex> G(Lock);
        Events.push_back(E);
    }
    int Count(const std::string& E) {
        std::lock_guard<std::mutex> G(Lock);
        return static_cast<int>(std::count(Events.begin(), Events.end(), E));
    }
    size_t MovingCount() {
        std::lock_guard<std::mutex> G(Lock);
        return Moving.size();
    }
    std::vector<WORD> PlayedNow() {
        std::lock_guard<std::mutex> G(Lock);
        return Played;
    }
};

class AssistantTest : public ::testing::Test {
protected:
    void SetUp() override {
        A = new TAssistant(nullptr);
        A->SetAutoIdle(false);
        A->OnPlayStart = [this](vcl::TObject*, Cardinal ID) {
            std::lock_guard<std::mutex> G(Log.Lock);
            Log.Played.push_back(static_cast<WORD>(ID & 0xFFFF));
        };
        A->OnShow = [this](vcl::TObject*) { Log.Add("show"); };
        A->OnHide = [this](vcl::TObject*) {
            Log.Add(OnMainThread() ? "hide" : "hide off main");
            HideSawVisible = A->Visible();
        };
        A->OnChange = [this](vcl::TObject*) { Log.Add("change"); };
        A->OnClick = [this](vcl::TObject*) { Log.Add("click"); };
        A->OnMoveStart = [this](vcl::TObject*) { Log.Add("move start"); };
        A->OnMoveStop = [this](vcl::TObject*) { Log.Add("move stop"); };
        A->OnMoving = [this](vcl::TObject*) {
            std::lock_guard<std::mutex> G(Log.Lock);
            Log.Moving.push_back(WindowPos(A->Stage->StageWindow()));
        };
    }
    void TearDown() override {
        delete A;
        Settle();
    }
    void ShowWith(const std::string& Library, bool Fast = true) {
        A->SetFastShowHide(Fast);
        A->SetActorLibrary(Library);
        A->SetVisible(true);
        ASSERT_TRUE(A->GetStageShowing());
    }
    bool Played(WORD Animation) {
        const auto P = Log.PlayedNow();
        return std::find(P.begin(), P.end(), Animation) != P.end();
    }

    TAssistant* A = nullptr;
    TLog Log;
    bool HideSawVisible = false;
};

// ---- show and hide ----------------------------------------------------------------

TEST_F(AssistantTest, ShowAndHideSequences) {
    // Animation numbers of the actors: stage: 1 show, 2 hide, 3 rest; plain: 1 rest.
    const struct {
        const std::string& Library;
        bool Fast;
        std::vector<WORD> ShowPlays, HidePlays;
    } Cases[] = {
        {StageActor, false, {1}, {2}},
        {StageActor, true, {3}, {}},
        {PlainActor, false, {1}, {}},
        {PlainActor, true, {1}, {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Library + (C.Fast ? " fast" : " slow"));
        TearDown();
        Log.Events.clear(), Log.Played.clear();
        SetUp();
        ShowWith(C.Library, C.Fast);
        ASSERT_TRUE(PumpUntil([&] { return Log.PlayedNow().size() >= C.ShowPlays.size(); }));
        EXPECT_EQ(Log.PlayedNow().front(), C.ShowPlays.front());
        EXPECT_EQ(Log.Count("show"), 1);
        EXPECT_TRUE(IsWindowVisible(A->Stage->StageWindow()));
        const size_t Before = Log.PlayedNow().size();
        A->SetVisible(false);
        EXPECT_FALSE(A->GetStageShowing());
        EXPECT_FALSE(A->Visible());
        EXPECT_FALSE(IsWindowVisible(A->Stage->StageWindow()));
        EXPECT_EQ(Log.Count("hide"), 1) << "once, on the main thread";
        const auto After = Log.PlayedNow();
        const std::vector<WORD> HidePlays(After.begin() + static_cast<long>(Before), After.end());
        if (C.HidePlays.empty()) EXPECT_EQ(std::count(HidePlays.begin(), HidePlays.end(), 2), 0);
        else EXPECT_EQ(HidePlays.back(), C.HidePlays.back()) << "the hide animation ends the show";
    }
}

// The director may take a request from the queue just as the GUI thread
// stops the engine and closes the queue: hiding (or a library change, or a
// stop) in that moment must still end, also when the request loops for ever.
TEST_F(AssistantTest, HidingWhileAnEndlessAnimationStartsAlwaysReturns) {
    const int Rounds = 1000;
    std::atomic<int> Done{0};
    std::atomic<bool> Finished{false};
    // A round that hangs is named instead of leaving the run waiting.
    std::thread Watchdog([&] {
        while (!Finished) {
            const int Seen = Done;
            if (!WaitUntil([&] { return Finished || Done != Seen; }, 60s, 100ms)) {
                std::fprintf(stderr, "round %d never returned\n", Seen);
                std::_Exit(1);
            }
        }
    });
    enum TBefore { Nothing, LibraryChange, StopAll };
    const struct {
        bool Fast;
        TBefore Before;
    } Cases[] = {{true, Nothing}, {false, Nothing}, {true, LibraryChange}, {false, StopAll}};
    A->SetSpeed(1000);  // the stage actor's frames last 1 ms
    const WORD Move = 4;
    for (int Round = 0; Round < Rounds; ++Round) {
        const auto& C = Cases[Round % 4];
        A->SetFastShowHide(C.Fast);
        A->SetActorLibrary(StageActor);
        A->SetVisible(true);
        ASSERT_TRUE(A->GetStageShowing());
        // The director idles: it takes the next request at once.
        ASSERT_TRUE(PumpUntil([&] { return !A->Director->IsBusy(); }));
        ASSERT_NE(A->Animate(49), 0u);
        // A spin of a length that varies by round: the hide meets the
        // director at another moment each time (the time is the point).
        const auto Until = std::chrono::steady_clock::now() + std::chrono::microseconds(Round * 7919 % 2000);
        while (std::chrono::steady_clock::now() < Until) {
        }
        if (C.Before == LibraryChange) A->SetActorLibrary(PlainActor);
        if (C.Before == StopAll) A->Director->StopAll(Round % 8 == 3);
        A->SetVisible(false);
        EXPECT_FALSE(A->GetStageShowing());
        EXPECT_FALSE(A->Director->Engine()->GetPlaying()) << "round " << Round;
        ++Done;
    }
    Finished = true;
    Watchdog.join();
    EXPECT_TRUE(Played(Move)) << "the endless animation did start in some rounds";
}

// Handlers that run inside a show's or hide's wait (a timer here, one write
// of Visible per tick) and write Visible: the last write wins, and Visible
// reads what the stage shows, also after a write that came while the step
// it asks for was still running.
TEST_F(AssistantTest, WritesOfVisibleInsideAShowOrHideEndInTheStateOfTheLast) {
    const struct {
        bool Outer;
        std::vector<bool> Inside;
    } Cases[] = {
        {false, {true}},
        {false, {true, false}},
        {false, {true, false, true}},
        {true, {false}},
        {true, {false, true}},
    };
    ShowWith(StageActor, false);
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Outer ? "show" : "hide") + " with " + std::to_string(C.Inside.size()) + " inside");
        size_t Step = 0;
        vcl::TTimer Inside(nullptr);
        Inside.SetEnabled(false);
        Inside.SetInterval(1);
        Inside.SetOnTimer([&](vcl::TObject*) {
            if (Step == C.Inside.size()) return;
            A->SetVisible(C.Inside[Step++]);
        });
        int AllInside = 0;
        for (int Round = 0; Round < 40; ++Round) {
            SCOPED_TRACE("round " + std::to_string(Round));
            A->SetVisible(!C.Outer);
            ASSERT_EQ(A->GetStageShowing(), !C.Outer);
            Step = 0;
            Inside.SetEnabled(true);
            A->SetVisible(C.Outer);
            AllInside += Step == C.Inside.size();
            // Steps the outer call's waits left over run as plain calls.
            ASSERT_TRUE(PumpUntil([&] { return Step == C.Inside.size(); }));
            Inside.SetEnabled(false);
            const bool Last = C.Inside.back();
            EXPECT_EQ(A->Visible(), Last);
            EXPECT_EQ(A->GetStageShowing(), Last);
            EXPECT_EQ(IsWindowVisible(A->Stage->StageWindow()) != FALSE, Last);
            EXPECT_EQ(A->Director->Active(), Last);
        }
        EXPECT_GT(AllInside, 0) << "the timer never ran all its writes inside the outer call";
    }
}

TEST_F(AssistantTest, VisibleBeforeAnyLibraryShowsOnceOneIsLoaded) {
    EXPECT_EQ(A->GetStageWidth(), 0);
    EXPECT_EQ(A->GetStageHeight(), 0);
    A->SetVisible(true);
    EXPECT_TRUE(A->Visible());
    EXPECT_FALSE(A->GetStageShowing());
    EXPECT_EQ(A->Animate(1), 0u) << "nothing animates while hidden";
    A->SetActorLibrary(StageActor);
    EXPECT_TRUE(A->GetStageShowing());
    EXPECT_EQ(A->GetStageWidth(), 8);
    EXPECT_EQ(A->GetStageHeight(), 6);
    ASSERT_TRUE(PumpUntil([&] { return Played(3); }));
    EXPECT_FALSE(Played(1)) << "shown with the rest pose, without the show animation";
    EXPECT_NE(A->Animate(1), 0u);
    EXPECT_EQ(A->Animate(70), 0u) << "a kind the actor lacks";
}

TEST_F(AssistantTest, SwitchingLibrariesWhileShowing) {
    ShowWith(StageActor);
    A->SetStageLeft(40);
    A->SetStageTop(30);
    Settle();
    A->SetActorLibrary(PlainActor);
    EXPECT_TRUE(A->GetStageShowing());
    EXPECT_EQ(A->GetStageWidth(), 10);
    EXPECT_EQ(A->GetStageHeight(), 4);
    EXPECT_EQ(A->StageLeft(), 40);
    EXPECT_EQ(A->StageTop(), 30);
    // Under load the first actor may not have started anything yet: the log can be empty here.
    ASSERT_TRUE(PumpUntil([&] {
        const auto P = Log.PlayedNow();
        return !P.empty() && P.back() == 1;
    })) << "the new actor's rest pose";
    const int Changes = Log.Count("change");
    A->SetActorLibrary(PlainActor.substr(0, PlainActor.size() - 9) + "PLAIN.AAL");
    EXPECT_EQ(Log.Count("change"), Changes) << "the same path in other letter case changes nothing";
}

TEST_F(AssistantTest, AMissingLibraryWhileShowing) {
    ShowWith(StageActor, false);
    const size_t Before = Log.PlayedNow().size();
    HideSawVisible = false;
    const std::string Missing = std::string(ACTOR_DIR) + "/missing.aal";
    try {
        A->SetActorLibrary(Missing);
        FAIL() << "no error";
    } catch (const EActorError& E) {
        EXPECT_NE(std::string(E.what()).find(Missing), std::string::npos) << E.what();
        EXPECT_NE(std::string(E.what()).find("File not found"), std::string::npos) << E.what();
        EXPECT_EQ(Log.Count("change"), 2) << "OnChange came before the error";
    }
    EXPECT_FALSE(A->GetStageShowing());
    EXPECT_TRUE(A->Visible());
    EXPECT_TRUE(HideSawVisible) << "OnHide came with Visible True";
    EXPECT_EQ(A->ActorLibrary(), "");
    EXPECT_EQ(A->GetAnimationCount(), 0);
    const auto After = Log.PlayedNow();
    EXPECT_EQ(std::count(After.begin() + static_cast<long>(Before), After.end(), 2), 0) << "no hide animation";
    A->SetActorLibrary(StageActor);
    EXPECT_TRUE(A->GetStageShowing()) << "the character comes back with a valid library";
}

TEST_F(AssistantTest, ZeroSpeedAndMoveStepAreIgnored) {
    A->SetSpeed(250);
    A->SetSpeed(0);
    EXPECT_EQ(A->Speed(), 250);
    A->SetMoveStep(3);
    A->SetMoveStep(0);
    EXPECT_EQ(A->MoveStep(), 3);
}

TEST_F(AssistantTest, IdleOnlyWhileShowingAndNoHideAtDestruction) {
    int Idles = 0;
    A->OnIdle = [&](vcl::TObject*, int, bool&) { ++Idles; };
    bool Handled = false;
    A->Director->OnIdle(A->Director, 33, Handled);
    EXPECT_TRUE(Handled) << "hidden: no idle animation";
    EXPECT_EQ(Idles, 0);
    ShowWith(StageActor);
    Handled = false;
    A->Director->OnIdle(A->Director, 33, Handled);
    EXPECT_EQ(Idles, 1);
    delete A;
    A = nullptr;
    EXPECT_EQ(Log.Count("hide"), 0) << "no OnHide at destruction";
    A = new TAssistant(nullptr);
}

// A form that sets its assistant up in its constructor, as a form's
// resource does: the character shows once the settings are in place.
class TAssistantForm : public vcl::TForm {
public:
    TAssistantForm(const std::string& Library) : vcl::TForm(nullptr) {
        Assistant = new TAssistant(this);
        Assistant->SetVisible(true);
        Assistant->SetFastShowHide(true);
        Assistant->SetActorLibrary(Library);
        ShownWhileLoading = Assistant->GetStageShowing();
    }
    TAssistant* Assistant;
    bool ShownWhileLoading = true;
};

TEST_F(AssistantTest, AFormShowsItsCharacterOnceLoadedAndLoadsWithoutItsLibrary) {
    auto* Form = vcl::Create<TAssistantForm>(StageActor);
    EXPECT_FALSE(Form->ShownWhileLoading);
    EXPECT_TRUE(Form->Assistant->GetStageShowing());
    vcl::TObject::Free(Form);
    auto* Missing = vcl::Create<TAssistantForm>(std::string(ACTOR_DIR) + "/missing.aal");  // no error
    EXPECT_FALSE(Missing->Assistant->GetStageShowing());
    EXPECT_TRUE(Missing->Assistant->Visible());
    EXPECT_EQ(Missing->Assistant->ActorLibrary(), "");
    vcl::TObject::Free(Missing);
}

// ---- moving ---------------------------------------------------------------------------

TEST_F(AssistantTest, ManyMovesInAllDirectionsThenFreed) {
    ShowWith(StageActor);
    A->SetMoveStep(40);
    for (int i = 0; i < 40; ++i) {
        A->MoveTo((i * 97) % 500, (i * 61) % 400);
        if (i % 3 == 0) Pump();
    }
    // The last point is where the stage ends, every move that began ended.
    ASSERT_TRUE(PumpUntil([&] {
        const POINT P = WindowPos(A->Stage->StageWindow());
        return !A->IsMoving() && P.x == (39 * 97) % 500 && P.y == (39 * 61) % 400;
    }));
    ASSERT_TRUE(PumpUntil([&] { return Log.Count("move start") == Log.Count("move stop"); }));
    EXPECT_TRUE(A->Stage->EnabledNow());
    A->MoveTo(0, 0);
}

TEST_F(AssistantTest, MoveOf100By30WithStep8) {
    const std::vector<POINT> Expected = {{8, 2},   {16, 4},  {24, 6},  {32, 8},  {40, 10}, {48, 12},
                                         {56, 14}, {64, 16}, {72, 19}, {80, 22}, {88, 25}, {96, 28}};
    for (bool Blocking : {false, true}) {
        SCOPED_TRACE(Blocking ? "blocking" : "mover thread");
        TearDown();
        Log.Events.clear(), Log.Moving.clear();
        SetUp();
        ShowWith(StageActor);
        A->SetBlockingMove(Blocking);
        A->MoveTo(100, 30);
        ASSERT_TRUE(PumpUntil([&] { return !A->IsMoving() && Log.Count("move stop") == 1; }));
        std::lock_guard<std::mutex> G(Log.Lock);
        ASSERT_EQ(Log.Moving.size(), Expected.size());
        for (size_t i = 0; i < Expected.size(); ++i) {
            EXPECT_EQ(Log.Moving[i].x, Expected[i].x) << i;
            EXPECT_EQ(Log.Moving[i].y, Expected[i].y) << i;
        }
        EXPECT_EQ(std::count(Log.Events.begin(), Log.Events.end(), "move start"), 1);
        const POINT End = WindowPos(A->Stage->StageWindow());
        EXPECT_EQ(End.x, 100);
        EXPECT_EQ(End.y, 30);
    }
    ASSERT_TRUE(PumpUntil([&] { return A->StageLeft() == 100 && A->StageTop() == 30; }));
    EXPECT_TRUE(A->Stage->EnabledNow()) << "enabled again after the move";
}

TEST_F(AssistantTest, MovesWhileHiddenOrInPlaceRaiseNothing) {
    A->SetActorLibrary(StageActor);
    A->MoveTo(300, 200);
    EXPECT_EQ(A->StageLeft(), 300);
    EXPECT_EQ(A->StageTop(), 200);
    ShowWith(StageActor);
    A->MoveTo(300, 200);
    EXPECT_FALSE(A->IsMoving());
    EXPECT_EQ(Log.Count("move start"), 0);
}

TEST_F(AssistantTest, RedirectAndRestart) {
    ShowWith(StageActor);
    A->SetMoveStep(4);
    A->MoveTo(100, 50);
    A->MoveTo(200, 100);  // the same direction: the running move goes on
    ASSERT_TRUE(PumpUntil([&] { return !A->IsMoving() && Log.Count("move stop") == 1; }));
    EXPECT_EQ(Log.Count("move start"), 1);
    EXPECT_EQ(WindowPos(A->Stage->StageWindow()).x, 200);
    A->MoveTo(400, 200);
    ASSERT_TRUE(PumpUntil([&] { return Log.MovingCount() > 60; }));
    A->MoveTo(0, 300);  // another direction: stopped where it stands, then a new move
    ASSERT_TRUE(PumpUntil([&] { return !A->IsMoving() && Log.Count("move stop") == 3; }));
    EXPECT_EQ(Log.Count("move start"), 3);
    const POINT End = WindowPos(A->Stage->StageWindow());
    EXPECT_EQ(End.x, 0);
    EXPECT_EQ(End.y, 300);
}

TEST_F(AssistantTest, StopMoveEndsWhereTheStageStands) {
    ShowWith(StageActor);
    A->SetMoveStep(1);
    A->MoveTo(500, 0);
    ASSERT_TRUE(PumpUntil([&] { return Log.MovingCount() >= 3; }));
    A->StopMove();
    EXPECT_FALSE(A->IsMoving());
    const POINT Stop = WindowPos(A->Stage->StageWindow());
    EXPECT_GT(Stop.x, 0);
    EXPECT_LT(Stop.x, 500);
    Settle();
    EXPECT_EQ(WindowPos(A->Stage->StageWindow()).x, Stop.x);
}

TEST_F(AssistantTest, StopFromTheMoverThreadItselfDoesNotHang) {
    ShowWith(StageActor);
    A->SetMoveStep(1);
    bool Once = true;
    A->OnMoving = [&](vcl::TObject*) {
        if (!Once) return;
        Once = false;
        A->MoveTo(0, 300);  // another direction, from the mover thread
    };
    A->MoveTo(300, 0);
    ASSERT_TRUE(PumpUntil([&] { return !A->IsMoving() && Log.Count("move stop") == 1; }));
    EXPECT_LT(WindowPos(A->Stage->StageWindow()).x, 300) << "stopped where it stood";
}

TEST_F(AssistantTest, HideWaitsForTheMoveAndFreeingStopsIt) {
    ShowWith(StageActor, false);
    A->SetMoveStep(16);
    A->MoveTo(160, 0);
    A->SetVisible(false);
    EXPECT_FALSE(A->IsMoving());
    EXPECT_EQ(WindowPos(A->Stage->StageWindow()).x, 160) << "the move reached its destination first";
    ShowWith(StageActor, false);
    A->SetMoveStep(1);
    A->MoveTo(0, 0);
    delete A;  // a running move stops, no thread is left waiting
    A = new TAssistant(nullptr);
}

// ---- hint bulb and relays --------------------------------------------------------------

TEST_F(AssistantTest, BulbRule) {
    ShowWith(StageActor);
    THintBulb* Bulb = A->Stage->Bulb;
    A->SetHintBulb(true);
    EXPECT_TRUE(Bulb->Shown());
    A->SetMoveStep(1);
    A->MoveTo(200, 0);
    // The move counts itself before it hides the bulb; OnMoveStart comes after.
    ASSERT_TRUE(PumpUntil([&] { return Log.Count("move start") == 1; }));
    EXPECT_FALSE(Bulb->Shown()) << "hidden during a move";
    A->SetHintBulb(false);
    A->SetHintBulb(true);
    EXPECT_FALSE(Bulb->Shown()) << "stored, shown when the move ends";
    A->StopMove();
    EXPECT_TRUE(Bulb->Shown());
    for (BYTE Kind : {bkTips, bkHint, bkMessage}) {
        OpenBalloon(A->BalloonForm, static_cast<TBalloonKind>(Kind));
        EXPECT_EQ(Bulb->Shown(), Kind == bkMessage) << int(Kind);
        A->BalloonForm->SetShown(false);
        EXPECT_TRUE(Bulb->Shown()) << int(Kind);
    }
    A->SetVisible(false);
    EXPECT_FALSE(Bulb->Shown());
}

TEST_F(AssistantTest, BalloonRelays) {
    ShowWith(StageActor);
    TAssistantBalloon* B = A->BalloonForm;
    THintBulb* Bulb = A->Stage->Bulb;
    InsideModal(B, bkMessage, [&] {
        // A click with a modal balloon open resets the idle level but raises no OnClick.
        EXPECT_FALSE(Bulb->Enabled()) << "disabled while a modal balloon is open";
        A->Director->SetIdleLevel(35);
        A->Stage->OnClick(A->Stage);
        EXPECT_EQ(A->Director->IdleLevel(), 33);
        EXPECT_EQ(Log.Count("click"), 0);
        // The stage losing activation brings the modal balloon back on top,
        // with a beep, while the balloon is not the active window.
        vcl::TForm Other(nullptr);
        Other.Show();
        ASSERT_EQ(GetActiveWindow(), Other.Handle());
        recorder->takeLog();
        A->Stage->OnDeactivate(A->Stage);
        const auto Driver = recorder->takeLog();
        EXPECT_TRUE(Logged(Driver, "zorder " + HwndText(B->Handle()) + " topmost"));
        EXPECT_TRUE(Logged(Driver, "beep"));
        // Hiding re-lays a modal balloon out (no tail beside a hidden stage) and closes any other.
        EXPECT_NE(B->TailPosition(), tpNone);
        A->SetVisible(false);
        EXPECT_TRUE(B->Shown());
        EXPECT_EQ(B->TailPosition(), tpNone);
    });
    EXPECT_FALSE(B->Shown());
    EXPECT_FALSE(Bulb->Enabled()) << "enabled after a balloon only with OnHintBulbClick";
    A->OnHintBulbClick = [](vcl::TObject*) {};
    ShowWith(StageActor);
    OpenBalloon(B, bkGuide);
    A->SetVisible(false);
    EXPECT_FALSE(B->Shown());
    EXPECT_TRUE(Bulb->Enabled());
    A->Stage->OnClick(A->Stage);
    EXPECT_EQ(Log.Count("click"), 1);

    // The guide balloon offers Options and Search only when the application handles them.
    TGuideDlgOptions* Guide = A->GuideDlg();
    const struct { bool Options, Search; } States[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& S : States) {
        A->OnGuideOptionsClick = S.Options ? TNotifyEvent([&](vcl::TObject*) { Log.Add(B->Shown() ? "options, balloon open" : "options"); }) : nullptr;
        A->OnGuideSearchClick = S.Search ? TNotifyEvent([](vcl::TObject*) {}) : nullptr;
        bool OptionsBtn = true, SearchBtn = true;
        Guide->OnGuideGetBtnStates(B, OptionsBtn, SearchBtn);
        EXPECT_EQ(OptionsBtn, S.Options);
        EXPECT_EQ(SearchBtn, S.Search);
    }
    OpenBalloon(B, bkGuide);
    Guide->OnGuideOptionsClick(B);
    EXPECT_EQ(Log.Count("options"), 1) << "the balloon is closed before the handler runs";
}

// The mover thread suspends the balloon at the start of a move and resumes
// it at the end: it comes back at once beside the stage's new place, with
// neither hide nor show reported.
TEST_F(AssistantTest, BalloonComesBackBesideTheMovedStage) {
    ShowWith(StageActor);
    TAssistantBalloon* B = A->BalloonForm;
    A->OnBalloonShow = [this](vcl::TObject*) { Log.Add("balloon show"); };
    A->OnBalloonHide = [this](vcl::TObject*) { Log.Add("balloon hide"); };
    OpenBalloon(B, bkTips);
    ASSERT_EQ(Log.Count("balloon show"), 1);
    A->SetMoveStep(8);
    A->MoveTo(300, 200);
    ASSERT_TRUE(PumpUntil([&] {
        return !A->IsMoving() && B->Shown() && IsWindowVisible(B->Handle()) && B->StageRect().left == 300 &&
               B->StageRect().top == 200;
    }));
    EXPECT_FALSE(B->Suspended());
    EXPECT_FALSE(B->Zooming()) << "a resumed balloon never zooms";
    EXPECT_EQ(Log.Count("balloon show"), 1);
    EXPECT_EQ(Log.Count("balloon hide"), 0);
    HRGN Shape = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(B->Handle(), Shape), COMPLEXREGION) << "the whole shape, not an outline";
    DeleteObject(Shape);
}

TEST_F(AssistantTest, DockSiteFreedFirst) {
    auto* Site = new vcl::TCustomForm(nullptr);
    A->SetDockSite(Site);
    EXPECT_EQ(A->DockSite(), Site);
    delete Site;
    EXPECT_EQ(A->DockSite(), nullptr);
}

// ---- stage window --------------------------------------------------------------------------

TEST_F(AssistantTest, StageRegionFollowsTheFrameAndTheBulb) {
    A->SetActorLibrary(StageActor);
    recorder->takeLog();
    A->SetVisible(true);
    Settle();
    const HWND Wnd = A->Stage->StageWindow();
    const std::string Region = "region " + HwndText(Wnd);
    auto Lines = recorder->takeLog();
    auto First = std::find_if(Lines.begin(), Lines.end(), [&](const std::string& L) { return L.rfind(Region, 0) == 0; });
    auto Shown = std::find_if(Lines.begin(), Lines.end(), [&](const std::string& L) { return L.rfind("show " + HwndText(Wnd), 0) == 0; });
    ASSERT_NE(First, Lines.end());
    ASSERT_NE(Shown, Lines.end());
    EXPECT_LT(First - Lines.begin(), Shown - Lines.begin()) << "the window never shows as a rectangle";
    // The frame's rows, as the engine prepared them once for the animation.
    const std::string FrameRows = Region + " (0,0,8,1) (0,1,8,2) (0,2,8,3) (0,3,8,4) (0,4,8,5) (0,5,8,6)";
    A->Animate(1);
    ASSERT_TRUE(PumpUntil([&] {
        Lines = recorder->takeLog();
        return std::find(Lines.begin(), Lines.end(), FrameRows) != Lines.end();
    })) << "the frame's region";
    EXPECT_EQ(A->Stage->Bulb->Left(), 8 - 20) << "the bulb sits in the top right corner";
    A->SetHintBulb(true);
    Settle();
    bool WithBulb = false;
    for (const auto& L : recorder->takeLog())
        if (L.rfind(Region, 0) == 0 && L.find("(-") != std::string::npos) WithBulb = true;
    EXPECT_TRUE(WithBulb) << "the bulb's region joins the stage's";
}

// The engine thread sets the stage's region after every frame, from the
// frame and the bulb's place in the stage's top right corner, while the GUI
// thread resizes and moves the stage, which places the bulb anew.
TEST_F(AssistantTest, ResizesAndMovesWhileTheEngineSetsTheRegion) {
    ShowWith(StageActor);
    A->SetHintBulb(true);
    A->SetSpeed(1000);  // the stage actor's frames last 1 ms
    ASSERT_NE(A->Animate(49), 0u);  // a move's animation: it loops until stopped
    ASSERT_TRUE(PumpUntil([&] { return A->Director->Engine()->GetPlaying(); }));
    THintBulb* Bulb = A->Stage->Bulb;
    int Width = 0;
    for (int Round = 0; Round < 2000; ++Round) {
        Width = 8 + Round % 50;
        A->Stage->SetBounds(Round % 300, Round % 200, Width, 6 + Round % 40);
        if (Round % 50 == 0) Settle();  // the frames' regions reach the window meanwhile
    }
    EXPECT_TRUE(A->Director->Engine()->GetPlaying()) << "the engine ran all along";
    const POINT Place = Bulb->Place();
    EXPECT_EQ(Place.x, Width - Bulb->Width());
    EXPECT_EQ(Place.y, 0);
    A->SetVisible(false);
}

TEST_F(AssistantTest, MouseOnTheStage) {
    ShowWith(StageActor);
    A->OnDragStart = [this](vcl::TObject*) { Log.Add("drag start"); };
    A->OnDragStop = [this](vcl::TObject*) { Log.Add("drag stop"); };
    const HWND Wnd = A->Stage->StageWindow();
    auto Click = [&] {
        DisplayInput(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        DisplayInput(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        Settle();
    };
    Click();
    EXPECT_EQ(Log.Count("click"), 1);
    EXPECT_EQ(GetActiveWindow(), nullptr) << "a click never activates the stage";
    A->Stage->SetEnabled(false);
    Click();
    EXPECT_EQ(Log.Count("click"), 1) << "a disabled stage lets the mouse pass";
    A->Stage->SetEnabled(true);
    A->Stage->AppActive = false;
    Click();
    EXPECT_EQ(Log.Count("click"), 1) << "the press that brings the program to the front is eaten";
    A->Stage->AppActive = true;
    // Drags: with Shift held there is none; with the left button alone the
    // system's move loop runs until the button is up.
    for (WPARAM Keys : {WPARAM(MK_LBUTTON | MK_SHIFT), WPARAM(MK_LBUTTON | MK_RBUTTON), WPARAM(MK_LBUTTON)}) {
        DisplayInput(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        DisplayInput(Wnd, WM_MOUSEMOVE, Keys, MAKELPARAM(4, 4));
        DisplayInput(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        Settle();
    }
    EXPECT_EQ(Log.Count("drag start"), 1);
    EXPECT_EQ(Log.Count("drag stop"), 1);
    EXPECT_FALSE(A->Stage->Dragging);
}

TEST_F(AssistantTest, AModalDialogLeavesTheStageEnabledAndAloneOnTop) {
    ShowWith(StageActor);
    auto* Other = new vcl::TForm(nullptr);
    Other->SetFormStyle(vcl::TFormStyle::fsStayOnTop);
    Other->SetVisible(true);
    const HWND Wnd = A->Stage->StageWindow();
    EnableWindow(Wnd, FALSE);  // as a modal dialog disables the program's windows
    EXPECT_TRUE(IsWindowEnabled(Wnd));
    EXPECT_TRUE(GetWindowLongA(Wnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(GetWindowLongA(Other->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    vcl::TObject::Free(Other);
}

// A move disables the stage for its run: that is no modal dialog, and the
// program's other stay-on-top forms stay on top.
TEST_F(AssistantTest, AMoveLeavesTheStackingAlone) {
    ShowWith(StageActor);
    auto* Other = new vcl::TForm(nullptr);
    Other->SetFormStyle(vcl::TFormStyle::fsStayOnTop);
    Other->SetVisible(true);
    Settle();
    recorder->takeLog();
    A->SetMoveStep(40);
    A->MoveTo(200, 100);
    ASSERT_TRUE(PumpUntil([&] { return !A->IsMoving() && Log.Count("move stop") == 1; }));
    EXPECT_TRUE(GetWindowLongA(Other->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(GetWindowLongA(A->Stage->StageWindow(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    for (const auto& L : recorder->takeLog()) EXPECT_EQ(L.find("notopmost"), std::string::npos) << L;
    vcl::TObject::Free(Other);
}

TEST_F(AssistantTest, DockedIntoAHostAtEveryShow) {
    auto* Host = new vcl::TForm(nullptr);
    Host->SetBounds(100, 100, 300, 300);
    Host->SetVisible(true);
    A->SetDockSite(Host);
    ShowWith(StageActor);
    auto Style = [&] { return GetWindowLongA(A->Stage->StageWindow(), GWL_STYLE); };
    EXPECT_TRUE(Style() & WS_CHILD);
    EXPECT_TRUE(IsWindowVisible(A->Stage->StageWindow()));
    A->SetMoveStep(20);
    A->MoveTo(40, 30);  // in the host's client coordinates
    ASSERT_TRUE(PumpUntil([&] { return !A->IsMoving() && A->StageLeft() == 40 && A->StageTop() == 30; }));
    A->SetVisible(false);
    EXPECT_TRUE(Style() & WS_POPUP) << "undocked while hidden";
    A->SetVisible(true);
    EXPECT_TRUE(Style() & WS_CHILD);
    A->SetDockSite(nullptr);
    EXPECT_TRUE(Style() & WS_POPUP);
    EXPECT_TRUE(IsWindowVisible(A->Stage->StageWindow()));
    vcl::TObject::Free(Host);
}

TEST_F(AssistantTest, BulbLooks) {
    ShowWith(StageActor);
    int Clicks = 0;
    A->OnHintBulbClick = [&](vcl::TObject*) { ++Clicks; };
    A->SetHintBulb(true);
    THintBulb* Bulb = A->Stage->Bulb;
    const HWND B = Bulb->Handle();
    EXPECT_EQ(Bulb->Width(), 20);
    EXPECT_EQ(Bulb->Height(), 28);
    auto Send = [&](UINT Msg, WPARAM Keys, int X, int Y) {
        DisplayInput(B, Msg, Keys, MAKELPARAM(X, Y));
        Settle();
        return int(Bulb->State());
    };
    EXPECT_EQ(Send(WM_MOUSEMOVE, 0, 5, 5), 3) << "hot";
    EXPECT_EQ(Send(WM_LBUTTONDOWN, MK_LBUTTON, 5, 5), 2) << "down";
    EXPECT_EQ(Send(WM_MOUSEMOVE, MK_LBUTTON, 40, 5), 0) << "left while held";
    EXPECT_EQ(Send(WM_MOUSEMOVE, MK_LBUTTON, 5, 5), 2) << "back while held: down again";
    EXPECT_EQ(Send(WM_LBUTTONUP, 0, 5, 5), 0) << "normal after the click, not hot";
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Send(WM_RBUTTONDOWN, MK_RBUTTON, 5, 5), 0) << "the right button changes nothing";
    Send(WM_RBUTTONUP, 0, 5, 5);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
    Bulb->SetEnabled(false);
    EXPECT_EQ(Bulb->State(), 1);
    EXPECT_FALSE(Bulb->Pressed());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    pellumo::testing::TestWorld world("assistant-test");
    auto driver = std::make_unique<RecordingDriver>(MakeQtDesktopDriver());
    recorder = driver.get();
    InstallDriver(std::move(driver));
    vcl::Application->Initialize();
    return RUN_ALL_TESTS();
}
