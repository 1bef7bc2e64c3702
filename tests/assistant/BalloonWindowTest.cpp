// The balloon's window beside the character's stage: placement, shapes,
// opening effect, show, hide, suspension, modal results and Escape. The
// offscreen display has two screens: the primary 1024 x 768 at (0, 0) and
// an 800 x 600 one left of it at (-800, 100).
#include "assistant/oaAssist.h"

#include "tests/support/OwnProcess.h"
#include "tests/support/TestWorld.h"
#include "tests/support/Wait.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "win32/driver/Driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

const std::string StageActor = std::string(ACTOR_DIR) + "/stage.aal";

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// Whether two regions hold the same pixels; both are deleted.
bool SameShape(HRGN A, HRGN B) {
    HRGN Difference = CreateRectRgn(0, 0, 0, 0);
    const int Type = CombineRgn(Difference, A, B, RGN_XOR);
    DeleteObject(Difference);
    DeleteObject(A);
    DeleteObject(B);
    return Type == NULLREGION;
}

// A united with each of Parts (all deleted but A, which is returned).
HRGN Unite(HRGN A, std::initializer_list<HRGN> Parts) {
    for (HRGN Part : Parts) {
        CombineRgn(A, A, Part, RGN_OR);
        DeleteObject(Part);
    }
    return A;
}

HRGN Outline(RECT R) {
    HRGN Outer = CreateRectRgn(R.left, R.top, R.right, R.bottom);
    HRGN Inner = CreateRectRgn(R.left + 1, R.top + 1, R.right - 1, R.bottom - 1);
    CombineRgn(Outer, Outer, Inner, RGN_DIFF);
    DeleteObject(Inner);
    return Outer;
}

HRGN WindowShape(HWND Wnd) {
    HRGN R = CreateRectRgn(0, 0, 0, 0);
    GetWindowRgn(Wnd, R);
    return R;
}

class BalloonWindow : public ::testing::Test {
protected:
    void SetUp() override {
        A = new TAssistant(nullptr);
        A->SetAutoIdle(false);
        A->SetFastShowHide(true);
        A->SetActorLibrary(StageActor);
        A->SetVisible(true);
        ASSERT_TRUE(A->GetStageShowing());
        B = A->BalloonForm;
        B->OnBalloonShow = [this](vcl::TObject*) { ++Shows; };
        B->OnBalloonHide = [this](vcl::TObject*) { ++Hides; };
    }
    void TearDown() override {
        delete A;
        ::unsetenv("PELLUMO_WINVER");
    }

    // The balloon's contents are ClientW x ClientH; the stage stands at Stage.
    void Place(RECT Stage, int ClientW = 175, int ClientH = 60, TBalloonKind Kind = bkMessage) {
        A->Stage->SetBounds(Stage.left, Stage.top, Stage.right - Stage.left, Stage.bottom - Stage.top);
        B->SetKind(Kind);
        B->ClientPanel->SetBounds(0, 0, ClientW, ClientH);
        B->UpdateLayout();
    }
    RECT Bounds() const { return RECT{B->Left(), B->Top(), B->Left() + B->Width(), B->Top() + B->Height()}; }
    void Open() {
        B->ShowBalloon();
        while (B->Zooming()) B->OpeningTimer(B->Timer);
    }

    TAssistant* A = nullptr;
    TAssistantBalloon* B = nullptr;
    int Shows = 0, Hides = 0;
};

// ---- placement and the speech shape -----------------------------------------------

const RECT Primary{0, 0, 1024, 768};
const RECT LeftScreen{-800, 100, 0, 700};

struct PlacementCase {
    const char* Name;
    RECT Stage;
    int ClientW, ClientH;
    TTailPosition Tail;
    RECT Bounds;
    const RECT* Area;
    POINT Triangle[3];  // the speech tail, in window coordinates
};

