// The marquee's steps, passes and inner area, driven tick by tick as its
// timer would.
#include "TestComponents.h"

#include "components/SlidingText.h"
#include "vcl/Panels.h"
#include "vcl/Forms.h"
#include "win32/window.h"

#include <gtest/gtest.h>

using namespace components;
using namespace vcl;
using namespace pellumo::win32;

namespace {

// Inner pairs PrepareCanvas with FreeCanvasHandle, so each call reads the rectangle that
// PrepareCanvas reports and leaves the canvas as it found it.
class TTestSlidingText : public TSlidingText {
public:
    using TSlidingText::TSlidingText;
    TRect Inner() {
        TRect r;
        PrepareCanvas(false, r);
        FreeCanvasHandle();
        return r;
    }
};

constexpr COLORREF Blue = RGB(132, 188, 255);

// Each test starts with a 58 x 22 marquee on a 300 x 200 form: no outer bevel, blue face, red
// text, its timer found and each pass end logged.
struct SlidingText : ::testing::Test {
    void SetUp() override {
        Form = Create<TForm>(Application);
        Form->SetBounds(0, 0, 300, 200);
        // Handle() creates the form's window before the marquee is given it as parent.
        Form->Handle();
        Marquee = new TTestSlidingText(Form);
        Marquee->SetParent(Form);
        Marquee->SetBounds(215, 37, 58, 22);  // the FM window's marquee
        Marquee->SetBevelOuter(bvNone);
        Marquee->SetColor(static_cast<TColor>(Blue));
        Marquee->SetTextColor(clRed);
        Marquee->Handle();
        // Timer ends up as the last TTimer among the marquee's components and stays null if there
        // is none, which the first test asserts.
        for (int i = 0; i < Marquee->ComponentCount(); ++i)
            if (auto* t = dynamic_cast<TTimer*>(Marquee->Components(i))) Timer = t;
        // The handler stores the sender and the tick count at that moment, so Ends holds the
        // numbers of the ticks that ended a pass.
        Marquee->OnShowingTextARoundIsOver = [this](TObject* Sender) {
            Senders.push_back(Sender);
            Ends.push_back(Ticks);
        };
    }
    void TearDown() override { TObject::Free(Form); }

    // Ticks is raised before the marquee's Tick runs, so a pass ending during the Nth call is
    // recorded as N.
    void Tick(int n) {
        for (int i = 0; i < n; ++i) {
            ++Ticks;
            Marquee->Tick(Timer);
        }
    }
    // Coordinates are relative to the marquee's own window, read from its surface row by row.
    COLORREF Pixel(int x, int y) {
        auto s = WindowSurface(Marquee->Handle());
        return ColorRefOf(s->row(y)[x]);
    }

    TForm* Form = nullptr;
    TTestSlidingText* Marquee = nullptr;
    TTimer* Timer = nullptr;
    int Ticks = 0;
    std::vector<int> Ends;
    std::vector<TObject*> Senders;
};

}  // namespace

// With nothing to draw, a leftward pass over the 58-wide panel takes 12 five-pixel steps; 36 ticks
// give exactly three pass ends.
TEST_F(SlidingText, AnEmptyLeftwardTextEndsAPassEveryTwelveTicksWithTheTimerAsSender) {
    ASSERT_NE(Timer, nullptr);
    Tick(36);
    EXPECT_EQ(Ends, (std::vector<int>{12, 24, 36}));
    for (TObject* s : Senders) EXPECT_EQ(s, Timer);
}

// The first pass is one tick longer than the later ones because it starts at 1 and not left of the
// inner area.
TEST_F(SlidingText, RightwardPassesEndAtTheInnerRightAndRestartLeftOfTheInnerLeft) {
    Marquee->SetDirection(tdRight);
    Marquee->SetStartPosition(1);
    Tick(31);
    // 1 + 5 x 11 reaches 54; then from 4 - 0, ten ticks a pass.
    EXPECT_EQ(Ends, (std::vector<int>{11, 21, 31}));
}

TEST_F(SlidingText, TdNoneNeitherMovesNorEnds) {
    Marquee->SetDirection(tdNone);
    Tick(30);
    EXPECT_TRUE(Ends.empty());
}

// The getter reads 1 whatever was set, but the set value still moves the offset, as the four ticks
// show.
TEST_F(SlidingText, StartPositionAlwaysReadsOne) {
    Marquee->SetStartPosition(0);
    EXPECT_EQ(Marquee->StartPosition(), 1);
    Marquee->SetStartPosition(40);
    EXPECT_EQ(Marquee->StartPosition(), 1);
    Tick(4);  // 40 -> 60: the pass of an empty text ends at 58
    EXPECT_EQ(Ends, std::vector<int>{4});
}

