// The guide balloon's layout, pinned: for each case of the two looks the
// window's rectangle and the rectangle of every part it shows, on the
// offscreen display with the real fonts. A change of the guide's spacing
// shows here as a changed line; a wanted change is pinned again by copying
// the actual text into the table.
#include "BalloonFixture.h"
#include "assistant/oaBaloon.h"
#include "win32/icon.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vcl;

// Formats one control as "name left,top widthxheight" and a newline, the line format of every
// Expected table; a control at 7,7 that is 224 wide and 30 high prints as "inputBorder 7,7
// 224x30". It does not check visibility, so Layout uses it directly only for the client panel,
// which every case lists.
std::string Placed(const char* Name, TControl* Control) {
    return std::string(Name) + " " + std::to_string(Control->Left()) + "," + std::to_string(Control->Top()) + " " +
           std::to_string(Control->Width()) + "x" + std::to_string(Control->Height()) + "\n";
}

// Returns an empty string for a null or hidden control, so a part a case does not show leaves no
// line at all. That is why "office 2000, request only" has no tips or close line, although all
// four buttons are requested.
std::string Bounds(const char* Name, TControl* Control) {
    if (!Control || !Control->Visible()) return "";
    return Placed(Name, Control);
}

// One row of the table: the fields from Office2000 to RightToLeft drive Arrange, and Expected is
// compared whole against the text Layout builds after that arrangement.
struct GuideCase {
    const char* Name;
    bool Office2000;
    bool AcceptRequest;
    TGuideDlgButtons Buttons;
    // Number of topics added; with 40 topics the first page cannot hold them all, so after one
    // page turn the back and more buttons appear around the topic list.
    int Topics;
    int NextPages;         // pages turned forward after opening
    bool Texts;            // icon, title and a short description
    int DescriptionLines;  // a tall description of this many lines instead
    bool RightToLeft;
    // The full expected output of Layout, with lines in the fixed order Layout emits them.
    const char* Expected;
};

class GuideLayout : public BalloonTest {
protected:
    // Applies every option, topic and text of a case and only then opens the balloon as a guide;
    // page turns come after Open because they act on the guide being shown.
    void Arrange(const GuideCase& C) {
        TGuideDlgOptions* guide = B->GuideDlg();
        B->BalloonOptions()->SetOffice2000Look(C.Office2000);
        guide->SetAcceptRequest(C.AcceptRequest);
        guide->SetVisibleButtons(C.Buttons);
        guide->OnGuideOptionsClick = [](TObject*) {};
        guide->OnGuideSearchClick = [](TObject*) {};
        // With a count of 0 no topics are added, and the expected text then has no topics line.
        AddTopics(guide->Topics(), C.Topics, "How do I change the channel, topic ");
        if (C.Texts) {
            pellumo::win32::Surface pixels;
            // A 32 by 32 surface filled with one colour becomes the icon, which matches the 32x32
            // icon rectangles in the tables.
            pixels.resize(32, 32, 0xFF2060A0);
            guide->Icon()->SetHandle(pellumo::win32::CreateIconFromSurface(pixels));
            guide->SetTitle("What would you like to do?");
            guide->SetDescription("Type your question here, and then click Search.");
        }
        // SetDescription is called again here, so a tall description replaces the short one set
        // above. With 300 lines, msg grows to 549 high in the classic look and the window to 781,
        // placed at top 9.
        if (C.DescriptionLines > 0) {
            std::string text;
            for (int i = 0; i < C.DescriptionLines; ++i) text += "Line " + std::to_string(i) + "\n";
            guide->SetDescription(text);
        }
        // Right to left mirrors the parts horizontally. The classic icon moves from x 7 to x 199,
        // so its right edge at 199 + 32 = 231 meets msg's right edge at 7 + 224.
        if (C.RightToLeft) B->SetBiDiMode(TBiDiMode::bdRightToLeft);
        Open(bkGuide);
        // Each call turns one page forward; the "second page" cases use one turn.
        for (int i = 0; i < C.NextPages; ++i) B->GuideNextPage();
    }

