// The balloon's contents on the offscreen display with the real fonts: the
// button metrics, the text block, the message, tips and input kinds with
// their results, and the hint and guide kinds with their topic pages,
// request box, search and clicks. Handlers are driven as the buttons and
// keys would drive them.
#include "assistant/oaAssist.h"
#include "BalloonFixture.h"
#include "assistant/oaBaloon.h"
#include "assistant/oaConst.h"
#include "assistant/oaStage.h"
#include "win32/driver/Driver.h"
#include "win32/icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vcl;

// A plain square icon of the given size.
void FillIcon(TIcon* Icon, int Width, int Height) {
    // FillIcon builds a Width by Height surface filled with one pixel value and gives the icon a
    // handle made from it. The callers assign the icon into a picture or dialog option and then
    // delete their TIcon right away.
    pellumo::win32::Surface pixels;
    pixels.resize(Width, Height, 0xFF2060A0);
    Icon->SetHandle(pellumo::win32::CreateIconFromSurface(pixels));
}

// Text measured apart from the balloon, in a font like the balloon's.
int TextWidthIn(TFont* Font, const std::string& Text) {
    // A 1 by 1 bitmap is enough to get a canvas. Its font is assigned from Font, so the width
    // comes from the same face, size and style, and it is measured without going through the
    // balloon's own code.
    TBitmap bitmap;
    bitmap.SetSize(1, 1);
    bitmap.Canvas()->Font()->Assign(Font);
    return bitmap.Canvas()->TextWidth(Text);
}

// This fixture adds two helpers to BalloonTest, whose B is the balloon under test: a layout marker
// and a collector for the visible topic buttons.
class BalloonContents : public BalloonTest {
protected:
    // Puts Msg somewhere no layout puts it: a layout pass moves it back.
    void MarkLayout() { B->Msg->SetLeft(-999); }
    // This pairs with MarkLayout. A test marks, makes an edit, then expects false here, which
    // shows the edit was written back without a new layout pass.
    bool LaidOutSinceMark() const { return B->Msg->Left() != -999; }

    // The index walk stops at the first null button, so it assumes the topic buttons form an
    // unbroken run from 0. Hidden buttons left over from a larger page are skipped, so the result
    // is the current page's visible topics in index order.
    std::vector<TOffice97Button*> ShownTopicButtons(bool Guide) const {
        std::vector<TOffice97Button*> shown;
        for (int i = 0;; ++i) {
            TOffice97Button* b = Guide ? B->GuideTopicBtn(i) : B->HintTopicBtn(i);
            if (!b) break;
            if (b->Visible()) shown.push_back(b);
        }
        return shown;
    }
};

// ---- metrics -------------------------------------------------------------------------

TEST_F(BalloonContents, ButtonHeightFollowsTheLineHeightOfTheBalloonFont) {
    // The test sweeps fifteen font heights. At each one it measures an "H" in its own probe bitmap
    // and expects LineHeight to match. ButtonHeight must be max(h + 10, 20): an H of 13 gives 23,
    // and an H of 9 gives max(19, 20) = 20.
    bool saw13 = false, sawSmall = false;
    // The loop runs from -6 down to -20 inclusive, so fifteen heights are tried.
    for (int height = -6; height >= -20; --height) {
        B->BalloonOptions()->Font()->SetHeight(height);
        TBitmap probe;
        probe.SetSize(1, 1);
        probe.Canvas()->Font()->Assign(B->BalloonOptions()->Font());
        const int h = probe.Canvas()->TextHeight("H");
        EXPECT_EQ(B->LineHeight(), h) << height;
        EXPECT_EQ(B->ButtonHeight(), std::max(h + 10, 20)) << height;
        if (h == 13) {
            EXPECT_EQ(B->ButtonHeight(), 23);
            saw13 = true;
        }
        // sawSmall records an H of 10 or less. For such heights h + 10 is at most 20, so the floor
        // of 20 decides the button height.
        sawSmall = sawSmall || h <= 10;
    }
    // Without these two flags the sweep could pass without ever reaching either side of the max.
    EXPECT_TRUE(saw13 && sawSmall) << "the font sizes cover an H of 13 pixels and a small one";
}

// Each case picks a look and a button set. Every button in the set must then share one width: the
// largest of 58 and each shown caption's width plus the look's padding. The padding is 13 for the
// Office 2000 look and 26 for the classic one.
TEST_F(BalloonContents, ButtonSetsShareTheWidestCaptionWidthPlusTheLooksPadding) {
    const struct {
        bool Office2000;
        TMsgButtons Buttons;
        int Padding;
    } cases[] = {
        {true, {mbOK}, 13}, {false, {mbOK}, 26}, {true, {mbYesToAll, mbOK}, 13}, {false, {mbYesToAll, mbOK}, 26}};
    for (const auto& c : cases) {
        B->BalloonOptions()->SetOffice2000Look(c.Office2000);
        B->SetMsgButtons(c.Buttons);
        // 58 is the floor. A caption such as OK keeps the buttons at 58 unless its measured width
        // plus padding goes past it.
        int expected = 58;
        for (int i = mbYes; i <= mbHelp; ++i) {
            if (!c.Buttons.Contains(TMsgButton(i))) continue;
            // Each caption is measured in both the normal and the hover font, so whichever of the
            // two is wider decides the shared width.
            expected = std::max({expected, TextWidthIn(B->BalloonOptions()->Font(), MsgDlgButtonCaptions[i]) + c.Padding,
                                 TextWidthIn(B->BalloonOptions()->HoverFont(), MsgDlgButtonCaptions[i]) + c.Padding});
        }
        EXPECT_EQ(B->ButtonPadding(), c.Padding);
        for (int i = mbYes; i <= mbHelp; ++i) {
            TOffice97Button* button = B->MsgBtn(TMsgButton(i));
            // MsgBtn must return null exactly for the buttons left out of the set, and a button
            // for each one in it.
            ASSERT_EQ(button != nullptr, c.Buttons.Contains(TMsgButton(i))) << i;
            if (!button) continue;
            EXPECT_EQ(button->Width(), expected) << MsgDlgButtonCaptions[i];
            EXPECT_EQ(button->Height(), B->ButtonHeight());
            // The glyph is shown only in the classic look.
            EXPECT_EQ(button->ShowGlyph(), !c.Office2000);
        }
    }
    // "Yes To All" is wider than 58 in both looks: the looks differ by 13.
    B->BalloonOptions()->SetOffice2000Look(true);
    // The last case left the set {mbYesToAll, mbOK}. Changing only the look makes the same set be
    // laid out again with the other padding.
    const int office2000 = B->MsgBtn(mbOK)->Width();
    B->BalloonOptions()->SetOffice2000Look(false);
    EXPECT_EQ(B->MsgBtn(mbOK)->Width() - office2000, 13);
}

// ---- the text block and the message kind ----------------------------------------------