// The inner rectangle is the client shrunk by each bevel that is not bvNone, the border and 4 more
// pixels. For raised, lowered, width 2 and border 1 that is 2 + 1 + 2 + 4 = 9 on every side: (9,
// 9, 58 - 9, 22 - 9).
TEST_F(SlidingText, TheInnerRectangleLiesInsideBorderBevelsAndFourPixels) {
    struct Case {
        TBevelCut outer, inner;
        int bevelWidth, borderWidth;
        TRect expected;
    };
    const Case cases[] = {
        {bvNone, bvNone, 1, 0, Rect(4, 4, 54, 18)},
        {bvRaised, bvNone, 1, 0, Rect(5, 5, 53, 17)},
        {bvNone, bvLowered, 2, 0, Rect(6, 6, 52, 16)},
        {bvRaised, bvLowered, 2, 1, Rect(9, 9, 49, 13)},
    };
    for (const Case& c : cases) {
        Marquee->SetBevelOuter(c.outer);
        Marquee->SetBevelInner(c.inner);
        Marquee->SetBevelWidth(c.bevelWidth);
        Marquee->SetBorderWidth(c.borderWidth);
        const TRect r = Marquee->Inner();
        EXPECT_EQ(r, c.expected) << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    }
}

// Each step reaches the panel as one copy of the inner area: the text shows
// inside it and nowhere else.
TEST_F(SlidingText, StepsAreCopiedIntoTheInnerAreaOnly) {
    // Eight wide letters, so the text is still crossing the inner area after 8 ticks.
    Marquee->SetText("WWWWWWWW");
    Tick(8);  // the text's left edge has come to x = 58 - 35
    int inside = 0, outside = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 58; ++x) {
            const COLORREF c = Pixel(x, y);
            if (GetRValue(c) < 150 || GetBValue(c) > 100) continue;  // not red
            // The inner area of the bevel-less panel spans x 4 to 53 and y 4 to 17, the first case
            // of the previous test.
            ++(x >= 4 && x < 54 && y >= 4 && y < 18 ? inside : outside);
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    // (5, 5) is inside the inner area and left of x = 23, where the text begins.
    EXPECT_EQ(Pixel(5, 5), Blue);  // left of the text: the panel colour
}

TEST_F(SlidingText, AResizeRestartsThePassAndTheNextStepFillsTheNewInnerArea) {
    Tick(5);
    // The height goes from 22 to 40, so the inner area now reaches down to y = 36.
    Marquee->SetBounds(215, 37, 58, 40);
    Application->ProcessMessages();
    // The whole surface is blacked out, so any pixel that stays black afterwards was not written
    // by the steps that follow.
    FillSurface(*WindowSurface(Marquee->Handle()), RECT{0, 0, 58, 40}, RGB(0, 0, 0));
    Tick(12);
    // A pass ends 12 ticks after the resize (5 + 12), as a fresh pass does, so the resize
    // restarted it.
    EXPECT_EQ(Ends, std::vector<int>{17});
    EXPECT_EQ(Pixel(10, 35), Blue);  // inside the new inner area (4..36)
    EXPECT_EQ(Pixel(10, 37), RGB(0, 0, 0));
}

// Every step shows, pixel for pixel, the text drawn at that step's offset
// on the panel colour: entering, crossing and leaving the inner area, in
// fonts whose glyphs reach past their advances.
TEST_F(SlidingText, EachStepShowsTheTextAsDrawnAtItsOffset) {
    // Each case gives the font, the panel size, the direction and the number of ticks to compare.
    struct Case {
        const char* font;
        int height;
        TFontStyles style;
        const char* text;
        TDirection direction;
        int width, panelHeight, ticks;
    };
    const Case cases[] = {
        {"Arial", -11, {}, "Sliding Text", tdLeft, 58, 22, 22},
        {"MS Sans Serif", -19, {fsBold}, "Channel Up", tdLeft, 169, 41, 40},
        {"Arial", -13, {fsItalic}, "fjord jiffy", tdRight, 80, 24, 14},
    };
    for (const Case& c : cases) {
        Marquee->SetBounds(215, 37, c.width, c.panelHeight);
        Application->ProcessMessages();
        Marquee->Font()->SetName(c.font);
        Marquee->Font()->SetHeight(c.height);
        Marquee->Font()->SetStyle(c.style);
        Marquee->SetDirection(c.direction);
        Marquee->SetText(c.text);
        // Resetting the start after changing text and direction makes each case begin at step 0.
        Marquee->SetStartPosition(0);
        const TRect r = Marquee->Inner();
        TBitmap expected;
        expected.SetSize(r.Right - r.Left, r.Bottom - r.Top);
        TCanvas* canvas = expected.Canvas();
        canvas->Brush()->SetColor(static_cast<TColor>(Blue));
        canvas->Font()->Assign(Marquee->Font());
        canvas->Font()->SetColor(clRed);
        int differing = 0, inked = 0;
        for (int step = 0; step < c.ticks; ++step) {
            // The expected x is in inner-area coordinates: leftward it starts at the panel width
            // and drops by 5 each tick (58, 53, ... for the first case); rightward it starts at 3
            // and rises by 5.
            const int x = c.direction == tdLeft ? c.width - 5 * step : 5 * step + 3;
            Tick(1);
            // The reference bitmap is repainted in full each step, so no earlier step's ink
            // remains in it.
            canvas->FillRect(Rect(0, 0, expected.Width(), expected.Height()));
            canvas->TextOut(x, 0, c.text);
            for (int y = 0; y < expected.Height(); ++y)
                for (int i = 0; i < expected.Width(); ++i) {
                    const COLORREF want = ColorRefOf(expected.Surface()->row(y)[i]);
                    // Counting inked pixels keeps the test from passing when the text never enters
                    // the inner area, where blue would only be compared with blue.
                    if (want != Blue) ++inked;
                    if (Pixel(r.Left + i, r.Top + y) != want) ++differing;
                }
        }
        EXPECT_GT(inked, 0) << c.text;
        EXPECT_EQ(differing, 0) << c.text;
    }
}