// Contents 175 x 60 give a body of 182 x 67 and a tail room of 17.
const PlacementCase Placements[] = {
    {"room above: above, left edges level", {800, 600, 900, 700}, 175, 60, tpAboveLeft, {800, 521, 982, 605}, &Primary,
     {{66, 66}, {76, 66}, {66, 83}}},
    {"top right corner: to the left, 1 pixel down", {924, 0, 1024, 100}, 175, 60, tpLeftTop, {730, 1, 929, 68}, &Primary,
     {{181, 41}, {181, 51}, {198, 41}}},
    {"top left corner: to the right", {0, 0, 100, 100}, 175, 60, tpRightTop, {95, 1, 294, 68}, &Primary,
     {{17, 41}, {17, 51}, {0, 41}}},
    {"bottom left corner", {0, 668, 100, 768}, 175, 60, tpAboveLeft, {1, 589, 183, 673}, &Primary,
     {{65, 66}, {75, 66}, {65, 83}}},
    {"bottom right corner: right edges level", {924, 668, 1024, 768}, 175, 60, tpAboveRight, {841, 589, 1023, 673}, &Primary,
     {{106, 66}, {116, 66}, {116, 83}}},
    {"top edge", {462, 0, 562, 100}, 175, 60, tpRightTop, {557, 1, 756, 68}, &Primary, {{17, 41}, {17, 51}, {0, 41}}},
    {"left edge", {0, 334, 100, 434}, 175, 60, tpAboveLeft, {1, 255, 183, 339}, &Primary, {{65, 66}, {75, 66}, {65, 83}}},
    {"right edge", {924, 334, 1024, 434}, 175, 60, tpAboveRight, {841, 255, 1023, 339}, &Primary,
     {{106, 66}, {116, 66}, {116, 83}}},
    {"bottom edge", {462, 668, 562, 768}, 175, 60, tpAboveLeft, {462, 589, 644, 673}, &Primary,
     {{66, 66}, {76, 66}, {66, 83}}},
    {"taller than the room above: beside, bottom edges level", {462, 600, 562, 700}, 175, 700, tpRightBottom,
     {557, 1, 756, 708}, &Primary, {{17, 658}, {17, 668}, {0, 658}}},
    {"stage above the screen: beside, bottom edges level", {100, -50, 200, 50}, 175, 60, tpRightBottom,
     {195, 1, 394, 68}, &Primary, {{17, 24}, {17, 34}, {0, 24}}},
    {"stage above the screen at the right", {900, -50, 1000, 50}, 175, 60, tpLeftBottom, {706, 1, 905, 68}, &Primary,
     {{181, 24}, {181, 34}, {198, 24}}},
    {"too wide beside: below, left edges level", {462, 0, 562, 100}, 600, 60, tpBelowLeft, {416, 95, 1023, 179}, &Primary,
     {{66, 17}, {76, 17}, {66, 0}}},
    {"too wide beside: below, right edges level", {500, 0, 600, 100}, 600, 60, tpBelowRight, {1, 95, 608, 179}, &Primary,
     {{530, 17}, {540, 17}, {540, 0}}},
    {"second screen, near its top left", {-750, 150, -650, 250}, 175, 60, tpRightTop, {-655, 150, -456, 217}, &LeftScreen,
     {{17, 40}, {17, 50}, {0, 40}}},
    {"second screen, against the primary", {-100, 400, 0, 500}, 175, 60, tpAboveRight, {-183, 321, -1, 405},
     &LeftScreen, {{106, 66}, {116, 66}, {116, 83}}},
    {"second screen, bottom left corner", {-800, 600, -700, 700}, 175, 60, tpAboveLeft, {-799, 521, -617, 605},
     &LeftScreen, {{65, 66}, {75, 66}, {65, 83}}},
};