TEST_F(BalloonContents, TextBlockStandsBelowIconAndTitle) {
    // With a 32 by 32 icon at the 7-pixel margin, the title starts at 46 (7 + 32 + 7) and its
    // bottom meets the icon's bottom at 39. The message starts at 53 (39 + 14). A short message
    // leaves the panel at 175, so the text is 175 - 14 = 161 wide.
    auto* icon = new TIcon();
    FillIcon(icon, 32, 32);
    B->Icon->Picture()->Assign(icon);
    delete icon;
    B->Msg->SetCaption("Short.");
    B->Title->SetCaption("Title");
    Open(bkMessage);
    ASSERT_TRUE(B->Title->Visible());
    EXPECT_EQ(B->Icon->BoundsRect(), Rect(7, 7, 39, 39));
    EXPECT_EQ(B->Title->Left(), 46);
    EXPECT_EQ(B->Title->Top() + B->Title->Height(), 39) << "the title's bottom is level with the icon's";
    EXPECT_EQ(B->Msg->Left(), 7);
    EXPECT_EQ(B->Msg->Top(), 53);
    EXPECT_EQ(B->ClientPanel->Width(), 175) << "a short message";
    EXPECT_EQ(B->Msg->Width(), 161);

    // Right to left the block is mirrored: the icon stands at the right.
    B->SetBiDiMode(TBiDiMode::bdRightToLeft);
    B->Relayout(true);
    // Mirrored, the icon's left is 175 - 7 - 32 = 136 and the title's right edge is 175 - 46 =
    // 129.
    EXPECT_EQ(B->Icon->Left(), 175 - 7 - 32);
    EXPECT_EQ(B->Title->Left() + B->Title->Width(), 175 - 46);
    B->SetBiDiMode(TBiDiMode::bdLeftToRight);

    B->Title->SetCaption("");
    B->Relayout(true);
    EXPECT_FALSE(B->Title->Visible());
    // With no title, the text sits at 49, which is 10 below the icon's bottom at 39 rather than
    // 14.
    EXPECT_EQ(B->Msg->Top(), 49);

    // Without an icon the text starts at the top.
    B->Icon->Picture()->Assign(nullptr);
    B->Relayout(true);
    EXPECT_FALSE(B->Icon->Visible());
    // With neither icon nor title, the text starts at the 7-pixel margin.
    EXPECT_EQ(B->Msg->Top(), 7);

    // A wide button row widens the panel; the row is centred with 7-pixel gaps.
    B->SetMsgButtons({mbYes, mbNo, mbNoToAll, mbYesToAll, mbCancel});
    // Five buttons of width w with 7-pixel gaps make a row 5(w + 7) - 7 wide, and the panel adds
    // 14 for its margins. With w = 75 the row is 403 and the panel 417, so the centred row starts
    // at (417 - 403) / 2 = 7.
    const int w = B->MsgBtn(mbYes)->Width();
    EXPECT_EQ(B->ClientPanel->Width(), std::max(175, 5 * (w + 7) - 7 + 14));
    EXPECT_EQ(B->MsgBtn(mbNo)->Left() - B->MsgBtn(mbYes)->Left(), w + 7);
    EXPECT_EQ(B->MsgBtn(mbYes)->Left(), (B->ClientPanel->Width() - (5 * (w + 7) - 7)) / 2);
    // The button row stands 8 below DividerBottom, and the panel ends 7 below the buttons.
    EXPECT_EQ(B->MsgBtn(mbYes)->Top(), B->DividerBottom->Top() + 8);
    EXPECT_EQ(B->ClientPanel->Height(), B->MsgBtn(mbYes)->Top() + B->ButtonHeight() + 7);
}

// Each row gives a set, the button that should take focus and the one marked Cancel. For example,
// Abort/Retry/Ignore focuses Retry and has no cancel button, and Ignore alone has neither.
// SetMsgButtons is called after Open, so the choice must be redone on an already open balloon.
TEST_F(BalloonContents, MessageButtonsChooseTheirDefaultAndCancelButton) {
    const struct {
        TMsgButtons Buttons;
        int Focused;  // -1: none
        int Cancel;   // -1: none
    } cases[] = {
        {{mbYes, mbNo}, mbYes, mbNo},
        {{mbAbort, mbRetry, mbIgnore}, mbRetry, -1},
        {{mbOK, mbCancel}, mbOK, mbCancel},
        {{mbYes, mbNo, mbCancel}, mbYes, mbCancel},
        {{mbIgnore}, -1, -1},
    };
    B->Msg->SetCaption("Question?");
    for (const auto& c : cases) {
        Open(bkMessage);
        B->SetMsgButtons(c.Buttons);
        // FocusControl is expected to be null when the set has no default button.
        EXPECT_EQ(B->FocusControl(), c.Focused < 0 ? nullptr : B->MsgBtn(TMsgButton(c.Focused)));
        for (int i = mbYes; i <= mbHelp; ++i)
            if (TOffice97Button* button = B->MsgBtn(TMsgButton(i))) {
                EXPECT_EQ(button->Cancel, i == c.Cancel) << i;
                EXPECT_TRUE(button->Visible());
            }
        // The balloon is hidden between cases, so each case opens it again.
        B->SetShown(false);
    }
}

// The help handler checks that the command is 1 and records Data. The Help button stays disabled
// until HelpContext is nonzero. HelpContext is a plain field, so its effect only shows once the
// button sets are rebuilt, which a colour change causes.
TEST_F(BalloonContents, MessageButtonsAnswerTheirResultAndHelpShowsHelp) {
    int helpShown = -1;
    Application->OnHelp = [&](WORD Command, int Data, bool&) {
        EXPECT_EQ(Command, 1);
        helpShown = Data;
        return true;
    };
    B->SetMsgButtons({mbYes, mbNo, mbHelp});
    B->Msg->SetCaption("Question?");
    EXPECT_FALSE(B->MsgBtn(mbHelp)->Enabled()) << "no help context";
    B->HelpContext = 42;
    B->BalloonOptions()->SetColor(0x00E0FFFF);  // the sets are built again
    EXPECT_TRUE(B->MsgBtn(mbHelp)->Enabled());

    Open(bkMessage);
    // Help passes the context 42 to the application's help and leaves the balloon open.
    B->MessageButtonClick(B->MsgBtn(mbHelp));
    EXPECT_EQ(helpShown, 42);
    EXPECT_TRUE(B->Shown()) << "help leaves the balloon open";

    for (TMsgButton button : {mbYes, mbNo}) {
        Open(bkMessage);
        B->MessageButtonClick(B->MsgBtn(button));
        // Every other button closes the balloon with the result that MsgDlgButtonResults gives for
        // it, and the balloon is not left modal.
        EXPECT_EQ(B->ModalResult(), MsgDlgButtonResults[button]);
        EXPECT_FALSE(B->Shown());
        EXPECT_FALSE(B->Modal());
    }
    // Application is global, so its help handler is cleared to keep it from reaching later tests.
    Application->OnHelp = nullptr;
}

