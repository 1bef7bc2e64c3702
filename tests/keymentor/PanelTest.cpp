// The panel's start-up, slide-in, bounce, tour, highlighting and blink,
// driven through its handlers.
#include "PanelFixture.h"

#include "keymentor/About.h"
#include "keymentor/MainInfo.h"
#include "keymentor/ShowHint2Form.h"
#include "keymentor/ShowHintForm.h"
#include "vcl/Forms.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vcl;

namespace {

TEST_F(PanelTest, StartsBelowTheScreenWithTessivarsPictureAndTexts) {
    CreatePanel();
    EXPECT_EQ(Panel->Top(), Screen->Height());
    EXPECT_EQ(Panel->Left(), Screen->Width() - 220);
    EXPECT_EQ(Panel->ClientWidth(), 220);
    EXPECT_EQ(Panel->ClientHeight(), 572);
    EXPECT_TRUE(ShowsPicture(Panel->imageTessivar));
    for (int k = 1; k <= 45; ++k) EXPECT_TRUE(KeyUnlit(k));
    EXPECT_EQ(RemoteKeys[17].KeyName, NameOf(akTessivar, 17));
    EXPECT_TRUE(Panel->FSpeechOn);
    EXPECT_FALSE(Panel->FKeySeen);
    EXPECT_EQ(Panel->FVoiceIndex, -1);
    // The window's outline is the remote's, not its rectangle.
    EXPECT_NE(Panel->imageWorkArea->GetMask()->Region(), nullptr);

    // The keyboard does nothing.
    WORD key = 'A';
    Panel->FormKeyDown(Panel, key, {});
    EXPECT_EQ(Panel->FCurrentKey, 0);
}

// Every form of the program has the client area its form gives; the About
// box's caption and frame come on top of it, as the system's metrics say.
TEST_F(PanelTest, EachFormHasTheClientAreaItsFormGives) {
    const int frame = GetSystemMetrics(SM_CXDLGFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
    ASSERT_EQ(GetSystemMetrics(SM_CYDLGFRAME), frame);
    CreatePanel();
    struct Case {
        const char* name;
        TForm* form;
        int clientWidth, clientHeight;
        int frameWidth, frameHeight;  // what caption and frames add
    };
    const Case cases[] = {
        {"panel", Panel, 220, 572, 0, 0},
        {"About box", vcl::Create<TdlgAboutBox>(Application), 313, 214, 2 * frame, 2 * frame + caption},
        {"tutorial below", vcl::Create<TfrmShowHint>(Application), 800, 357, 0, 0},
        {"tutorial above", vcl::Create<TfrmShowHint2>(Application), 800, 357, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.form->ClientWidth(), c.clientWidth);
        EXPECT_EQ(c.form->ClientHeight(), c.clientHeight);
        EXPECT_EQ(c.form->Width(), c.clientWidth + c.frameWidth);
        EXPECT_EQ(c.form->Height(), c.clientHeight + c.frameHeight);
        RECT r;
        ASSERT_TRUE(GetClientRect(c.form->Handle(), &r));
        EXPECT_EQ(r.right, c.clientWidth);
        EXPECT_EQ(r.bottom, c.clientHeight);
        if (c.form != Panel) TObject::Free(c.form);
    }
}

// The About box's OK is a button with a glyph: our check mark, drawn by the
// asset generator and compiled into the program, its key colour at the
// bottom left.
TEST_F(PanelTest, TheAboutBoxsOKButtonCarriesItsGlyph) {
    auto* about = vcl::Create<TdlgAboutBox>(Application);
    EXPECT_EQ(about->btnOK->Caption(), "OK");
    TBitmap* glyph = about->btnOK->Glyph();
    ASSERT_EQ(glyph->Width(), 18);
    ASSERT_EQ(glyph->Height(), 18);
    const TColor key = glyph->Canvas()->Pixels(0, 17);
    int marked = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x) marked += glyph->Canvas()->Pixels(x, y) != key;
    EXPECT_GT(marked, 30);
    TObject::Free(about);
}

TEST_F(PanelTest, UnreadableKeyTextsAreReportedAndThePanelGoesOn) {
    const std::string saved = ProgramDirectory();
    const struct {
        const char* name;
        void (*make)(const std::string& path);
        const char* reason;
    } cases[] = {
        {"a folder", [](const std::string& path) { std::filesystem::create_directories(path); }, "directory"},
        // A line that has not ended after 64 MB: reading stops there.
        {"one huge line", [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << "name#" << std::string(64 << 20, 'x');
         }, "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = Folder + "/" + c.name + "/";
        std::filesystem::create_directories(dir);
        c.make(dir + "Tessivar.log");
        SetProgramDirectory(dir);
        CreatePanel();
        SetProgramDirectory(saved);
        const auto boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("Tessivar.log"), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(c.reason), std::string::npos) << boxes[0];
        EXPECT_EQ(RemoteKeys[1].KeyName, "");
        // The rest of the start-up did not run; messages still do no harm.
        Send(WM_HELPMODE, 1, 1);
        Send(WM_REMOTEKEY, 1, 3);
        Send(WM_HELPMODE, 1, 0);
        EXPECT_EQ(Panel->FCurrentKey, 17);
        DestroyPanel();
        InitRemoteKeys();
    }
}

// The slide-in and the bounce on a screen of the given height.
std::vector<int> SlideAndBounce(TfrmTunerPanel* Panel, int ScreenHeight, int& Ticks) {
    Panel->FSlideTop = ScreenHeight;
    Panel->SetTop(ScreenHeight);
    Panel->timerFlashWindow2->SetEnabled(false);
    Ticks = 0;
    while (!Panel->timerFlashWindow2->Enabled() && Ticks < 100) {
        Panel->timerFlashWindowTimer(nullptr);
        ++Ticks;
    }
    std::vector<int> tops{Panel->Top()};
    for (int step = 0; step < 5; ++step) {
        Panel->timerFlashWindow2Timer(nullptr);
        tops.push_back(Panel->Top());
    }
    return tops;
}

TEST_F(PanelTest, SlidesInAndBouncesOnTallAndShortScreens) {
    CreatePanel();
    int ticks = 0;
    EXPECT_EQ(SlideAndBounce(Panel, 768, ticks), (std::vector<int>{-32, 28, 0, 40, 0, 20}));
    EXPECT_EQ(ticks, 16);
    EXPECT_TRUE(Panel->timerFlashWindow2->Enabled());

    EXPECT_EQ(SlideAndBounce(Panel, 600, ticks), (std::vector<int>{0, 60, 0, 40, 0, 20}));
    EXPECT_EQ(ticks, 12);
}

TEST_F(PanelTest, BounceEndsWithThePauseAndTheFirstTourStep) {
    CreatePanel();
    int ticks = 0;
    SlideAndBounce(Panel, 600, ticks);
    Panel->FCurrentKey = 7;  // a key message during the slide-in
    Panel->FKeySeen = false;
    Panel->timerFlashWindow2Timer(nullptr);  // the sixth step: back to 0, the pause, the tour

    EXPECT_EQ(Panel->Top(), 0);
    EXPECT_FALSE(Panel->timerFlashWindow2->Enabled());
    // The tour starts from no key, at position 1, lit, with its name.
    EXPECT_EQ(Panel->FCurrentKey, 1);
    EXPECT_TRUE(KeyLit(1));
    EXPECT_TRUE(KeyUnlit(7));
    EXPECT_EQ(Panel->SlidingText->Text(), NameOf(akTessivar, 1));
    EXPECT_TRUE(Panel->timerFlashButton->Enabled());
    EXPECT_EQ(Panel->timerFlashButton->Interval(), 700u);
}

// A second key message during the slide-in is shown lit; the tour that
// starts from no key must not leave it lit beside its own key.
TEST_F(PanelTest, KeyLitDuringTheSlideInGoesDarkWhenTheTourBegins) {
    CreatePanel();
    Send(WM_REMOTEKEY, 1, 3);  // position 17: only becomes current
    Send(WM_REMOTEKEY, 1, 4);  // position 18: shown
    ASSERT_TRUE(KeyLit(18));
    int ticks = 0;
    SlideAndBounce(Panel, 600, ticks);
    Panel->timerFlashWindow2Timer(nullptr);  // the bounce ends, the tour begins
    EXPECT_EQ(Panel->FCurrentKey, 1);
    EXPECT_TRUE(KeyLit(1));
    EXPECT_TRUE(KeyUnlit(18));
}

// Help mode entered during the slide-in: when the bounce ends, no key lights
// or blinks and the prompt stays; leaving starts the blink.
TEST_F(PanelTest, HelpModeEnteredDuringTheSlideInKeepsTheKeysDark) {
    CreatePanel();
    Send(WM_REMOTEKEY, 1, 3);  // a key seen: the pause is short
    Send(WM_HELPMODE, 1, 1);
    EXPECT_TRUE(Panel->SlidingText->Active()) << "the prompt scrolls from the start";
    int ticks = 0;
    SlideAndBounce(Panel, 600, ticks);
    Panel->timerFlashWindow2Timer(nullptr);  // the bounce ends, the tour would begin
    EXPECT_FALSE(Panel->timerFlashButton->Enabled());
    EXPECT_EQ(Panel->SlidingText->Text(), HelpModePrompt);
    EXPECT_TRUE(Panel->SlidingText->Active());
    Send(WM_REMOTEKEY, 1, 4);  // position 18: its page, no light
    EXPECT_EQ(Panel->FCurrentKey, 18);
    EXPECT_FALSE(Panel->timerFlashButton->Enabled());
    EXPECT_TRUE(KeyUnlit(18));
    Send(WM_HELPMODE, 1, 0);
    EXPECT_TRUE(Panel->timerFlashButton->Enabled());
}

TEST_F(PanelTest, ThePauseBeforeTheTourIsShorterAfterAKeyMessage) {
    CreatePanel();
    Panel->FKeySeen = false;
    EXPECT_EQ(Panel->PauseBeforeTour(), 3);
    Panel->FKeySeen = true;
    EXPECT_EQ(Panel->PauseBeforeTour(), 1);
    Panel->StartTour();
    EXPECT_EQ(Panel->FCurrentKey, 1);
}

TEST_F(PanelTest, ToursOfMelbrinAndOstavio) {
    CreatePanel();
    const struct {
        TAppKind kind;
        int from;
        std::vector<int> keys;
    } tours[] = {
        {akMelbrin, 0, {1, 2, 3, 4, 5, 9, 10}},
        {akMelbrin, 44, {45, 1}},
        {akOstavio, 24, {25, 27, 28}},  // Ostavio's tour passes over 26
        {akNone, 17, {17, 17}},         // no kind: the tour stays
    };
    for (const auto& tour : tours) {
        CurrentApp = tour.kind;
        Panel->FCurrentKey = tour.from;
        std::vector<int> seen;
        for (size_t i = 0; i < tour.keys.size(); ++i) {
            const int prev = Panel->FCurrentKey;
            Panel->SlidingTextShowingTextARoundIsOver(nullptr);
            seen.push_back(Panel->FCurrentKey);
            EXPECT_TRUE(KeyLit(Panel->FCurrentKey));
            if (prev != Panel->FCurrentKey && prev != 0) {
                EXPECT_TRUE(KeyUnlit(prev));
            }
        }
        EXPECT_EQ(seen, tour.keys) << int(tour.kind);
        Panel->HighlightKey(0, Panel->FCurrentKey);
    }
}

TEST_F(PanelTest, MarqueeShowsTheNameOrThePositionNumber) {
    CreatePanel();
    RemoteKeys[17].KeyName = "";
    Panel->FCurrentKey = 16;
    Panel->timerPollingAllButtonTimer(nullptr);
    EXPECT_EQ(Panel->FCurrentKey, 17);
    EXPECT_EQ(Panel->SlidingText->Text(), "17");
    Panel->FCurrentKey = 0;
    Panel->UpdateKeyCaption();
    EXPECT_EQ(Panel->SlidingText->Text(), "");
    EXPECT_TRUE(Panel->SlidingText->Active());
}

TEST_F(PanelTest, BlinkAlternatesFromTheCount) {
    CreatePanel();
    Panel->timerPollingAllButtonTimer(nullptr);  // key 1, count 0, lit
    ASSERT_TRUE(KeyLit(1));
    const bool lit[] = {false, true, false, true};
    for (bool expected : lit) {
        Panel->timerFlashButtonTimer(nullptr);
        EXPECT_EQ(static_cast<bool>(KeyLit(1)), expected) << "count " << Panel->FFlashCount;
        EXPECT_EQ(static_cast<bool>(KeyUnlit(1)), !expected) << "count " << Panel->FFlashCount;
    }
    // A key shown by a message keeps the running count: odd next goes dark.
    Panel->FFlashCount = 2;
    Panel->FKeySeen = true;
    Send(WM_REMOTEKEY, 1, 3);  // position 17
    EXPECT_TRUE(KeyLit(17));
    EXPECT_TRUE(KeyUnlit(1));
    Panel->timerFlashButtonTimer(nullptr);
    EXPECT_TRUE(KeyUnlit(17));
}

TEST_F(PanelTest, ApplicationPictureDropsTheLitKey) {
    CreatePanel();
    Panel->timerPollingAllButtonTimer(nullptr);
    ASSERT_TRUE(KeyLit(1));
    Panel->ShowAppPicture(akCardulo);
    EXPECT_TRUE(ShowsPicture(Panel->imageCardulo));
    EXPECT_EQ(Panel->FFlashCount, 0);
    EXPECT_FALSE(KeyLit(1));
    Panel->ShowAppPicture(akNone);
    EXPECT_TRUE(ShowsPicture(Panel->imageTessivar));
}

}  // namespace