TEST_F(BalloonWindow, PlacementBesideTheStageAndTheSpeechShape) {
    for (const PlacementCase& c : Placements) {
        SCOPED_TRACE(c.Name);
        Place(c.Stage, c.ClientW, c.ClientH);
        EXPECT_EQ(B->TailPosition(), c.Tail);
        EXPECT_TRUE(Bounds() == c.Bounds) << Text(Bounds());
        EXPECT_TRUE(B->WorkArea() == *c.Area) << Text(B->WorkArea());
        EXPECT_GT(B->Left(), c.Area->left);
        EXPECT_GT(B->Top(), c.Area->top);
        EXPECT_LT(B->Left() + B->Width(), c.Area->right);
        EXPECT_LT(B->Top() + B->Height(), c.Area->bottom);
        // The body and the contents inside it, on the side away from the tail.
        const int BodyLeft = c.Tail == tpRightTop || c.Tail == tpRightBottom ? 17 : 0;
        const int BodyTop = c.Tail == tpBelowLeft || c.Tail == tpBelowRight ? 17 : 0;
        EXPECT_EQ(B->ClientPanel->Left(), BodyLeft + 3);
        EXPECT_EQ(B->ClientPanel->Top(), BodyTop + 3);
        HRGN Expected = Unite(CreateRoundRectRgn(BodyLeft, BodyTop, BodyLeft + c.ClientW + 7, BodyTop + c.ClientH + 7, 15, 15),
                              {CreatePolygonRgn(c.Triangle, 3, WINDING)});
        EXPECT_TRUE(SameShape(B->CreateSpeechRegion(), Expected));
        // The tail's tip points into the stage.
        const POINT Tip{B->Left() + c.Triangle[2].x, B->Top() + c.Triangle[2].y};
        if (c.Tail <= tpAboveRight || c.Tail == tpBelowRight || c.Tail == tpBelowLeft) {
            EXPECT_TRUE(Tip.x >= c.Stage.left && Tip.x < c.Stage.right) << Tip.x;
        }
    }
}

TEST_F(BalloonWindow, TipsGoBesideTheStageWhereAMessageGoesAboveAndRightToLeftMirrors) {
    const struct {
        TBalloonKind Kind;
        RECT Stage;
        bool RightToLeft;
        TTailPosition Tail;
    } Cases[] = {
        {bkMessage, {800, 600, 900, 700}, false, tpAboveLeft},
        {bkTips, {800, 600, 900, 700}, false, tpLeftTop},
        {bkMessage, {462, 334, 562, 434}, false, tpAboveLeft},
        {bkMessage, {462, 334, 562, 434}, true, tpAboveRight},
        {bkTips, {462, 334, 562, 434}, false, tpRightTop},
        {bkTips, {462, 334, 562, 434}, true, tpLeftTop},
    };
    for (const auto& c : Cases) {
        B->SetBiDiMode(c.RightToLeft ? TBiDiMode::bdRightToLeft : TBiDiMode::bdLeftToRight);
        Place(c.Stage, 175, 60, c.Kind);
        EXPECT_EQ(B->TailPosition(), c.Tail) << int(c.Kind) << " " << Text(c.Stage) << (c.RightToLeft ? " rtl" : "");
    }
}

TEST_F(BalloonWindow, WithoutAVisibleStageTheBalloonIsCentredWithoutTail) {
    Place({800, 600, 900, 700});
    A->SetVisible(false);
    B->UpdateLayout();
    EXPECT_EQ(B->TailPosition(), tpNone);
    EXPECT_TRUE(Bounds() == (RECT{421, 350, 603, 417})) << Text(Bounds());
    B->SetStage(nullptr);
    B->UpdateLayout();
    EXPECT_TRUE(B->WorkArea() == (RECT{-800, 0, 1024, 768})) << "the whole desktop";
    EXPECT_TRUE(Bounds() == (RECT{421, 350, 603, 417})) << Text(Bounds());
    EXPECT_TRUE(SameShape(B->CreateSpeechRegion(), CreateRoundRectRgn(0, 0, 182, 67, 15, 15)));
}