TEST_F(SlidingText, ANewTextKeepsTheOffsetAndClearsTheInnerArea) {
    Tick(5);
    FillSurface(*WindowSurface(Marquee->Handle()), RECT{0, 0, 58, 22}, RGB(0, 0, 0));
    // An empty text repaints the inner area at once in the panel colour and leaves (3, 3), outside
    // it, black.
    Marquee->SetText("");
    EXPECT_EQ(Pixel(4, 4), Blue);
    EXPECT_EQ(Pixel(3, 3), RGB(0, 0, 0));
    Tick(7);
    // The pass still ends at tick 12, as in the first test, so the offset reached after 5 ticks
    // was kept.
    EXPECT_EQ(Ends, std::vector<int>{12});
}

// A leftward tick handles the messages waiting in the queue before it
// returns; a rightward one does not.
TEST_F(SlidingText, OnlyLeftwardTicksProcessPendingMessages) {
    int handled = 0;
    Form->OnClick = [&](TObject*) { ++handled; };
    for (TDirection d : {tdRight, tdLeft}) {
        Marquee->SetDirection(d);
        handled = 0;
        PostMessageA(Form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageA(Form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        Tick(1);
        EXPECT_EQ(handled, d == tdLeft ? 1 : 0);
        Application->ProcessMessages();
    }
}

// SetSpeedInterval sets the timer's interval without starting it, and calling it again while
// active does not stop it. Only SetActive turns the timer on and off.
TEST_F(SlidingText, ActiveRunsTheTimerWithTheSpeedInterval) {
    Marquee->SetSpeedInterval(200);
    EXPECT_EQ(Timer->Interval(), 200u);
    EXPECT_FALSE(Timer->Enabled());
    Marquee->SetActive(true);
    EXPECT_TRUE(Timer->Enabled());
    Marquee->SetSpeedInterval(200);
    EXPECT_TRUE(Timer->Enabled());
    Marquee->SetActive(false);
    EXPECT_FALSE(Timer->Enabled());
}

// The panel paints its bevels from the outside in: outer bevel, border in
// the panel colour, inner bevel, then the face.
TEST(Panel, PaintsOuterBevelBorderAndInnerBevel) {
    // A 40-wide panel with outer width 2, border 1 and inner width 2 puts columns 0-1 in the outer
    // bevel, column 2 in the border, 3-4 in the inner bevel and 5 in the face. On the right side
    // these are 38-39, 37 and 35-36.
    auto* form = Create<TForm>(Application);
    form->SetBounds(0, 0, 100, 100);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 40, 30);
    panel->SetColor(static_cast<TColor>(Blue));
    panel->SetBevelOuter(bvRaised);
    panel->SetBevelInner(bvLowered);
    panel->SetBevelWidth(2);
    panel->SetBorderWidth(1);
    // Invalidating and then pumping messages makes the panel paint before its surface is read.
    InvalidateRect(panel->Handle(), nullptr, FALSE);
    Application->ProcessMessages();
    auto s = WindowSurface(panel->Handle());
    auto at = [&](int x, int y) { return ColorRefOf(s->row(y)[x]); };
    const COLORREF light = RGB(255, 255, 255), dark = RGB(128, 128, 128);
    EXPECT_EQ(at(0, 10), light);   // outer, raised: light top-left
    EXPECT_EQ(at(1, 10), light);
    EXPECT_EQ(at(39, 10), dark);   // and dark bottom-right
    EXPECT_EQ(at(2, 10), Blue);    // the border
    EXPECT_EQ(at(3, 10), dark);    // inner, lowered: dark top-left
    EXPECT_EQ(at(36, 10), light);  // light bottom-right
    EXPECT_EQ(at(5, 10), Blue);    // the face
    TObject::Free(form);
}