// The check box sits at the 7-pixel margin, 14 below the message.
TEST_F(BalloonContents, CheckBoxWritesItsStateBackWithoutANewLayout) {
    TCheckBoxOptions* options = B->MsgDlg()->CheckBox();
    options->SetCaption("Don't show this again");
    options->SetVisible(true);
    B->Msg->SetCaption("Note.");
    Open(bkMessage);
    ASSERT_TRUE(B->CheckBox->Visible());
    EXPECT_EQ(B->CheckBox->Caption(), "Don't show this again");
    EXPECT_EQ(B->CheckBox->Left(), 7);
    EXPECT_EQ(B->CheckBox->Top(), B->Msg->Top() + B->Msg->Height() + 14);

    MarkLayout();
    B->CheckBox->SetState(TCheckBoxState::cbChecked);  // runs CheckBoxClick, as a click does
    // The state is written back to the options object and then checked, with no layout pass in
    // between. Locked being false afterwards shows the options are not left locked by the write.
    EXPECT_EQ(options->State(), TCheckBoxState::cbChecked);
    EXPECT_FALSE(LaidOutSinceMark());
    EXPECT_FALSE(B->MsgDlg()->Locked);

    // The text kinds show no check box.
    B->SetKind(bkText);
    B->Relayout(true);
    EXPECT_FALSE(B->CheckBox->Visible());
}

// ---- tips ----------------------------------------------------------------------------

TEST_F(BalloonContents, TipsNextAndBackAtBothEnds) {
    // The cases map tip count and index to the Next/Back states. With 2 tips, index 0 enables only
    // Next and index 1 only Back. With 0 tips nothing is enabled and the caption is empty. An
    // index of 1000 with 2 tips is clamped to min(1000, 1) = 1, so it behaves like index 1.
    TTipsDlgOptions* tips = B->TipsDlg();
    int changes = 0;
    // Each ShowTips reports a tip change with the balloon as Sender. The five cases must give at
    // least five changes in all.
    tips->OnTipsTipChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, B);
        ++changes;
    };
    const struct {
        int Count, Index;
        bool Next, Back;
    } cases[] = {{2, 0, true, false}, {2, 1, false, true}, {3, 1, true, true}, {0, -1, false, false}, {2, 1000, false, true}};
    for (const auto& c : cases) {
        tips->Tips()->Clear();
        for (int i = 0; i < c.Count; ++i) tips->Tips()->Add("Tip number " + std::to_string(i));
        tips->SetTipIndex(c.Index);
        B->ShowTips();
        ASSERT_TRUE(B->Shown());
        EXPECT_EQ(B->Kind(), bkTips);
        EXPECT_EQ(B->TipsBtn(tbNext)->Enabled(), c.Next) << c.Count << "/" << c.Index;
        EXPECT_EQ(B->TipsBtn(tbBack)->Enabled(), c.Back) << c.Count << "/" << c.Index;
        const std::string caption = B->Msg->Caption();
        if (c.Count == 0) EXPECT_EQ(caption, "");
        else EXPECT_EQ(caption.substr(caption.find_first_not_of(' ')), "Tip number " + std::to_string(std::min(c.Index, c.Count - 1)));
    }
    EXPECT_GE(changes, 5);

    // Next shows the following tip on the open balloon.
    tips->SetTipIndex(0);
    // On the open balloon Next moves TipIndex from 0 to 1 and shows that tip, Back returns to 0,
    // and Close hides the balloon.
    B->TipsButtonClick(B->TipsBtn(tbNext));
    EXPECT_EQ(tips->TipIndex(), 1);
    EXPECT_NE(B->Msg->Caption().find("Tip number 1"), std::string::npos);
    B->TipsButtonClick(B->TipsBtn(tbBack));
    EXPECT_EQ(tips->TipIndex(), 0);
    B->TipsButtonClick(B->TipsBtn(tbClose));
    EXPECT_FALSE(B->Shown());
}

// A tip text is at least 466 wide, and its height is a whole number of lines. A one-line tip is
// given two lines. Left to right the row runs Back, Next, Close, ending at the text's right edge 7
// below the text. The panel is the text plus 14, and ends 7 below the buttons.
TEST_F(BalloonContents, TipTextAndTheButtonRowByReadingOrder) {
    TTipsDlgOptions* tips = B->TipsDlg();
    tips->Tips()->Add("Short tip.");
    tips->SetTipIndex(0);
    B->ShowTips();
    const int th = B->LineHeight();
    EXPECT_GE(B->Msg->Width(), 466);
    EXPECT_EQ(B->Msg->Height() % th, 0);
    EXPECT_EQ(B->Msg->Height(), 2 * th) << "a one-line tip gets the height of two lines";
    EXPECT_EQ(B->Msg->Left(), 7);
    EXPECT_EQ(B->Icon->Left(), 7);
    // This passes only if the caption is not empty and starts with a space.
    EXPECT_FALSE(B->Msg->Caption().empty() || B->Msg->Caption()[0] != ' ') << "indented for the icon";

    TOffice97Button *close = B->TipsBtn(tbClose), *next = B->TipsBtn(tbNext), *back = B->TipsBtn(tbBack);
    EXPECT_LT(back->Left(), next->Left());
    EXPECT_LT(next->Left(), close->Left());
    EXPECT_EQ(close->Left() + close->Width(), B->Msg->Left() + B->Msg->Width()) << "the row ends at the text's right edge";
    EXPECT_EQ(close->Top(), B->Msg->Top() + B->Msg->Height() + 7);
    EXPECT_EQ(B->ClientPanel->Width(), B->Msg->Width() + 14);
    EXPECT_EQ(B->ClientPanel->Height(), close->Top() + B->ButtonHeight() + 7);

    B->SetBiDiMode(TBiDiMode::bdRightToLeft);
    B->Relayout(true);
    // Right to left the order reverses to Close, Next, Back. The icon moves to the right, with its
    // right edge on the text's right edge.
    EXPECT_EQ(close->Left(), B->Msg->Left()) << "right to left the row starts at the text's left edge";
    EXPECT_LT(close->Left(), next->Left());
    EXPECT_LT(next->Left(), back->Left());
    EXPECT_EQ(B->Icon->Left() + B->Icon->Width(), B->Msg->Left() + B->Msg->Width());

    // Without buttons the panel ends below the text.
    B->SetBiDiMode(TBiDiMode::bdLeftToRight);
    // An empty button set means TipsBtn returns null, and the panel ends 7 below the text.
    tips->SetVisibleButtons({});
    B->ShowTips();
    EXPECT_EQ(B->TipsBtn(tbClose), nullptr);
    EXPECT_EQ(B->ClientPanel->Height(), B->Msg->Top() + B->Msg->Height() + 7);
}

// A 20000-character tip with no space and an empty tip are laid out at the heights -1, 0, 1 and
// -11. Each time the button floor of 20 must hold, and the panel must be no wider than the larger
// of the screen width and 466 + 14 = 480.
TEST_F(BalloonContents, TinyFontsAndHugeTipsAreLaidOutSafely) {
    TTipsDlgOptions* tips = B->TipsDlg();
    tips->Tips()->Add(std::string(20000, 'W'));  // kilobytes without a space
    tips->Tips()->Add("");
    tips->SetTipIndex(0);
    for (int height : {-1, 0, 1, -11}) {
        B->BalloonOptions()->Font()->SetHeight(height);  // a space may have no width at all
        B->ShowTips();
        EXPECT_TRUE(B->Msg->Visible()) << height;
        EXPECT_GE(B->ButtonHeight(), 20);
        EXPECT_LE(B->ClientPanel->Width(), std::max(Screen->Width(), 466 + 14)) << "no wider than the screen";
    }
    // This moves to the empty tip while the balloon is open, and it must stay shown.
    tips->SetTipIndex(1);
    EXPECT_TRUE(B->Shown());
}

