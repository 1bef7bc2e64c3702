// The tutorial windows: the placement beside the key with the 400-pixel
// rule, reuse, hiding, missing pages, and the browser host's answers.
#include "PanelFixture.h"

#include "keymentor/MainInfo.h"
#include "keymentor/ShowHint2Form.h"
#include "keymentor/ShowHintForm.h"
#include "keymentor/WebBrowserWithUI.h"
#include "vcl/Forms.h"

#include <string>

using namespace vcl;

namespace {

class Tutorial : public PanelTest {
protected:
    // Returns the path that GetTutorialPath writes for Tessivar's page at Position; the call's own
    // result is ignored.
    std::string Page(int Position) {
        std::string path;
        GetTutorialPath(akTessivar, Position, path);
        return path;
    }
};

// With the window 800 wide and 357 high: for x 1000 and y h-400, the left edge is 1000-800=200 and
// the top is y+5=h-395, below the key, because 400 pixels remain under it.
TEST_F(Tutorial, OpensBelowWithFourHundredPixelsToSpareElseAbove) {
    const int h = Screen->Height();
    ShowTutorial(1000, h - 400, Page(1));
    ASSERT_EQ(TutorialWindowShown, 1);
    ASSERT_NE(frmShowHint, nullptr);
    EXPECT_TRUE(frmShowHint->Visible());
    EXPECT_EQ(frmShowHint->Left(), 200);
    EXPECT_EQ(frmShowHint->Top(), h - 395);
    EXPECT_EQ(frmShowHint->Width(), 800);
    EXPECT_EQ(frmShowHint->Height(), 357);
    EXPECT_EQ(frmShowHint->Caption(), "frmShowHint");

    // The next key that fits below: the same window moves.
    TfrmShowHint* first = frmShowHint;
    // 300-800 gives -500, and 10+5 gives a top of 15; the same lower window object is reused.
    ShowTutorial(300, 10, Page(2));  // left of the screen's edge: not moved back
    EXPECT_EQ(frmShowHint, first);
    EXPECT_EQ(frmShowHint->Left(), -500);
    EXPECT_EQ(frmShowHint->Top(), 15);

    // One pixel less: the window above, and the lower one hides.
    ShowTutorial(1000, h - 399, Page(3));
    // At y h-399 only 399 pixels remain below, so the upper window is used with top y-357+10, the
    // counter becomes 2 and the lower window hides.
    EXPECT_EQ(TutorialWindowShown, 2);
    EXPECT_FALSE(frmShowHint->Visible());
    ASSERT_NE(frmShowHint2, nullptr);
    EXPECT_TRUE(frmShowHint2->Visible());
    EXPECT_EQ(frmShowHint2->Top(), h - 399 - 357 + 10);
    EXPECT_EQ(frmShowHint2->Left(), 200);

    // Hides whichever window is shown and resets the counter to 0.
    HideTutorial();
    EXPECT_EQ(TutorialWindowShown, 0);
    EXPECT_FALSE(frmShowHint2->Visible());
    HideTutorial();  // nothing shown: nothing happens
    EXPECT_EQ(TutorialWindowShown, 0);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(Tutorial, MissingPageShowsNothing) {
    ShowTutorial(1000, 10, Page(1));
    ASSERT_EQ(TutorialWindowShown, 1);
    // The other placement's window is hidden first; then nothing is shown.
    ShowTutorial(1000, Screen->Height() - 10, ProgramDirectory() + "tutorial/Tessivar/999.htm");
    EXPECT_EQ(TutorialWindowShown, 0);
    EXPECT_FALSE(frmShowHint->Visible());
    EXPECT_EQ(frmShowHint2, nullptr);
    // A folder in the page's place is no page either.
    ShowTutorial(1000, 10, ProgramDirectory() + "tutorial/Tessivar");
    EXPECT_EQ(TutorialWindowShown, 0);
    EXPECT_TRUE(TakeBoxes().empty());
}

// Each bubble's region keeps the tip's columns 796 to 798 on its tip row (row 0 below, row 356
// above) and drops column 799. The opposite row at column 700 is outside, and the middle point
// (270,178) is inside.
TEST_F(Tutorial, BubblesAreShapedAndPointAtTheirCorner) {
    ShowTutorial(1000, 10, Page(1));
    ShowTutorial(1000, Screen->Height() - 10, Page(1));
    const struct {
        TForm* window;
        HRGN mask;
        int tipRow;
    } bubbles[] = {
        {frmShowHint, frmShowHint->ShapeImage1->GetMask()->Region(), 0},
        {frmShowHint2, frmShowHint2->ShapeImage1->GetMask()->Region(), 356},
    };
    for (const auto& b : bubbles) {
        ASSERT_NE(b.mask, nullptr);
        for (int x = 796; x <= 798; ++x) EXPECT_TRUE(PtInRegion(b.mask, x, b.tipRow)) << b.window->Caption() << " " << x;
        EXPECT_FALSE(PtInRegion(b.mask, 799, b.tipRow)) << b.window->Caption();
        EXPECT_FALSE(PtInRegion(b.mask, 700, 356 - b.tipRow)) << b.window->Caption();
        EXPECT_TRUE(PtInRegion(b.mask, 270, 178)) << b.window->Caption();
    }
}

TEST(BrowserHost, AnswersFollowTheSettings) {
    TWebBrowserWithUI browser(nullptr);
    DOCHOSTUIINFO info{};
    const struct {
        bool scroll, flat, menu, border;
        DWORD flags;
        HRESULT menuAnswer;
    } cases[] = {
        {false, false, true, true, 0x8, S_FALSE},  // the tutorial windows' settings
        {true, false, true, true, 0x0, S_FALSE},
        {true, true, false, false, 0x84, S_OK},
        {false, true, true, false, 0x8C, S_FALSE},
    };
    for (const auto& c : cases) {
        browser.UISettings()->SetEnableScrollBars(c.scroll);
        browser.UISettings()->SetEnableFlatScrollBars(c.flat);
        browser.UISettings()->SetEnableContextMenu(c.menu);
        browser.UISettings()->SetEnable3DBorder(c.border);
        // Filled with ones first, so the check shows that GetHostInfo replaces the flags rather
        // than adding to them.
        info.dwFlags = 0xFFFF;
        EXPECT_EQ(browser.GetHostInfo(&info), S_OK);
        EXPECT_EQ(info.cbSize, 20u);
        EXPECT_EQ(info.dwFlags, c.flags);
        // S_OK tells the browser that the host has handled the menu, so none appears; S_FALSE lets
        // the browser show its own.
        EXPECT_EQ(browser.ShowContextMenu(0, nullptr, nullptr, nullptr), c.menuAnswer);
    }
    // Pointers that are not null to begin with prove that the calls write null into them.
    IDropTarget* drop = reinterpret_cast<IDropTarget*>(&info);
    EXPECT_EQ(browser.GetDropTarget(nullptr, &drop), S_FALSE);
    EXPECT_EQ(drop, nullptr);
    IDispatch* external = reinterpret_cast<IDispatch*>(&info);
    EXPECT_EQ(browser.GetExternal(&external), S_OK);
    EXPECT_EQ(external, nullptr);
    EXPECT_EQ(browser.GetExternal(nullptr), S_OK);
    EXPECT_EQ(browser.FilterDataObject(nullptr, nullptr), S_FALSE);
    EXPECT_EQ(browser.TranslateAccelerator(nullptr, nullptr, 0), S_FALSE);
    void* handler = nullptr;
    // The handler interface is this same object, cast to IDocHostUIHandler.
    EXPECT_EQ(browser.QueryInterface(IID_IDocHostUIHandler, &handler), S_OK);
    EXPECT_EQ(handler, static_cast<IDocHostUIHandler*>(&browser));
}

}  // namespace