    // Builds the compared text: window and body first, then every part in a fixed order, with
    // hidden parts dropped by Bounds. An expected string must therefore list its parts in this
    // same order.
    std::string Layout() const {
        std::string s = "window " + std::to_string(B->Left()) + "," + std::to_string(B->Top()) + " " +
                        std::to_string(B->Width()) + "x" + std::to_string(B->Height()) + "\n";
        s += "body " + std::to_string(B->BodyLeft()) + "," + std::to_string(B->BodyTop()) + " " +
             std::to_string(B->BodyWidth()) + "x" + std::to_string(B->BodyHeight()) + "\n";
        s += Placed("client", B->ClientPanel) + Bounds("icon", B->Icon) + Bounds("title", B->Title) + Bounds("msg", B->Msg);
        s += Bounds("topics", B->TopicsPanel);
        s += Bounds("back", B->GuideBtn(gbBackPage));
        // Walks the topic buttons until GuideTopicBtn gives null. Their rectangles are relative to
        // the topics panel, which is why topic0 starts at 0,0.
        for (int i = 0; B->GuideTopicBtn(i); ++i) s += Bounds(("topic" + std::to_string(i)).c_str(), B->GuideTopicBtn(i));
        s += Bounds("more", B->GuideBtn(gbNextPage));
        s += Bounds("dividerTop", B->DividerTop) + Bounds("inputBorder", B->InputBoxBorder) + Bounds("input", B->InputBox);
        s += Bounds("search", B->GuideBtn(gbSearch)) + Bounds("dividerBottom", B->DividerBottom);
        s += Bounds("tips", B->GuideBtn(gbTips)) + Bounds("options", B->GuideBtn(gbOptions)) +
             Bounds("close", B->GuideBtn(gbClose));
        return s;
    }
};

// The four command buttons. In the office 2000 look the tables show only search and options out of
// this set.
const TGuideDlgButtons AllButtons{gbClose, gbOptions, gbTips, gbSearch};