// ---- input ---------------------------------------------------------------------------

TEST_F(BalloonContents, InputAnswersOkOrCancel) {
    // Each case opens the input kind with focus in the box and answers it. OK and Enter give mrOk,
    // and Cancel gives mrCancel. Either way the balloon closes.
    B->Msg->SetCaption("Your name?");
    const struct {
        const char* Action;
        int Result;
    } cases[] = {{"ok", mrOk}, {"cancel", mrCancel}, {"enter", mrOk}};
    for (const auto& c : cases) {
        // The result is reset for each case, so a result left by the previous case cannot make it
        // pass.
        B->SetModalResult(mrNone);
        Open(bkInput);
        EXPECT_EQ(B->FocusControl(), B->InputBox);
        const std::string action = c.Action;
        if (action == "ok") B->InputButtonClick(B->InputBtn(0));
        if (action == "cancel") B->InputButtonClick(B->InputBtn(1));
        if (action == "enter") {
            // The key is passed as a modifiable char, as key-press handlers take it. A plain 'x'
            // must leave the balloon open before Enter is tried.
            char key = 'x';
            B->InputBoxKeyPress(B->InputBox, key);
            EXPECT_TRUE(B->Shown()) << "only Enter answers";
            key = '\r';
            B->InputBoxKeyPress(B->InputBox, key);
        }
        EXPECT_EQ(B->ModalResult(), c.Result) << c.Action;
        EXPECT_FALSE(B->Shown()) << c.Action;
    }
    // Only the second input button, Cancel, is marked as the cancel button.
    EXPECT_TRUE(B->InputBtn(1)->Cancel);
    EXPECT_FALSE(B->InputBtn(0)->Cancel);

    Open(bkInput);
    TOffice97Button *ok = B->InputBtn(0), *cancel = B->InputBtn(1);
    EXPECT_TRUE(ok->Visible() && cancel->Visible());
    // The box is inset 2 inside a border one line plus 4 high, and OK and Cancel stand 7 below the
    // border. The pair is centred with a gap equal to the button padding. An odd panel width moves
    // Cancel one pixel further, from halving the odd width.
    EXPECT_EQ(B->InputBox->Top(), B->InputBoxBorder->Top() + 2);
    EXPECT_EQ(B->InputBoxBorder->Height(), B->LineHeight() + 4);
    EXPECT_EQ(ok->Top(), B->InputBoxBorder->Top() + B->InputBoxBorder->Height() + 7);
    EXPECT_EQ(ok->Left() + ok->Width() + B->ButtonPadding(), cancel->Left() + (B->ClientPanel->Width() % 2 ? 1 : 0))
        << "centred pair with a gap of the padding";
    EXPECT_EQ(B->ClientPanel->Width(), 280) << "a short question";
}

// ---- hint and guide topics -----------------------------------------------------------

TEST_F(BalloonContents, TopicClicksReportTheTopicIdentifier) {
    // Topics 2 and 5 get IDs 300 and 55, and topic 5 also gets its own OnClick. Clicking 4, 2 and
    // 5 logs "kind 4", "kind 300", "own 55". Topic 4, with no ID set here, is reported as 4, and
    // topic 5's own handler runs in place of the kind's event.
    for (bool guide : {true, false}) {
        SCOPED_TRACE(guide ? "guide" : "hint");
        TTopicsList* topics = guide ? B->GuideDlg()->Topics() : B->HintDlg()->Topics();
        AddTopics(topics, 6);
        topics->Options(2)->TopicID = 300;
        topics->Options(5)->TopicID = 55;
        std::vector<std::string> log;
        topics->Options(5)->OnClick = [&](TObject* Sender, int ID) {
            EXPECT_EQ(Sender, B);
            log.push_back("own " + std::to_string(ID));
        };
        TTopicClickEvent kindEvent = [&](TObject* Sender, int ID) {
            EXPECT_EQ(Sender, B);
            log.push_back("kind " + std::to_string(ID));
        };
        if (guide) B->GuideDlg()->OnGuideTopicClick = kindEvent;
        else B->HintDlg()->OnHintTopicClick = kindEvent;
        Open(guide ? bkGuide : bkHint);
        auto click = [&](int Index) {
            TOffice97Button* b = guide ? B->GuideTopicBtn(Index) : B->HintTopicBtn(Index);
            ASSERT_NE(b, nullptr);
            if (guide) B->GuideButtonClick(b);
            else B->HintButtonClick(b);
        };
        click(4);
        click(2);
        click(5);
        EXPECT_EQ(log, (std::vector<std::string>{"kind 4", "kind 300", "own 55"}));
        // A sender that is not a topic button, either the balloon itself or null, changes nothing,
        // and the balloon stays shown.
        B->GuideButtonClick(B);  // not a button: ignored
        B->HintButtonClick(nullptr);
        EXPECT_TRUE(B->Shown());
        B->SetShown(false);
    }
}

// Three topics test the flags: a caption line, a plain topic (a duplicate caption is allowed) and
// a bold one with a hover underline. The navy font colour shows which kind's caption line takes
// the balloon's font colour: the guide's does, while the hint's stays black.
TEST_F(BalloonContents, TopicButtonsTakeTheirLookFromTheFlags) {
    for (bool guide : {true, false}) {
        SCOPED_TRACE(guide ? "guide" : "hint");
        TTopicsList* topics = guide ? B->GuideDlg()->Topics() : B->HintDlg()->Topics();
        topics->Add("Getting started");
        topics->Add("Getting started");
        topics->Add("Tune a station");
        topics->Options(0)->Flags = TTopicFlags{tfCaption};
        topics->Options(2)->Flags = TTopicFlags{tfBold, tfHoverUnderline};
        B->BalloonOptions()->Font()->SetColor(clNavy);
        Open(guide ? bkGuide : bkHint);
        auto button = [&](int i) { return guide ? B->GuideTopicBtn(i) : B->HintTopicBtn(i); };
        TOffice97Button *caption = button(0), *plain = button(1), *bold = button(2);
        EXPECT_FALSE(caption->Enabled());
        EXPECT_FALSE(caption->ShowGlyph());
        EXPECT_FALSE(caption->TabStop);
        EXPECT_EQ(caption->Cursor, crDefault);
        EXPECT_EQ(caption->InactiveColor(), guide ? clNavy : clBlack);
        // The caption line is the plain height times 1.2, rounded. A plain height of 23 gives
        // (2760 + 50) / 100 = 28.
        EXPECT_EQ(caption->Height(), (plain->Height() * 120 + 50) / 100) << "a caption line is 20 % taller";
        EXPECT_TRUE(plain->Enabled() && plain->ShowGlyph() && plain->TabStop);
        EXPECT_EQ(plain->Cursor, crHandPoint);
        // Plain topics are hint-style buttons in the guide and radio buttons in the hint.
        EXPECT_EQ(plain->ControlType(), guide ? bsHintButton : bsRadioButton);
        EXPECT_TRUE(bold->Font()->Style().Contains(fsBold));
        EXPECT_FALSE(bold->Font()->Style().Contains(fsUnderline));
        // The bold flag sets bold in both fonts, while the underline appears only in the hover
        // font.
        EXPECT_TRUE(bold->HoverFont()->Style().Contains(fsBold) && bold->HoverFont()->Style().Contains(fsUnderline));
        EXPECT_EQ(bold->Width(), B->TopicsPanel->Width());
        EXPECT_EQ(B->TopicsPanel->Left(), 7);
        // Topic buttons fill the topics panel, which sits at the 7-pixel margin and is 14 narrower
        // than the client panel.
        EXPECT_EQ(B->TopicsPanel->Width(), B->ClientPanel->Width() - 14);
        if (guide) {
            B->GuideDlg()->SetRequestResult(true);
            // SetRequestResult changes the type of a button already shown, without reopening the
            // balloon.
            EXPECT_EQ(plain->ControlType(), bsRadioButton) << "the guide's topics answer a request";
        }
        // A click on the caption line does nothing.
        EXPECT_FALSE(caption->OnClick);
        B->SetShown(false);
    }
}