// Where the formulas give no sound place: a balloon larger than the screen
// keeps its right and bottom edges on it; a stage off every screen gets a
// balloon on the nearest one.
TEST_F(BalloonWindow, OversizedBalloonsAndLostStagesStayOnAScreen) {
    Place({800, 600, 900, 700}, 2000, 1000);
    EXPECT_EQ(B->Left() + B->Width(), 1023);
    EXPECT_EQ(B->Top() + B->Height(), 767);
    Place({-3000, -3000, -2900, -2900});
    const RECT W = Bounds();
    EXPECT_TRUE(B->WorkArea() == LeftScreen) << Text(B->WorkArea());
    EXPECT_TRUE(W.left > LeftScreen.left && W.right < LeftScreen.right && W.top > LeftScreen.top && W.bottom < LeftScreen.bottom)
        << Text(W);
    DeleteObject(B->CreateSpeechRegion());
}

TEST_F(BalloonWindow, TheShownBalloonFollowsTheStage) {
    Place({800, 600, 900, 700});
    Open();
    A->SetStageLeft(400);
    EXPECT_TRUE(Bounds() == (RECT{400, 521, 582, 605})) << Text(Bounds());
    A->SetStageTop(0);
    EXPECT_EQ(B->TailPosition(), tpRightTop);
}

// A docked stage stands in its host's client area, below the host's
// caption and inside its frames, and the balloon opens above it there; a
// custom balloon shows the caller's panel in place of the contents.
TEST_F(BalloonWindow, DockedStageAndTheCallersPanel) {
    const struct {
        vcl::TFormBorderStyle Host;
        RECT Stage, Bounds;  // on the screen
    } Hosts[] = {
        {vcl::TFormBorderStyle::bsNone, {150, 260, 250, 360}, {150, 181, 332, 265}},
        {vcl::TFormBorderStyle::bsSingle, {153, 282, 253, 382}, {153, 203, 335, 287}},
        {vcl::TFormBorderStyle::bsSizeable, {154, 283, 254, 383}, {154, 204, 336, 288}},
    };
    for (const auto& H : Hosts) {
        SCOPED_TRACE(static_cast<int>(H.Host));
        vcl::TForm Host(nullptr);
        Host.SetBorderStyle(H.Host);
        Host.SetBounds(100, 200, 600, 400);
        Host.Show();
        A->SetDockSite(&Host);
        A->SetStageLeft(50);
        A->SetStageTop(60);
        Place({50, 60, 150, 160});
        EXPECT_TRUE(B->StageRect() == H.Stage) << Text(B->StageRect());
        EXPECT_EQ(B->TailPosition(), tpAboveLeft);
        EXPECT_TRUE(Bounds() == H.Bounds) << Text(Bounds());
        A->SetDockSite(nullptr);
    }

    auto* Caller = new vcl::TPanel(B);
    Caller->SetParent(B);
    Caller->SetBounds(0, 0, 200, 80);
    Place({800, 600, 900, 700}, 10, 10, bkCustom);
    EXPECT_EQ(B->ClientPanel->Width(), 200);
    EXPECT_EQ(B->ClientPanel->Height(), 80);
    EXPECT_EQ(B->Width(), 207);
    EXPECT_TRUE(Caller->BoundsRect() == B->ClientPanel->BoundsRect());
}

// ---- the thought shape ----------------------------------------------------------------

TEST_F(BalloonWindow, ThoughtCirclesStepFromTheStageTowardTheContents) {
    B->SetThought(true);
    const struct {
        RECT Stage;
        TTailPosition Tail;
        RECT Bounds, Body;
        RECT Circles[3];
    } Cases[] = {
        {{800, 600, 900, 700}, tpAboveLeft, {800, 478, 982, 605}, {0, 0, 182, 67},
         {{49, 113, 61, 125}, {57, 93, 73, 109}, {66, 73, 86, 93}}},
        {{924, 0, 1024, 100}, tpLeftTop, {687, 1, 929, 68}, {0, 0, 182, 67},
         {{228, 25, 240, 37}, {208, 23, 224, 39}, {188, 21, 208, 41}}},
    };
    for (const auto& c : Cases) {
        Place(c.Stage);
        EXPECT_EQ(B->TailSize(), 60);
        EXPECT_EQ(B->TailPosition(), c.Tail);
        EXPECT_TRUE(Bounds() == c.Bounds) << Text(Bounds());
        HRGN Expected = CreateRoundRectRgn(c.Body.left, c.Body.top, c.Body.right, c.Body.bottom, 15, 15);
        for (const RECT& r : c.Circles) Expected = Unite(Expected, {CreateEllipticRgn(r.left, r.top, r.right, r.bottom)});
        EXPECT_TRUE(SameShape(B->CreateThoughtRegion(), Expected)) << Text(c.Stage);
    }
}

