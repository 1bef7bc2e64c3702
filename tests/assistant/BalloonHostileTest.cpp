// The balloon under input a careless or hostile program gives it: huge and
// damaged topic lists and captions, handlers that change things while the
// balloon runs them, and suspend storms from another thread.
#include "BalloonFixture.h"
#include "assistant/oaBaloon.h"
#include "assistant/oaConst.h"
#include "vcl/ExtCtrls.h"
#include "win32/driver/Driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <stdexcept>
#include <string>

namespace {

using namespace vcl;

using HostileBalloon = BalloonTest;

// Every topic of a list of any length is reached paging forward, in order,
// and paging back ends at the first page; neither direction loops forever.
TEST_F(HostileBalloon, PagingReachesEveryTopicOfHugeListsBothWays) {
    for (int total : {1, 5000, 70000}) {
        THintDlgOptions* hint = B->HintDlg();
        hint->Topics()->Clear();
        AddTopics(hint->Topics(), total);
        Open(bkHint);
        int expected = 0, pages = 0;
        while (true) {
            ASSERT_EQ(B->HintFirstTopic(), expected) << total;
            ASSERT_GT(B->HintTopicCount(), 0) << total;
            expected += B->HintTopicCount();
            if (expected >= total || ++pages > total) break;
            B->HintNextPage();
        }
        EXPECT_EQ(expected, total) << "no topic lost";
        EXPECT_EQ(B->HintTopicBtn(B->HintTopicCount() - 1)->Caption(), "Topic " + std::to_string(total - 1));
        for (int back = 0; B->HintFirstTopic() > 0 && back <= pages + 1; ++back) B->HintPrevPage();
        EXPECT_EQ(B->HintFirstTopic(), 0) << total;
    }
}

// Captions no one should write: empty, kilobytes without a space, all "&",
// broken UTF-8, control bytes and line breaks. Each kind lays them out
// within the screen.
TEST_F(HostileBalloon, DamagedCaptionsStayWithinTheScreen) {
    const std::string captions[] = {"", std::string(65536, 'x'), std::string(5000, '&'),
                                    "\xff\xfe\xc3\x28\xe2\x82 bad \xf0\x90\x80",
                                    std::string("\x01\x02\t\r\n\x1b\x7f", 7) + "\n\n\nend"};
    for (const std::string& text : captions) {
        B->HintDlg()->SetTitle(text);
        B->HintDlg()->SetDescription(text);
        B->HintDlg()->Topics()->Clear();
        B->HintDlg()->Topics()->Add(text);
        B->HintDlg()->Topics()->Add(text);
        Open(bkHint);
        EXPECT_LE(B->ClientPanel->Width(), Screen->Width()) << text.size();
        EXPECT_GT(B->HintTopicCount(), 0);
        B->GuideDlg()->SetTitle(text);
        B->GuideDlg()->SetRequest(text);
        B->GuideDlg()->Topics()->Assign(B->HintDlg()->Topics());
        Open(bkGuide);
        EXPECT_LE(B->ClientPanel->Width(), Screen->Width()) << text.size();
        B->TipsDlg()->Tips()->Clear();
        B->TipsDlg()->Tips()->Add(text);
        B->TipsDlg()->SetTipIndex(0);
        B->ShowTips();
        EXPECT_LE(B->ClientPanel->Width(), Screen->Width()) << text.size();
        B->Title->SetCaption(text);
        B->Msg->SetCaption(text);
        Open(bkInput);
        EXPECT_LE(B->ClientPanel->Width(), Screen->Width()) << text.size();
    }
}

// Tip indexes far outside and a tips list emptied and refilled while shown.
TEST_F(HostileBalloon, TipsChangedWhileShown) {
    TTipsDlgOptions* tips = B->TipsDlg();
    for (int i = 0; i < 5; ++i) tips->Tips()->Add("Tip " + std::to_string(i));
    tips->SetTipIndex(1000000);
    EXPECT_EQ(tips->TipIndex(), 4);
    tips->SetTipIndex(-1000000);
    EXPECT_EQ(tips->TipIndex(), 0);
    B->ShowTips();
    tips->SetTipIndex(3);
    tips->Tips()->Clear();
    EXPECT_TRUE(B->Shown());
    B->TipsButtonClick(B->TipsBtn(tbNext));
    B->TipsButtonClick(B->TipsBtn(tbBack));
    EXPECT_FALSE(B->TipsBtn(tbNext)->Enabled());
    EXPECT_FALSE(B->TipsBtn(tbBack)->Enabled());
    tips->Tips()->Add("Back again");
    EXPECT_NE(B->Msg->Caption().find("Back again"), std::string::npos);
}

// A search that refills with thousands of topics, and one that opens
// another kind instead: the guide's buttons stay out of that one.
TEST_F(HostileBalloon, SearchHandlersThatChangeTheBalloon) {
    TGuideDlgOptions* guide = B->GuideDlg();
    AddTopics(guide->Topics(), 30);
    guide->OnGuideSearchClick = [&](TObject*) {
        guide->Topics()->Clear();
        AddTopics(guide->Topics(), 10000);
    };
    Open(bkGuide);
    B->GuideSearch();
    EXPECT_EQ(guide->Topics()->Count(), 10000);
    EXPECT_GT(B->GuideTopicCount(), 0);
    EXPECT_TRUE(B->Shown());
    // A handler that opens another kind instead.
    B->TipsDlg()->Tips()->Add("A tip");
    guide->OnGuideSearchClick = [&](TObject*) { B->ShowTips(); };
    B->GuideSearch();
    EXPECT_EQ(B->Kind(), bkTips);
    for (int i = 0; i < 6; ++i) {
        TOffice97Button* b = B->GuideBtn(static_cast<TGuideDlgBtn>(i));
        EXPECT_FALSE(b && b->Visible() && b->Parent() == B->ClientPanel) << i;
    }
}

// Thousands of lines do not make a window taller than the screen (a window
// holds a picture of itself, kilobytes per line).
TEST_F(HostileBalloon, TextOfThousandsOfLinesIsNoTallerThanTheScreen) {
    std::string lines;
    for (int i = 0; i < 5000; ++i) lines += "line\n";
    B->Msg->SetCaption(lines);
    Open(bkInput);
    EXPECT_LE(B->Msg->Height(), Screen->Height());
    B->TipsDlg()->Tips()->Add(lines);
    B->TipsDlg()->SetTipIndex(0);
    B->ShowTips();
    EXPECT_LE(B->Msg->Height(), Screen->Height());
}

// 64 KB of words (thousands of lines once wrapped) wherever a kind shows
// text: the whole balloon, icon, title, topics and buttons, stays inside the
// area it is kept in, and its last button lies inside its contents.
TEST_F(HostileBalloon, HugeWrappedTextKeepsTheWholeBalloonInsideTheArea) {
    std::string huge;
    while (huge.size() < 65536) huge += "many words ";
    struct Case {
        const char* Where;
        TBalloonKind Kind;
        std::function<void(TAssistantBalloon*)> Fill;
        std::function<TControl*(TAssistantBalloon*)> LastButton;
    };
    const auto icon = [](TAssistantBalloon* b) { b->Icon->Picture()->Assign(b->TipsDlg()->Icon()); };
    const Case cases[] = {
        {"message text", bkMessage,
         [&](TAssistantBalloon* b) {
             icon(b);
             b->Title->SetCaption("Title");
             b->Msg->SetCaption(huge);
             b->SetMsgButtons(TMsgButtons{mbOK});
         },
         [](TAssistantBalloon* b) { return b->MsgBtn(mbOK); }},
        {"message title", bkMessage,
         [&](TAssistantBalloon* b) {
             icon(b);
             b->Title->SetCaption(huge);
             b->Msg->SetCaption(huge);
             b->SetMsgButtons(TMsgButtons{mbYes, mbNo});
         },
         [](TAssistantBalloon* b) { return b->MsgBtn(mbNo); }},
        {"hint topic", bkHint,
         [&](TAssistantBalloon* b) {
             b->HintDlg()->SetTitle("Title");
             b->HintDlg()->Topics()->Add(huge);
             b->HintDlg()->Topics()->Add("short");
         },
         [](TAssistantBalloon* b) { return b->HintBtn(0); }},
        {"hint description and topic", bkHint,
         [&](TAssistantBalloon* b) {
             b->HintDlg()->SetDescription(huge);
             b->HintDlg()->Topics()->Add(huge);
         },
         [](TAssistantBalloon* b) { return b->HintBtn(0); }},
        {"guide topic", bkGuide,
         [&](TAssistantBalloon* b) {
             b->GuideDlg()->SetDescription("Pick one.");
             b->GuideDlg()->Topics()->Add(huge);
             b->GuideDlg()->Topics()->Add("short");
         },
         [](TAssistantBalloon* b) { return b->GuideBtn(gbOptions); }},
        {"input text", bkInput, [&](TAssistantBalloon* b) { b->Msg->SetCaption(huge); },
         [](TAssistantBalloon* b) { return b->InputBtn(1); }},
        {"tip", bkTips,
         [&](TAssistantBalloon* b) {
             b->TipsDlg()->Tips()->Add(huge);
             b->TipsDlg()->SetTipIndex(0);
         },
         [](TAssistantBalloon* b) { return b->TipsBtn(tbClose); }},
    };
    int withIcon = 0;
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        c.Fill(B);
        if (c.Kind == bkTips) B->ShowTips();
        else Open(c.Kind);
        const RECT area = B->WorkArea();
        EXPECT_GT(B->Left(), area.left) << c.Where;
        EXPECT_GT(B->Top(), area.top) << c.Where;
        EXPECT_LT(B->Left() + B->Width(), area.right) << c.Where;
        EXPECT_LT(B->Top() + B->Height(), area.bottom) << c.Where;
        EXPECT_LE(B->ClientPanel->Height() + 7 + B->TailSize(), area.bottom - area.top - 2) << c.Where;
        TControl* last = c.LastButton(B);
        ASSERT_NE(last, nullptr) << c.Where;
        EXPECT_TRUE(last->Visible()) << c.Where;
        int bottom = last->Top() + last->Height();
        for (TControl* p = last->Parent(); p != B->ClientPanel; p = p->Parent()) bottom += p->Top();
        EXPECT_LE(bottom, B->ClientPanel->Height()) << c.Where;
        if (B->Icon->Visible()) {
            EXPECT_EQ(B->Icon->Top(), 7) << c.Where;
            ++withIcon;
        }
    }
    EXPECT_GT(withIcon, 0) << "no case showed the icon";
}