// Pages forward to the end and back to the start, checking every page.
TEST_F(BalloonContents, TopicsBeyondThePageAreShownPageByPage) {
    // For both kinds, 200 topics must need more than one page. Going forward, each page must start
    // exactly where the last one ended, show See previous... at the top, and put its first topic
    // below it. Going back, every step must lower the first topic, until the first page hides See
    // previous... again.
    for (bool guide : {true, false}) {
        SCOPED_TRACE(guide ? "guide" : "hint");
        TTopicsList* topics = guide ? B->GuideDlg()->Topics() : B->HintDlg()->Topics();
        AddTopics(topics, 200, "A topic with a few words in its caption number ");
        Open(guide ? bkGuide : bkHint);
        // The guide's paging buttons come from its enum, while the hint's are its buttons 1 and 2.
        TOffice97Button* prev = guide ? B->GuideBtn(gbBackPage) : B->HintBtn(1);
        TOffice97Button* next = guide ? B->GuideBtn(gbNextPage) : B->HintBtn(2);
        auto first = [&] { return guide ? B->GuideFirstTopic() : B->HintFirstTopic(); };
        auto count = [&] { return guide ? B->GuideTopicCount() : B->HintTopicCount(); };
        // These lambdas pick the kind's own method, so one loop body tests both kinds.
        auto nextPage = [&] { guide ? B->GuideNextPage() : B->HintNextPage(); };
        auto prevPage = [&] { guide ? B->GuidePrevPage() : B->HintPrevPage(); };

        ASSERT_GT(count(), 0);
        ASSERT_LT(count(), 200) << "the topics do not fit one page";
        EXPECT_FALSE(prev->Visible());
        EXPECT_TRUE(next->Visible());
        EXPECT_EQ(next->Caption(), "See more...");
        EXPECT_EQ(ShownTopicButtons(guide).size(), size_t(count()));
        // The topics panel ends 7 below See more...
        EXPECT_EQ(B->TopicsPanel->Height(), next->Top() + next->Height() + 7);

        int pages = 1, nextTop = next->Top(), panelHeight = B->TopicsPanel->Height();
        // The loop runs until the last page. The page bound stops it if paging never moves
        // forward.
        while (first() + count() < 200) {
            ASSERT_LT(pages, 200) << "paging must end";
            const int expectedFirst = first() + count();
            nextPage();
            ++pages;
            EXPECT_EQ(first(), expectedFirst);
            EXPECT_TRUE(prev->Visible());
            EXPECT_EQ(prev->Top(), 0);
            EXPECT_EQ(prev->Caption(), "See previous...");
            const auto shown = ShownTopicButtons(guide);
            ASSERT_FALSE(shown.empty());
            // The first topic stands below See previous... by a gap of 8 in the guide and 7 in the
            // hint. Its Tag holds its topic index.
            EXPECT_EQ(shown.front()->Top(), prev->Height() + (guide ? 8 : 7));
            EXPECT_EQ(shown.front()->Tag, first());
            if (next->Visible()) {
                EXPECT_GE(next->Top(), nextTop) << "See more... never stands higher than before";
                nextTop = next->Top();
            } else {
                // The last page lacks See more... but must not shrink the panel, and focus moves
                // to See previous...
                EXPECT_GE(B->TopicsPanel->Height(), panelHeight) << "the last page keeps the panel's height";
                EXPECT_EQ(B->ActiveControl(), prev) << "focus on See previous... on the last page";
            }
            panelHeight = B->TopicsPanel->Height();
        }
        EXPECT_GE(pages, 2);
        EXPECT_FALSE(next->Visible());

        // Back to the first page: it ends the way back, whatever the pages.
        int steps = 0;
        // The step bound stops the loop if paging back never reaches 0.
        while (first() > 0) {
            ASSERT_LT(++steps, 400) << "paging back must end";
            const int before = first();
            prevPage();
            EXPECT_LT(first(), before);
            EXPECT_TRUE(next->Visible());
        }
        EXPECT_FALSE(prev->Visible());
        // Back on the first page, focus returns to See more...
        EXPECT_EQ(B->ActiveControl(), next) << "focus on See more... on the first page";
        B->SetShown(false);
    }
}

// Tab walks "See previous...", the page's topics in order, then "See
// more...", also on a page that needs more topic buttons than any before it.
TEST_F(BalloonContents, TabWalksSeePreviousTheTopicsThenSeeMore) {
    // Thirty long topics come before 200 short ones, so the early pages hold few buttons. Later
    // short pages need more topic buttons than the first page made. Each page's tab order must
    // still run from See previous..., through the topics, to See more..., and grew confirms such a
    // page was reached.
    for (bool guide : {true, false}) {
        SCOPED_TRACE(guide ? "guide" : "hint");
        TTopicsList* topics = guide ? B->GuideDlg()->Topics() : B->HintDlg()->Topics();
        topics->BeginUpdate();
        // Each long caption is 300 w's with a space inserted at 150, followed by " long" and its
        // number. The space gives the caption a place to wrap.
        for (int i = 0; i < 30; ++i) topics->Add(std::string(300, 'w').insert(150, " ") + " long " + std::to_string(i));
        topics->EndUpdate();
        AddTopics(topics, 200, "Short ");
        Open(guide ? bkGuide : bkHint);
        TOffice97Button* prev = guide ? B->GuideBtn(gbBackPage) : B->HintBtn(1);
        TOffice97Button* next = guide ? B->GuideBtn(gbNextPage) : B->HintBtn(2);
        const size_t firstPage = ShownTopicButtons(guide).size();
        bool grew = false;
        // The page bound stops the loop if See more... never hides.
        for (int page = 0; page < 100 && next->Visible(); ++page) {
            guide ? B->GuideNextPage() : B->HintNextPage();
            const auto shown = ShownTopicButtons(guide);
            ASSERT_FALSE(shown.empty());
            grew = grew || shown.size() > firstPage;
            EXPECT_LT(prev->TabOrder, shown.front()->TabOrder);
            for (size_t k = 1; k < shown.size(); ++k) EXPECT_LT(shown[k - 1]->TabOrder, shown[k]->TabOrder);
            if (next->Visible()) {
                EXPECT_LT(shown.back()->TabOrder, next->TabOrder);
            }
        }
        EXPECT_TRUE(grew) << "a later page needed new topic buttons";
        B->SetShown(false);
        topics->Clear();
    }
}