// The expected strings are exact, so one pixel of change in any part fails its case. The cases
// come in classic and office 2000 pairs over the same inputs, plus two single cases that narrow
// the button set.
const GuideCase Cases[] = {
    {"classic, request only", false, true, AllButtons, 0, 0, false, 0, false,
     "window 277,340 245x119\n"
     "body 0,0 245x119\n"
     "client 3,3 238x112\n"
     "inputBorder 7,7 224x30\n"
     "input 8,9 222x26\n"
     "search 72,44 94x23\n"
     "dividerBottom 7,74 222x1\n"
     "tips 7,82 70x23\n"
     "options 84,82 70x23\n"
     "close 161,82 70x23\n"},
    {"office 2000, request only", true, true, AllButtons, 0, 0, false, 0, false,
     "window 311,359 177x81\n"
     "body 0,0 177x81\n"
     "client 3,3 170x74\n"
     "inputBorder 7,7 156x30\n"
     "input 8,9 154x26\n"
     "search 105,44 58x23\n"
     "options 7,44 58x23\n"},
    {"classic, texts and topics", false, true, AllButtons, 3, 0, true, 0, false,
     "window 277,258 245x284\n"
     "body 0,0 245x284\n"
     "client 3,3 238x277\n"
     "icon 7,7 32x32\n"
     "title 46,26 185x13\n"
     "msg 7,53 224x26\n"
     "topics 7,86 224x78\n"
     "topic0 0,0 224x19\n"
     "topic1 0,26 224x19\n"
     "topic2 0,52 224x19\n"
     "dividerTop 7,164 224x1\n"
     "inputBorder 7,172 224x30\n"
     "input 8,174 222x26\n"
     "search 72,209 94x23\n"
     "dividerBottom 7,239 222x1\n"
     "tips 7,247 70x23\n"
     "options 84,247 70x23\n"
     "close 161,247 70x23\n"},
    {"office 2000, texts and topics", true, true, AllButtons, 3, 0, true, 0, false,
     "window 311,261 177x277\n"
     "body 0,0 177x277\n"
     "client 3,3 170x270\n"
     "icon 7,7 32x32\n"
     "title 46,13 117x26\n"
     "msg 7,53 156x26\n"
     "topics 7,86 156x117\n"
     "topic0 0,0 156x32\n"
     "topic1 0,39 156x32\n"
     "topic2 0,78 156x32\n"
     "inputBorder 7,203 156x30\n"
     "input 8,205 154x26\n"
     "search 105,240 58x23\n"
     "options 7,240 58x23\n"},
    {"classic, second page", false, true, AllButtons, 40, 1, true, 0, false,
     "window 277,179 245x441\n"
     "body 0,0 245x441\n"
     "client 3,3 238x434\n"
     "icon 7,7 32x32\n"
     "title 46,26 185x13\n"
     "msg 7,53 224x26\n"
     "topics 7,86 224x235\n"
     "back 0,0 224x19\n"
     "topic0 0,27 224x19\n"
     "topic1 0,53 224x19\n"
     "topic2 0,79 224x19\n"
     "topic3 0,105 224x19\n"
     "topic4 0,131 224x19\n"
     "topic5 0,157 224x19\n"
     "topic6 0,183 224x19\n"
     "more 0,209 224x19\n"
     "dividerTop 7,321 224x1\n"
     "inputBorder 7,329 224x30\n"
     "input 8,331 222x26\n"
     "search 72,366 94x23\n"
     "dividerBottom 7,396 222x1\n"
     "tips 7,404 70x23\n"
     "options 84,404 70x23\n"
     "close 161,404 70x23\n"},
    {"office 2000, second page", true, true, AllButtons, 40, 1, true, 0, false,
     "window 311,176 177x447\n"
     "body 0,0 177x447\n"
     "client 3,3 170x440\n"
     "icon 7,7 32x32\n"
     "title 46,13 117x26\n"
     "msg 7,53 156x26\n"
     "topics 7,86 156x287\n"
     "back 0,0 156x19\n"
     "topic0 0,27 156x32\n"
     "topic1 0,66 156x32\n"
     "topic2 0,105 156x32\n"
     "topic3 0,144 156x32\n"
     "topic4 0,183 156x32\n"
     "topic5 0,222 156x32\n"
     "more 0,261 156x19\n"
     "inputBorder 7,373 156x30\n"
     "input 8,375 154x26\n"
     "search 105,410 58x23\n"
     "options 7,410 58x23\n"},
    {"classic, tall description", false, true, AllButtons, 2, 0, true, 300, false,
     "window 277,9 245x781\n"
     "body 0,0 245x781\n"
     "client 3,3 238x774\n"
     "icon 7,7 32x32\n"
     "title 46,26 185x13\n"
     "msg 7,53 224x549\n"
     "topics 7,609 224x52\n"
     "topic0 0,0 224x19\n"
     "more 0,26 224x19\n"
     "dividerTop 7,661 224x1\n"
     "inputBorder 7,669 224x30\n"
     "input 8,671 222x26\n"
     "search 72,706 94x23\n"
     "dividerBottom 7,736 222x1\n"
     "tips 7,744 70x23\n"
     "options 84,744 70x23\n"
     "close 161,744 70x23\n"},
    {"office 2000, tall description", true, true, AllButtons, 2, 0, true, 300, false,
     "window 311,9 177x781\n"
     "body 0,0 177x781\n"
     "client 3,3 170x774\n"
     "icon 7,7 32x32\n"
     "title 46,13 117x26\n"
     "msg 7,53 156x582\n"
     "topics 7,642 156x65\n"
     "topic0 0,0 156x32\n"
     "more 0,39 156x19\n"
     "inputBorder 7,707 156x30\n"
     "input 8,709 154x26\n"
     "search 105,744 58x23\n"
     "options 7,744 58x23\n"},
    {"classic, right to left", false, true, AllButtons, 3, 0, true, 0, true,
     "window 277,258 245x284\n"
     "body 0,0 245x284\n"
     "client 3,3 238x277\n"
     "icon 199,7 32x32\n"
     "title 7,26 185x13\n"
     "msg 7,53 224x26\n"
     "topics 7,86 224x78\n"
     "topic0 0,0 224x19\n"
     "topic1 0,26 224x19\n"
     "topic2 0,52 224x19\n"
     "dividerTop 7,164 224x1\n"
     "inputBorder 7,172 224x30\n"
     "input 8,174 222x26\n"
     "search 72,209 94x23\n"
     "dividerBottom 9,239 222x1\n"
     "tips 161,247 70x23\n"
     "options 84,247 70x23\n"
     "close 7,247 70x23\n"},
    {"office 2000, right to left", true, true, AllButtons, 3, 0, true, 0, true,
     "window 311,261 177x277\n"
     "body 0,0 177x277\n"
     "client 3,3 170x270\n"
     "icon 131,7 32x32\n"
     "title 7,13 117x26\n"
     "msg 7,53 156x26\n"
     "topics 7,86 156x117\n"
     "topic0 0,0 156x32\n"
     "topic1 0,39 156x32\n"
     "topic2 0,78 156x32\n"
     "inputBorder 7,203 156x30\n"
     "input 8,205 154x26\n"
     "search 7,240 58x23\n"
     "options 105,240 58x23\n"},
    {"classic, topics without request", false, false, AllButtons, 3, 0, true, 0, false,
     "window 277,295 245x209\n"
     "body 0,0 245x209\n"
     "client 3,3 238x202\n"
     "icon 7,7 32x32\n"
     "title 46,26 185x13\n"
     "msg 7,53 224x26\n"
     "topics 7,86 224x78\n"
     "topic0 0,0 224x19\n"
     "topic1 0,26 224x19\n"
     "topic2 0,52 224x19\n"
     "dividerBottom 7,164 222x1\n"
     "tips 7,172 70x23\n"
     "options 84,172 70x23\n"
     "close 161,172 70x23\n"},
    {"office 2000, topics without request", true, false, AllButtons, 3, 0, true, 0, false,
     "window 311,280 177x240\n"
     "body 0,0 177x240\n"
     "client 3,3 170x233\n"
     "icon 7,7 32x32\n"
     "title 46,13 117x26\n"
     "msg 7,53 156x26\n"
     "topics 7,86 156x117\n"
     "topic0 0,0 156x32\n"
     "topic1 0,39 156x32\n"
     "topic2 0,78 156x32\n"
     "options 56,203 58x23\n"},
    {"classic, no command buttons", false, true, {}, 3, 0, false, 0, false,
     "window 311,312 177x176\n"
     "body 0,0 177x176\n"
     "client 3,3 170x169\n"
     "topics 7,7 156x117\n"
     "topic0 0,0 156x32\n"
     "topic1 0,39 156x32\n"
     "topic2 0,78 156x32\n"
     "dividerTop 7,124 156x1\n"
     "inputBorder 7,132 156x30\n"
     "input 8,134 154x26\n"},
    {"office 2000, search alone", true, true, {gbSearch}, 3, 0, false, 0, false,
     "window 311,301 177x198\n"
     "body 0,0 177x198\n"
     "client 3,3 170x191\n"
     "topics 7,7 156x117\n"
     "topic0 0,0 156x32\n"
     "topic1 0,39 156x32\n"
     "topic2 0,78 156x32\n"
     "inputBorder 7,124 156x30\n"
     "input 8,126 154x26\n"
     "search 56,161 58x23\n"},
};

// Each case rebuilds the fixture with TearDown and SetUp, so the look, the topics and the BiDi
// mode of one case do not carry into the next. The last call to SetUp is still matched by gtest's
// own TearDown after the loop.
TEST_F(GuideLayout, EachLookKeepsItsRectangles) {
    for (const GuideCase& c : Cases) {
        // Labels any failure inside this iteration with the case name, since all cases share one
        // EXPECT_EQ.
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Arrange(c);
        EXPECT_EQ(Layout(), c.Expected);
    }
}

}  // namespace