// Handlers that change the options while a layout pass runs them: the
// change shows (also before the balloon first shows), a handler that changes
// something every time does not recurse without end, and one that takes a
// button away is not answered through the freed button.
TEST_F(HostileBalloon, OptionsChangedFromTheirOwnHandlers) {
    TTipsDlgOptions* tips = B->TipsDlg();
    for (int i = 0; i < 5; ++i) tips->Tips()->Add("Tip " + std::to_string(i));
    tips->SetTipIndex(0);
    // Before the balloon shows: the change is not lost.
    tips->OnTipsTipChange = [&](TObject*) {
        tips->SetTipIndex(4);
        B->BalloonOptions()->Font()->SetHeight(-12 - tips->TipIndex());
    };
    B->ShowTips();
    EXPECT_NE(B->Msg->Caption().find("Tip " + std::to_string(tips->TipIndex())), std::string::npos);
    // While shown, a handler that changes the tip every time it runs.
    int calls = 0;
    tips->OnTipsTipChange = [&](TObject*) {
        ++calls;
        tips->SetTipIndex(tips->TipIndex() == 0 ? 1 : 0);
    };
    tips->SetTipIndex(2);
    EXPECT_LT(calls, 100);
    tips->OnTipsTipChange = nullptr;

    TGuideDlgOptions* guide = B->GuideDlg();
    guide->SetAcceptRequest(true);
    guide->OnGuideSearchClick = [](TObject*) {};
    guide->OnGuideGetBtnStates = [&](TObject*, bool&, bool&) {
        guide->SetTitle("Changed in the handler");
        guide->SetAcceptRequest(false);  // takes the Search button away
    };
    Open(bkGuide);
    EXPECT_EQ(B->Title->Caption(), "Changed in the handler");
    EXPECT_EQ(B->GuideBtn(gbSearch), nullptr);
}
// The mover thread suspends and resumes a modal balloon thousands of times:
// the loop goes on until the balloon is answered.
TEST_F(HostileBalloon, SuspendStormFromAnotherThreadWhileModal) {
    B->TipsDlg()->Tips()->Add("A tip");
    B->SetKind(bkTips);
    B->Relayout(true);
    std::atomic<bool> done{false};
    std::thread mover;
    TTimer Step(nullptr);
    Step.SetInterval(5);
    Step.SetOnTimer([&](TObject*) {
        if (B->Zooming()) return;
        if (!mover.joinable()) {
            mover = std::thread([&] {
                for (int i = 0; i < 2000; ++i) {
                    B->SetSuspended(true);
                    B->SetSuspended(false);
                }
                done = true;
            });
            return;
        }
        if (!done) return;
        Step.SetEnabled(false);
        B->SetModalResult(42);
    });
    TTimer Guard(nullptr);
    Guard.SetInterval(30000);
    Guard.SetOnTimer([&](TObject*) {
        ADD_FAILURE() << "the modal loop did not end";
        B->SetModalResult(99);
    });
    EXPECT_EQ(B->ShowModal(), 42);
    mover.join();
    EXPECT_FALSE(B->Suspended());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pellumo::win32::InstallDriver(pellumo::win32::MakeQtDriver());
    vcl::Application->Initialize();
    return RUN_ALL_TESTS();
}