// The icon's height is three fifths of the screen plus 40, so on a 768-pixel screen it is 500. The
// topics alternate: 0 and 2 are 300 repetitions of "words ", and 1 and 3 are "Short". Every page
// must show exactly one topic, the short ones included.
TEST_F(BalloonContents, ATopicTallerThanThePageStandsAloneOnItsPage) {
    // An icon taller than three fifths of the screen leaves no room for topics.
    auto* icon = new TIcon();
    FillIcon(icon, 32, Screen->Height() * 3 / 5 + 40);
    B->HintDlg()->SetIcon(icon);
    delete icon;
    std::string tall;
    for (int i = 0; i < 300; ++i) tall += "words ";
    for (int i = 0; i < 4; ++i) B->HintDlg()->Topics()->Add(i % 2 ? "Short" : tall);
    Open(bkHint);
    for (int page = 0; page < 4; ++page) {
        EXPECT_EQ(B->HintFirstTopic(), page);
        EXPECT_EQ(B->HintTopicCount(), 1);
        EXPECT_EQ(ShownTopicButtons(false).size(), 1u);
        // The fourth call is made on the last page and must leave the first topic at 3.
        B->HintNextPage();
    }
    EXPECT_EQ(B->HintFirstTopic(), 3) << "no page after the last";
    // Back again, at least one topic per step however tall they are.
    for (int steps = 0; B->HintFirstTopic() > 0; ++steps) {
        ASSERT_LT(steps, 3);
        const int before = B->HintFirstTopic();
        B->HintPrevPage();
        EXPECT_LT(B->HintFirstTopic(), before);
    }
}

// With no topics the panel is hidden, the count is 0, and hint button 0 sits 8 below
// DividerBottom. A single topic shows the panel without See more... Next come 5000 topics plus an
// empty one and a 30000-character word, then a list that shrinks under the page shown, then paging
// on a list emptied while the balloon was hidden.
TEST_F(BalloonContents, TopicListsOfAnyLengthAndAListThatShrankBelowThePage) {
    THintDlgOptions* hint = B->HintDlg();
    Open(bkHint);
    EXPECT_FALSE(B->TopicsPanel->Visible()) << "no topics";
    EXPECT_EQ(B->HintTopicCount(), 0);
    EXPECT_EQ(B->HintBtn(0)->Top(), B->DividerBottom->Top() + 8);

    AddTopics(hint->Topics(), 1);
    EXPECT_TRUE(B->TopicsPanel->Visible());
    EXPECT_EQ(B->HintTopicCount(), 1);
    EXPECT_FALSE(B->HintBtn(2)->Visible());

    // Thousands of topics, empty ones and one of kilobytes without a space.
    hint->Topics()->Clear();
    AddTopics(hint->Topics(), 5000);
    hint->Topics()->Insert(1, "");
    hint->Topics()->Insert(2, std::string(30000, 'm'));
    B->Relayout(true);
    const int firstPage = B->HintTopicCount();
    EXPECT_GT(firstPage, 0);
    EXPECT_LT(firstPage, 5000);
    for (int i = 0; i < 3; ++i) B->HintNextPage();
    ASSERT_GT(B->HintFirstTopic(), 0);

    // The list shrinks below the page shown.
    const int stale = B->HintFirstTopic();
    hint->Topics()->BeginUpdate();
    while (hint->Topics()->Count() > 2) hint->Topics()->Delete(hint->Topics()->Count() - 1);
    hint->Topics()->EndUpdate();
    // The page shown started past the new end of the list, so the balloon must go back to page 0
    // and show both remaining topics.
    EXPECT_GT(stale, 2);
    EXPECT_EQ(B->HintFirstTopic(), 0) << "the shrunk list opens at its first page";
    EXPECT_EQ(B->HintTopicCount(), 2);

    // Paging on a state the list left behind while the balloon was hidden.
    B->SetShown(false);
    // The list now holds 3002 topics: the 2 left after shrinking plus 3000 more.
    AddTopics(hint->Topics(), 3000);
    B->Relayout(true);
    for (int i = 0; i < 3; ++i) B->HintNextPage();
    hint->Topics()->Clear();
    // After the list is cleared, paging either way must keep the first topic at 0 and leave the
    // topics panel hidden.
    B->HintPrevPage();
    EXPECT_EQ(B->HintFirstTopic(), 0);
    B->HintNextPage();
    EXPECT_EQ(B->HintFirstTopic(), 0);
    EXPECT_FALSE(B->TopicsPanel->Visible());
}

// ---- the guide's own parts -----------------------------------------------------------

TEST_F(BalloonContents, GuideButtonsByLookAndHandlers) {
    // Options and Search are enabled only when their handler is assigned. The Office 2000 look has
    // no Close or Tips button: Options sits at the left margin and Search at the right, on one row
    // with no lower divider. The classic look runs Tips, Options, Close with a 7-pixel gap, puts a
    // bold, centred Search above DividerBottom, and shows DividerTop.
    TGuideDlgOptions* guide = B->GuideDlg();
    AddTopics(guide->Topics(), 3);
    const struct {
        bool Office2000, Options, Search;
    } cases[] = {{true, true, true}, {true, true, false}, {true, false, true}, {false, true, true}, {false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Office2000 ? "office 2000" : "classic") + (c.Options ? " options" : "") +
                     (c.Search ? " search" : ""));
        B->BalloonOptions()->SetOffice2000Look(c.Office2000);
        // Wrapping the empty lambda in TNotifyEvent gives both arms of the conditional the same
        // type.
        guide->OnGuideOptionsClick = c.Options ? TNotifyEvent([](TObject*) {}) : nullptr;
        guide->OnGuideSearchClick = c.Search ? TNotifyEvent([](TObject*) {}) : nullptr;
        Open(bkGuide);
        TOffice97Button *close = B->GuideBtn(gbClose), *options = B->GuideBtn(gbOptions), *tips = B->GuideBtn(gbTips),
                        *search = B->GuideBtn(gbSearch);
        ASSERT_TRUE(options && search);
        EXPECT_EQ(options->Enabled(), c.Options);
        EXPECT_EQ(search->Enabled(), c.Search);
        const int width = B->ClientPanel->Width();
        if (c.Office2000) {
            EXPECT_EQ(close, nullptr);
            EXPECT_EQ(tips, nullptr);
            EXPECT_EQ(options->Left(), 7);
            EXPECT_EQ(search->Left() + search->Width(), width - 7);
            EXPECT_EQ(options->Top(), search->Top());
            EXPECT_FALSE(B->DividerBottom->Visible());
        } else {
            ASSERT_TRUE(close && tips);
            // No tips are loaded yet, so the Tips button starts disabled.
            EXPECT_FALSE(tips->Enabled()) << "no tips";
            EXPECT_LT(tips->Left(), options->Left());
            EXPECT_LT(options->Left(), close->Left());
            EXPECT_EQ(options->Left() - tips->Left(), tips->Width() + 7);
            EXPECT_EQ(search->Left(), (width - search->Width()) / 2);
            EXPECT_LT(search->Top(), B->DividerBottom->Top());
            EXPECT_LT(B->DividerBottom->Top(), close->Top());
            EXPECT_TRUE(search->Font()->Style().Contains(fsBold));
            EXPECT_TRUE(B->DividerTop->Visible());
        }
        EXPECT_EQ(B->FocusControl(), B->InputBox);
        // The request box is two lines plus 4 high, where the input kind's box is one line plus 4.
        EXPECT_EQ(B->InputBoxBorder->Height(), 2 * B->LineHeight() + 4);
        B->SetShown(false);
    }

    // A single Office 2000 button is centred.
    B->BalloonOptions()->SetOffice2000Look(true);
    guide->SetVisibleButtons({gbSearch});
    Open(bkGuide);
    EXPECT_EQ(B->GuideBtn(gbOptions), nullptr);
    // With only Search visible in the Office 2000 look, that one button is centred.
    EXPECT_EQ(B->GuideBtn(gbSearch)->Left(), (B->ClientPanel->Width() - B->GuideBtn(gbSearch)->Width()) / 2);

    // The application may decide otherwise; tips enable the Tips button.
    B->BalloonOptions()->SetOffice2000Look(false);
    guide->SetVisibleButtons({gbClose, gbOptions, gbTips, gbSearch});
    // OnGuideGetBtnStates overrides the handler-based states: Options is enabled with no handler,
    // and Search is disabled though it has one. Adding one tip enables Tips.
    guide->OnGuideGetBtnStates = [](TObject*, bool& OptionsBtn, bool& SearchBtn) {
        OptionsBtn = true;
        SearchBtn = false;
    };
    guide->OnGuideOptionsClick = nullptr;
    guide->OnGuideSearchClick = [](TObject*) {};
    B->TipsDlg()->Tips()->Add("A tip.");
    Open(bkGuide);
    EXPECT_TRUE(B->GuideBtn(gbOptions)->Enabled());
    EXPECT_FALSE(B->GuideBtn(gbSearch)->Enabled());
    EXPECT_TRUE(B->GuideBtn(gbTips)->Enabled());

    // Without the request box there is no Search and no box.
    guide->SetAcceptRequest(false);
    Open(bkGuide);
    EXPECT_EQ(B->GuideBtn(gbSearch), nullptr);
    EXPECT_FALSE(B->InputBox->Visible());
    EXPECT_FALSE(B->DividerTop->Visible());

    // Tips switches the balloon to the tips kind; Close closes it.
    B->GuideButtonClick(B->GuideBtn(gbTips));
    EXPECT_EQ(B->Kind(), bkTips);
    EXPECT_TRUE(B->Shown());
    Open(bkGuide);
    B->GuideButtonClick(B->GuideBtn(gbClose));
    EXPECT_FALSE(B->Shown());
}