// ---- opening effect ---------------------------------------------------------------------

TEST_F(BalloonWindow, OpeningOutlinesGrowThenTheWholeShapeShows) {
    const struct {
        RECT Stage;
        int BodyLeft;
        RECT Outlines[3];  // at 20, 40 and 80 % of the contents
    } Cases[] = {
        {{800, 600, 900, 700}, 0, {{70, 24, 104, 36}, {52, 18, 122, 42}, {17, 6, 157, 54}}},
        {{0, 0, 100, 100}, 17, {{87, 24, 121, 36}, {69, 18, 139, 42}, {34, 6, 174, 54}}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(Text(c.Stage));
        Place(c.Stage);
        const int ShowsBefore = Shows;
        B->ShowBalloon();
        EXPECT_TRUE(B->Zooming());
        EXPECT_TRUE(IsWindowVisible(B->Handle()));
        EXPECT_TRUE(SameShape(WindowShape(B->Handle()), CreateRectRgn(0, 0, 0, 0))) << "nothing shows yet";
        EXPECT_EQ(B->Timer->Interval(), 80u);
        const UINT Intervals[] = {60, 40, 20};
        for (int Tick = 0; Tick < 3; ++Tick) {
            B->OpeningTimer(B->Timer);
            EXPECT_TRUE(SameShape(WindowShape(B->Handle()), Outline(c.Outlines[Tick]))) << "tick " << Tick + 1;
            EXPECT_EQ(B->Timer->Interval(), Intervals[Tick]);
            EXPECT_FALSE(B->ClientPanel->Visible());
            EXPECT_EQ(Shows, ShowsBefore);
        }
        B->OpeningTimer(B->Timer);
        EXPECT_FALSE(B->Zooming());
        EXPECT_FALSE(B->Timer->Enabled());
        EXPECT_TRUE(B->ClientPanel->Visible());
        EXPECT_TRUE(SameShape(WindowShape(B->Handle()), B->CreateSpeechRegion()));
        EXPECT_EQ(Shows, ShowsBefore + 1);
        B->Close();
        EXPECT_FALSE(IsWindowVisible(B->Handle()));
    }
}

// ---- show, hide, suspension ---------------------------------------------------------------

TEST_F(BalloonWindow, SuspensionHidesAndBringsBackWithoutEvents) {
    Place({800, 600, 900, 700});
    Open();
    ASSERT_EQ(Shows, 1);
    B->SetSuspended(true);
    EXPECT_FALSE(IsWindowVisible(B->Handle()));
    EXPECT_FALSE(B->Shown());
    EXPECT_TRUE(B->ClientPanel->Visible()) << "the contents are kept";
    A->Stage->SetBounds(400, 600, 100, 100);
    B->SetSuspended(false);
    EXPECT_TRUE(IsWindowVisible(B->Handle()));
    EXPECT_TRUE(B->Shown());
    EXPECT_FALSE(B->Zooming());
    EXPECT_EQ(B->Left(), 400) << "laid out again beside the stage's new place";
    EXPECT_TRUE(SameShape(WindowShape(B->Handle()), B->CreateSpeechRegion()));
    EXPECT_EQ(Shows, 1);
    EXPECT_EQ(Hides, 0);

    // Shown while suspended: it shows up, whole and without events, when the suspension ends.
    B->Close();
    EXPECT_EQ(Hides, 1);
    B->SetSuspended(true);
    B->ShowBalloon();
    EXPECT_FALSE(IsWindowVisible(B->Handle()));
    B->SetSuspended(false);
    EXPECT_TRUE(IsWindowVisible(B->Handle()));
    EXPECT_FALSE(B->Zooming());
    EXPECT_EQ(Shows, 1);

    // Suspended while opening: it stays hidden when the suspension ends.
    B->Close();
    B->ShowBalloon();
    B->OpeningTimer(B->Timer);
    B->SetSuspended(true);
    EXPECT_FALSE(B->Zooming());
    B->SetSuspended(false);
    EXPECT_FALSE(B->Shown());
    EXPECT_FALSE(IsWindowVisible(B->Handle()));
    EXPECT_EQ(Hides, 2);
}

// A hide handler that raises still leaves the balloon hidden and reset: the
// next show opens it with its opening effect and its show event.
TEST_F(BalloonWindow, AHideHandlerThatRaisesStillResetsTheBalloon) {
    Place({800, 600, 900, 700});
    Open();
    B->OnBalloonHide = [](vcl::TObject*) { throw std::runtime_error("hide handler"); };
    EXPECT_THROW(B->Close(), std::runtime_error);
    EXPECT_FALSE(B->Shown());
    EXPECT_FALSE(B->ClientPanel->Visible());
    B->OnBalloonHide = nullptr;
    Open();
    EXPECT_EQ(Shows, 2);
    EXPECT_FALSE(B->Zooming());
}

// A modal dialog disables the program's windows: the shown balloon stays
// enabled and on top, together with its stage.
TEST_F(BalloonWindow, StaysEnabledAndOnTopWhenTheProgramIsDisabled) {
    Place({800, 600, 900, 700});
    Open();
    EnableWindow(B->Handle(), FALSE);
    EXPECT_TRUE(IsWindowEnabled(B->Handle()));
    EXPECT_TRUE(GetWindowLongA(B->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(GetWindowLongA(A->Stage->StageWindow(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// ---- modal results and Escape --------------------------------------------------------

// Runs Inside in the balloon's modal loop (after its opening effect when
// Opened) and returns what ShowModal answered.
vcl::TModalResult RunModal(TAssistantBalloon* B, const std::function<void()>& Inside, bool Opened = true) {
    vcl::TTimer Step(nullptr);
    Step.SetInterval(1);
    Step.SetOnTimer([&](vcl::TObject*) {
        if (Opened && B->Zooming()) return;
        Step.SetEnabled(false);
        Inside();
    });
    // A loop that nothing ends would hang the tests.
    vcl::TTimer Guard(nullptr);
    Guard.SetInterval(30000);
    Guard.SetOnTimer([&](vcl::TObject*) {
        ADD_FAILURE() << "the modal loop did not end";
        B->SetModalResult(99);
    });
    return B->ShowModal();
}

void TypeEscape(vcl::TWinControl* Control) { Control->Perform(WM_CHAR, 27, 0); }

TEST_F(BalloonWindow, ModalResults) {
    Place({800, 600, 900, 700});
    // Hidden from outside: 0.
    B->SetKind(bkTips);
    EXPECT_EQ(RunModal(B, [&] { B->SetShown(false); }), 0);
    EXPECT_FALSE(B->Modal());
    // Escape typed into the input line reaches the form first: Cancel.
    B->SetKind(bkInput);
    EXPECT_EQ(RunModal(B, [&] { TypeEscape(B->InputBox); }), vcl::mrCancel);
    EXPECT_FALSE(B->Shown());
    // A modal tips balloon refuses Escape and Close until something answers it.
    B->SetKind(bkTips);
    bool StillShown = false;
    EXPECT_EQ(RunModal(B, [&] {
                  TypeEscape(B);
                  B->Close();
                  StillShown = B->Shown();
                  B->SetModalResult(vcl::mrOk);
              }),
              vcl::mrOk);
    EXPECT_TRUE(StillShown);
    EXPECT_FALSE(B->Shown());
    // A message with Yes and No closed without an answer answers No, its
    // cancel button; Escape is that button's too.
    B->SetKind(bkMessage);
    B->SetMsgButtons({mbYes, mbNo});
    EXPECT_EQ(RunModal(B, [&] { B->Close(); }), 7);
    EXPECT_EQ(RunModal(B, [&] { TypeEscape(B); }), 7);
    B->SetKind(bkTips);
    // Suspended before it opened: it stays hidden when resumed, the loop
    // ends with 0 and nothing clears Modal.
    EXPECT_EQ(RunModal(B, [&] {
                  B->SetSuspended(true);
                  B->SetSuspended(false);
              }, false),
              0);
    EXPECT_FALSE(B->Shown());
    EXPECT_TRUE(B->Modal());
}

// A balloon of a kind, and what it answers closed unanswered.
struct UnansweredCase {
    const char* Name;
    TBalloonKind Kind;
    TMsgButtons Buttons;
    vcl::TModalResult Result;
};

// A program that is ending shows no balloon that would wait for a person:
// ShowModal answers at once what the balloon closed unanswered answers.
TEST_F(BalloonWindow, AProgramThatIsEndingShowsNoModalBalloon) {
    const UnansweredCase Cases[] = {
        {"a message with Yes and No: No, its cancel button", bkMessage, {mbYes, mbNo}, 7},
        {"a message with Yes alone: no answer", bkMessage, {mbYes}, 0},
        {"an input line: Cancel", bkInput, {mbYes}, vcl::mrCancel},
        {"guide topics: no answer", bkGuide, {mbYes}, 0},
    };
    Place({800, 600, 900, 700});
    PELLUMO_IN_A_PROCESS_OF_ITS_OWN({
        int Opened = 0;
        B->OnShow = [&](vcl::TObject*) { ++Opened; };
        PostQuitMessage(0);
        for (const auto& c : Cases) {
            SCOPED_TRACE(c.Name);
            B->SetKind(c.Kind);
            B->SetMsgButtons(c.Buttons);
            EXPECT_EQ(B->ShowModal(), c.Result);
            EXPECT_FALSE(B->Shown());
            EXPECT_FALSE(B->Modal());
            EXPECT_FALSE(IsWindowVisible(B->Handle()));
        }
        EXPECT_EQ(Opened, 0);
        EXPECT_EQ(Shows, 0);
    });
}

// The end that comes while a modal balloon waits takes it down unanswered,
// also a kind that has no cancel answer and would refuse a close, however
// the end comes: from a handler of the program's own, as a quit posted from
// another thread, or as the session's end signal while the balloon sleeps.
TEST_F(BalloonWindow, TheEndComingWhileAModalBalloonWaitsTakesItDown) {
    const UnansweredCase Cases[] = {
        {"a message with Yes and No: No, its cancel button", bkMessage, {mbYes, mbNo}, 7},
        {"guide topics: no answer", bkGuide, {mbYes}, 0},
        {"tips: no answer", bkTips, {mbYes}, 0},
    };
    enum class Way { OwnHandler, QuitFromAThread, Signal };
    const std::pair<const char*, Way> Ways[] = {
        {"PostQuitMessage in a timer's handler", Way::OwnHandler},
        {"a WM_QUIT posted from another thread", Way::QuitFromAThread},
        {"SIGTERM", Way::Signal},
    };
    Place({800, 600, 900, 700});
    for (const auto& [WayName, How] : Ways) {
        for (const auto& c : Cases) {
            SCOPED_TRACE(std::string(WayName) + ", " + c.Name);
            PELLUMO_IN_A_PROCESS_OF_ITS_OWN({
                B->SetKind(c.Kind);
                B->SetMsgButtons(c.Buttons);
                // Once the balloon waits, the program is told to end.
                const HWND Wnd = B->Handle();
                vcl::TTimer End(nullptr);
                End.SetInterval(1);
                std::atomic<bool> EndedWhileShown{false};
                End.SetOnTimer([&](vcl::TObject*) {
                    if (How != Way::OwnHandler || EndedWhileShown || !IsWindowVisible(Wnd)) return;
                    EndedWhileShown = true;
                    PostQuitMessage(0);
                });
                End.SetEnabled(true);
                std::thread Outside([&] {
                    if (How == Way::OwnHandler || !pellumo::testing::WaitUntil([&] { return B->Shown(); })) return;
                    EndedWhileShown = true;
                    if (How == Way::Signal) ::kill(::getpid(), SIGTERM);
                    else PostMessageA(Wnd, WM_QUIT, 0, 0);
                });
                EXPECT_EQ(B->ShowModal(), c.Result);
                Outside.join();
                EXPECT_TRUE(EndedWhileShown);
                EXPECT_FALSE(B->Shown());
                EXPECT_FALSE(B->Modal());
                EXPECT_FALSE(IsWindowVisible(Wnd));
            });
        }
    }
}

TEST_F(BalloonWindow, EscapeClosesANonModalBalloonOfAnyKind) {
    Place({800, 600, 900, 700});
    for (TBalloonKind Kind : {bkTips, bkHint, bkGuide, bkText, bkInput}) {
        B->SetKind(Kind);
        Open();
        ASSERT_TRUE(B->Shown());
        TypeEscape(B);
        EXPECT_FALSE(B->Shown()) << int(Kind);
    }
}

TEST_F(BalloonWindow, ActivationRules) {
    Place({800, 600, 900, 700});
    // Without activating, a click on a balloon without an active control closes it.
    Open();
    B->SetNoActivate(true);
    B->SetActiveControl(nullptr);
    EXPECT_EQ(B->Perform(WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
    EXPECT_FALSE(B->Shown());
    // A modal balloon stays on top when another window of the program is
    // activated, and reports no deactivation to it (the character's stage
    // may take the activation and hand it on).
    std::vector<HWND> DeactivatedFor;
    B->OnDeactivate = [&](vcl::TObject*) { DeactivatedFor.push_back(GetActiveWindow()); };
    B->SetKind(bkTips);
    bool StillShown = false;
    HWND OtherWnd = nullptr;
    RunModal(B, [&] {
        vcl::TForm Other(nullptr);
        Other.Show();
        OtherWnd = Other.Handle();
        StillShown = B->Shown() && IsWindowVisible(B->Handle());
        B->SetModalResult(vcl::mrOk);
    });
    EXPECT_TRUE(StillShown);
    EXPECT_EQ(std::count(DeactivatedFor.begin(), DeactivatedFor.end(), OtherWnd), 0);
    // Not modal: the deactivation is reported.
    Open();
    vcl::TForm Other(nullptr);
    Other.Show();
    EXPECT_EQ(std::count(DeactivatedFor.begin(), DeactivatedFor.end(), Other.Handle()), 1);
}

// ---- window style -------------------------------------------------------------------------

class ParamsProbe : public TAssistantBalloon {
public:
    using TAssistantBalloon::TAssistantBalloon;
    vcl::TCreateParams Params() {
        vcl::TCreateParams P;
        CreateParams(P);
        return P;
    }
};

TEST_F(BalloonWindow, APopupWithADropShadowFromXPOn) {
    const struct {
        const char* Version;
        bool Shadow;
    } Cases[] = {{"nt:5.1", true}, {"nt:6.0", true}, {"nt:5.0", false}, {"nt:4.0", false}, {"9x", false}};
    ParamsProbe Probe(nullptr);
    for (const auto& c : Cases) {
        ::setenv("PELLUMO_WINVER", c.Version, 1);
        const vcl::TCreateParams P = Probe.Params();
        EXPECT_EQ(P.Style, WS_POPUP) << c.Version;
        EXPECT_TRUE(P.ExStyle & WS_EX_TOPMOST) << c.Version;
        EXPECT_EQ((P.WindowClass.style & CS_DROPSHADOW) != 0, c.Shadow) << c.Version;
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    pellumo::testing::TestWorld world("balloon-window");
    // Always these two screens, also when the tests are only listed.
    ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" SCREENS_JSON, 1);
    // The offscreen plugin warns at every window mask and raise.
    ::setenv("QT_LOGGING_RULES", "default.warning=false", 0);
    pellumo::win32::InstallDriver(pellumo::win32::MakeQtDriver());
    vcl::Application->Initialize();
    return RUN_ALL_TESTS();
}