// The request is set before opening. The layout copies it into the box without counting as an
// edit. A user edit updates Request, fires one change with the balloon as Sender, and skips
// layout. Enter does nothing while no search handler is set. With a handler, the search runs while
// the balloon is hidden and the guide locked. Afterwards the balloon reappears, unlocked, laid out
// with the new topics.
TEST_F(BalloonContents, RequestBoxEditsWithoutLayoutAndEnterSearches) {
    TGuideDlgOptions* guide = B->GuideDlg();
    guide->SetRequest("old request");
    int changes = 0;
    guide->OnGuideRequestChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, B);
        ++changes;
    };
    Open(bkGuide);
    EXPECT_EQ(B->InputBox->Text(), "old request");
    EXPECT_EQ(changes, 0) << "the layout's own write is no edit";

    MarkLayout();
    B->InputBox->SetText("how do I record");
    EXPECT_EQ(guide->Request(), "how do I record");
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(LaidOutSinceMark());
    EXPECT_FALSE(guide->Locked);

    char enter = '\r';
    B->InputBoxKeyPress(B->InputBox, enter);  // no search handler: nothing
    EXPECT_TRUE(B->Shown());
    EXPECT_FALSE(LaidOutSinceMark());

    std::vector<std::string> searched;
    guide->OnGuideSearchClick = [&](TObject* Sender) {
        EXPECT_EQ(Sender, B);
        EXPECT_FALSE(B->Shown()) << "the balloon hides while the search runs";
        EXPECT_TRUE(guide->Locked);
        searched.push_back(guide->Request());
        guide->Topics()->Clear();
        AddTopics(guide->Topics(), 3, searched.back() + " ");
    };
    B->InputBoxKeyPress(B->InputBox, enter);
    EXPECT_EQ(searched, std::vector<std::string>{"how do I record"});
    EXPECT_TRUE(B->Shown());
    EXPECT_FALSE(guide->Locked);
    EXPECT_EQ(B->GuideTopicCount(), 3);
    EXPECT_EQ(B->GuideTopicBtn(2)->Caption(), "how do I record 2");
}

// A search from page 2 must reopen the balloon on page 0 of the new list. A search whose handler
// throws lets the exception out of GuideSearch. The balloon stays hidden and unlocked, but it is
// laid out with the one topic the handler left.
TEST_F(BalloonContents, SearchStartsAtTheFirstPageAndAFailingSearchLeavesTheBalloonHidden) {
    TGuideDlgOptions* guide = B->GuideDlg();
    AddTopics(guide->Topics(), 300);
    guide->OnGuideSearchClick = [&](TObject*) {
        guide->Topics()->Clear();
        AddTopics(guide->Topics(), 250, "Found ");
    };
    Open(bkGuide);
    B->GuideNextPage();
    ASSERT_GT(B->GuideFirstTopic(), 0);
    B->GuideButtonClick(B->GuideBtn(gbSearch));
    EXPECT_EQ(B->GuideFirstTopic(), 0);
    EXPECT_EQ(B->GuideTopicBtn(0)->Caption(), "Found 0");
    EXPECT_TRUE(B->Shown());

    guide->OnGuideSearchClick = [&](TObject*) {
        guide->Topics()->Clear();
        guide->Topics()->Add("Partial");
        throw std::runtime_error("search failed");
    };
    EXPECT_THROW(B->GuideSearch(), std::runtime_error);
    EXPECT_FALSE(B->Shown());
    EXPECT_FALSE(guide->Locked);
    EXPECT_EQ(B->GuideTopicCount(), 1) << "the new layout is made";
    EXPECT_EQ(B->GuideTopicBtn(0)->Caption(), "Partial");
}

// ---- the label class -----------------------------------------------------------------

class ThrowingLabel : public TEdit {
public:
    using TEdit::TEdit;
};

// Setting the label class to TEdit replaces Title and Msg with edits. The adjust handler runs for
// Title and then Msg. A 50000-character word must still keep the panel within the screen, and Msg
// stays on ClientPanel.
TEST_F(BalloonContents, AnotherLabelClassReplacesTitleAndText) {
    std::vector<TControl*> adjusted;
    B->OnAdjustCustomLabel = [&](TObject* Sender, TControl* Label) {
        EXPECT_EQ(Sender, B);
        if (dynamic_cast<ThrowingLabel*>(Label)) throw std::runtime_error("cannot adjust");
        adjusted.push_back(Label);
    };
    B->BalloonOptions()->SetLabelClass(ControlClass<TEdit>());
    EXPECT_NE(dynamic_cast<TEdit*>(B->Title), nullptr);
    EXPECT_NE(dynamic_cast<TEdit*>(B->Msg), nullptr);
    EXPECT_EQ(adjusted, (std::vector<TControl*>{B->Title, B->Msg}));
    B->Msg->SetCaption(std::string(50000, 'x'));
    Open(bkMessage);
    EXPECT_LE(B->ClientPanel->Width(), Screen->Width()) << "a word of kilobytes";
    B->Msg->SetCaption("Still measured.");
    Open(bkMessage);
    EXPECT_TRUE(B->Msg->Visible());
    EXPECT_EQ(B->Msg->Parent(), B->ClientPanel);

    TControl* title = B->Title;
    // The adjust handler throws for a ThrowingLabel, the exception reaches the caller, and Title
    // keeps its old control.
    EXPECT_THROW(B->BalloonOptions()->SetLabelClass(ControlClass<ThrowingLabel>()), std::runtime_error);
    EXPECT_EQ(B->Title, title) << "the old control stays";

    B->BalloonOptions()->SetLabelClass(ControlClass<TLabel>());
    auto* label = dynamic_cast<TLabel*>(B->Title);
    ASSERT_NE(label, nullptr);
    // Returning to TLabel gives a label that wraps words, shows no accelerator character and does
    // not size itself.
    EXPECT_TRUE(label->WordWrap());
    EXPECT_FALSE(label->ShowAccelChar());
    EXPECT_FALSE(label->AutoSize());
}

// ---- modal use -----------------------------------------------------------------------

// Runs Action once the balloon has opened (its opening effect ended); a
// generous deadline hides the balloon instead, so a failure cannot hang.
class ModalBalloon : public BalloonContents {
protected:
    // RunModal stores Action and runs it from OnBalloonShow the first time the balloon shows, then
    // returns ShowModal's result. A 20-second timer sets TimedOut and hides the balloon, which
    // ends the modal loop if Action never closes it.
    TModalResult RunModal(std::function<void()> Action) {
        // Once: the handler stays in place (it must not free itself while it runs).
        Pending = std::move(Action);
        B->OnBalloonShow = [this](TObject*) {
            if (!Pending) return;
            // Pending is moved out and cleared before the action runs. A show caused by the action
            // itself, such as a search reopening the guide, then finds nothing to run.
            auto action = std::move(Pending);
            Pending = nullptr;
            action();
        };
        // The timer has no owner and lives on this stack frame, so it is destroyed when RunModal
        // returns.
        TTimer deadline(nullptr);
        deadline.SetInterval(20000);
        deadline.SetOnTimer([this](TObject*) {
            TimedOut = true;
            B->SetShown(false);
        });
        deadline.SetEnabled(true);
        const TModalResult result = B->ShowModal();
        deadline.SetEnabled(false);
        return result;
    }
    bool TimedOut = false;
    std::function<void()> Pending;
};

// A topic click on a modal balloon ends ShowModal with the topic's ID: 4 for topic 4, and 300 for
// topic 2, whose ID was set. The kinds' click events must not fire, and the balloon ends hidden
// and not modal.
TEST_F(ModalBalloon, ATopicClickEndsShowModalWithTheTopicIdentifier) {
    const struct {
        bool Guide;
        int Index, Expected;
    } cases[] = {{false, 4, 4}, {false, 2, 300}, {true, 4, 4}, {true, 2, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Guide ? "guide " : "hint ") + std::to_string(c.Index));
        TTopicsList* topics = c.Guide ? B->GuideDlg()->Topics() : B->HintDlg()->Topics();
        topics->Clear();
        AddTopics(topics, 6);
        topics->Options(2)->TopicID = 300;
        int kindEvents = 0;
        // Both kinds' handlers are counted in every case, so an event from either kind would show
        // up.
        B->HintDlg()->OnHintTopicClick = [&](TObject*, int) { ++kindEvents; };
        B->GuideDlg()->OnGuideTopicClick = [&](TObject*, int) { ++kindEvents; };
        B->SetKind(c.Guide ? bkGuide : bkHint);
        B->Relayout(true);
        const TModalResult result = RunModal([&] {
            if (c.Guide) B->GuideButtonClick(B->GuideTopicBtn(c.Index));
            else B->HintButtonClick(B->HintTopicBtn(c.Index));
        });
        EXPECT_FALSE(TimedOut);
        EXPECT_EQ(result, c.Expected);
        EXPECT_EQ(kindEvents, 0) << "a modal balloon answers the click itself";
        EXPECT_FALSE(B->Shown());
        EXPECT_FALSE(B->Modal());
    }
}

TEST_F(ModalBalloon, ASearchOnAModalGuideEndsItsLoop) {
    int searches = 0;
    B->GuideDlg()->OnGuideSearchClick = [&](TObject*) { ++searches; };
    B->SetKind(bkGuide);
    B->Relayout(true);
    // The search handler must run once and the loop end with result 0. The balloon the search
    // reopened must end hidden.
    const TModalResult result = RunModal([&] { B->GuideButtonClick(B->GuideBtn(gbSearch)); });
    EXPECT_FALSE(TimedOut);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(B->Shown()) << "the balloon the search reopened is closed";
}

TEST_F(ModalBalloon, InputAndMessageAnswerThroughShowModal) {
    B->Msg->SetCaption("Your name?");
    B->SetKind(bkInput);
    B->Relayout(true);
    EXPECT_EQ(RunModal([&] {
                  char enter = '\r';
                  // On a modal input balloon Enter answers mrOk.
                  B->InputBoxKeyPress(B->InputBox, enter);
              }),
              mrOk);
    B->SetMsgButtons({mbYes, mbNo});
    B->SetKind(bkMessage);
    B->Relayout(true);
    // The expected 7 is the result of No, the cancel button of a Yes/No set as the earlier table
    // showed. Close answers through it.
    EXPECT_EQ(RunModal([&] { B->Close(); }), 7) << "closing answers the cancel button, No";
    EXPECT_FALSE(TimedOut);
}

// ---- through the component -----------------------------------------------------------

TEST(BalloonInAssistant, OptionsClosesTheBalloonBeforeTheHandlerRuns) {
    // Here the balloon is reached through an assistant, whose OnGuideOptionsClick is what enables
    // the Options button. The handler records the balloon's Shown state and must see it already
    // closed.
    auto* A = new TAssistant(nullptr);
    TAssistantBalloon* B = A->BalloonForm;
    std::vector<bool> shownInHandler;
    A->OnGuideOptionsClick = [&](TObject*) { shownInHandler.push_back(B->Shown()); };
    B->SetKind(bkGuide);
    B->Relayout(true);
    B->ShowBalloon();
    ASSERT_TRUE(B->GuideBtn(gbOptions)->Enabled()) << "the application handles Options";
    B->GuideButtonClick(B->GuideBtn(gbOptions));
    EXPECT_EQ(shownInHandler, std::vector<bool>{false});
    // Freeing the assistant is the only cleanup this test does.
    TObject::Free(A);
}

}  // namespace

// InitGoogleTest first removes its own flags from argv. The offscreen platform variable is set
// before the Qt driver is made and installed, and Application is initialized only after the driver
// is in place.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pellumo::win32::InstallDriver(pellumo::win32::MakeQtDriver());
    vcl::Application->Initialize();
    return RUN_ALL_TESTS();
}
