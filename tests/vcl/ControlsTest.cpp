// System colours, aligned controls and the application window's visibility,
// on the recording driver.
#include "vcl/Forms.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Panels.h"
#include "win32/window.h"

#include <gtest/gtest.h>

using namespace vcl;

namespace {

TEST(Colors, SystemColoursResolveToTheLightThemeAndPlainColoursStayAsTheyAre) {
    const struct {
        TColor color;
        COLORREF rgb;
    } cases[] = {
        {clBtnFace, RGB(212, 208, 200)},  {clBtnHighlight, RGB(255, 255, 255)}, {clBtnShadow, RGB(128, 128, 128)},
        {clWindow, RGB(255, 255, 255)},   {clWindowText, RGB(0, 0, 0)},         {clHighlight, RGB(49, 106, 197)},
        {clHighlightText, RGB(255, 255, 255)}, {clBtnText, RGB(0, 0, 0)},       {clGrayText, RGB(128, 128, 128)},
        {clBlack, RGB(0, 0, 0)},          {clNavy, RGB(0, 0, 128)},             {clSilver, RGB(192, 192, 192)},
        {static_cast<TColor>(0x800000FE), RGB(0, 0, 0)},  // no such system colour
    };
    for (const auto& c : cases) EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << c.color;
}

TPanel* AlignedPanel(TWinControl* parent, TAlign align, int left, int top, int width, int height) {
    auto* panel = new TPanel(parent);
    panel->SetBounds(left, top, width, height);
    panel->SetParent(parent);
    panel->SetAlign(align);
    return panel;
}

std::vector<TRect> BoundsOf(const std::vector<TPanel*>& panels) {
    std::vector<TRect> result;
    for (TPanel* p : panels) result.push_back(p->BoundsRect());
    return result;
}

// Top, bottom, left and right strips come off the client area in that
// order, whatever order they were made in; the client control gets the rest.
TEST(Align, EdgesTakeTheirStripsInTheClassLibrarysOrderAndTheClientTheRest) {
    auto* form = new TForm(Application);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(0, 0, 200, 100);
    TPanel* client = AlignedPanel(form, TAlign::alClient, 0, 0, 10, 10);
    TPanel* right = AlignedPanel(form, TAlign::alRight, 0, 0, 50, 10);
    TPanel* left = AlignedPanel(form, TAlign::alLeft, 0, 0, 40, 10);
    TPanel* bottom = AlignedPanel(form, TAlign::alBottom, 0, 0, 10, 30);
    TPanel* top = AlignedPanel(form, TAlign::alTop, 0, 0, 10, 20);
    const std::vector<TPanel*> all{top, bottom, left, right, client};

    const struct {
        const char* step;
        std::function<void()> change;
        std::vector<TRect> expected;  // top, bottom, left, right, client
    } steps[] = {
        {"built", [] {},
         {Rect(0, 0, 200, 20), Rect(0, 70, 200, 100), Rect(0, 20, 40, 70), Rect(150, 20, 200, 70), Rect(40, 20, 150, 70)}},
        {"form resized", [&] { form->SetBounds(0, 0, 300, 200); },
         {Rect(0, 0, 300, 20), Rect(0, 170, 300, 200), Rect(0, 20, 40, 170), Rect(250, 20, 300, 170), Rect(40, 20, 250, 170)}},
        {"top panel taller", [&] { top->SetHeight(50); },
         {Rect(0, 0, 300, 50), Rect(0, 170, 300, 200), Rect(0, 50, 40, 170), Rect(250, 50, 300, 170), Rect(40, 50, 250, 170)}},
        {"left panel hidden", [&] { left->Hide(); },
         {Rect(0, 0, 300, 50), Rect(0, 170, 300, 200), Rect(0, 50, 40, 170), Rect(250, 50, 300, 170), Rect(0, 50, 250, 170)}},
    };
    for (const auto& s : steps) {
        s.change();
        const std::vector<TRect> got = BoundsOf(all);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], s.expected[i]) << s.step << ", panel " << i << ": " << got[i].Left << "," << got[i].Top
                                             << "," << got[i].Right << "," << got[i].Bottom;
    }
    TObject::Free(form);
}

// Controls on one edge stack by their positions, inside the panel's border
// and bevels; one moved above the other takes the first place.
TEST(Align, ControlsOnOneEdgeStackByPositionInsideThePanelsBevels) {
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 200, 100);
    auto* host = new TPanel(form);
    host->SetParent(form);
    host->SetBevelOuter(bvRaised);
    host->SetBevelInner(bvLowered);
    host->SetBevelWidth(2);
    host->SetBorderWidth(1);
    host->SetBounds(0, 0, 120, 90);
    TPanel* a = AlignedPanel(host, TAlign::alTop, 0, 0, 10, 15);
    TPanel* b = AlignedPanel(host, TAlign::alTop, 0, 40, 10, 10);
    EXPECT_EQ(a->BoundsRect(), Rect(5, 5, 115, 20));
    EXPECT_EQ(b->BoundsRect(), Rect(5, 20, 115, 30));
    b->SetTop(0);
    EXPECT_EQ(b->BoundsRect(), Rect(5, 5, 115, 15));
    EXPECT_EQ(a->BoundsRect(), Rect(5, 15, 115, 30));
    TObject::Free(form);
}

// A point of a control lands on the screen where its form stands, through
// windowed and drawn parents, also after the window was moved behind the
// form's back (as the window manager or a drag does); a windowed child keeps
// its place in the form meanwhile.
std::pair<int, int> OnScreen(const TControl* control, TPoint p) {
    const TPoint s = control->ClientToScreen(p);
    return {s.X, s.Y};
}

TEST(ClientToScreen, AddsThePositionsOfTheParentsAndOfTheForm) {
    auto* form = new TForm(Application);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(300, 200, 200, 100);
    auto* panel = new TPanel(form);
    panel->SetBounds(10, 20, 100, 50);
    panel->SetParent(form);
    auto* image = new TImage(form);
    image->SetBounds(5, 7, 20, 20);
    image->SetParent(panel);
    const TPoint p{1, 2};

    EXPECT_EQ(OnScreen(form, p), std::make_pair(301, 202)) << "before the window exists";
    form->HandleNeeded();
    EXPECT_EQ(OnScreen(form, p), std::make_pair(301, 202));
    EXPECT_EQ(OnScreen(panel, p), std::make_pair(311, 222));
    EXPECT_EQ(OnScreen(image, p), std::make_pair(316, 229));

    SetWindowPos(form->Handle(), nullptr, 40, 60, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    Application->ProcessMessages();
    EXPECT_EQ(OnScreen(form, p), std::make_pair(41, 62));
    EXPECT_EQ(OnScreen(panel, p), std::make_pair(51, 82));
    EXPECT_EQ(OnScreen(image, p), std::make_pair(56, 89));
    EXPECT_EQ(panel->BoundsRect(), Rect(10, 20, 110, 70));
    TObject::Free(form);
}

// A window moved or sized behind the class library's back (by the display,
// a drag, another thread) gives its control bounds in the parent's client
// area, whatever caption and frames the form has, also in a nested panel;
// a form's bounds are on the screen.
TEST(Bounds, AWindowMovedBehindTheLibrarysBackGivesBoundsInItsParent) {
    for (TFormBorderStyle style : {TFormBorderStyle::bsNone, TFormBorderStyle::bsSingle, TFormBorderStyle::bsSizeable,
                                   TFormBorderStyle::bsToolWindow}) {
        SCOPED_TRACE(static_cast<int>(style));
        auto* form = new TForm(Application);
        form->SetBorderStyle(style);
        form->SetBounds(300, 200, 400, 300);
        auto* panel = new TPanel(form);
        panel->SetBounds(10, 20, 200, 150);
        panel->SetParent(form);
        auto* inner = new TPanel(form);
        inner->SetBounds(5, 6, 50, 40);
        inner->SetParent(panel);
        form->HandleNeeded();

        SetWindowPos(inner->Handle(), nullptr, 7, 8, 30, 20, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(panel->Handle(), nullptr, 12, 14, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(form->Handle(), nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Application->ProcessMessages();
        EXPECT_EQ(inner->BoundsRect(), Rect(7, 8, 37, 28));
        EXPECT_EQ(panel->BoundsRect(), Rect(12, 14, 212, 164));
        EXPECT_EQ(form->BoundsRect(), Rect(40, 60, 440, 360));
        TObject::Free(form);
    }
}

// The program has its taskbar button (the application window is visible)
// from the first showing of the main form; the notification icon's
// minimize hides it, with the minimized forms, and the restore brings them
// back. It never takes the
// activation from the forms.
TEST(ApplicationWindow, IsVisibleWhileTheProgramIsOnScreenAndNeverActive) {
    const HWND app = Application->Handle();
    TForm* main = nullptr;
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    main->Show();
    Application->ProcessMessages();
    EXPECT_TRUE(IsWindowVisible(app));
    EXPECT_EQ(GetActiveWindow(), main->Handle());

    // Into the notification area: the forms leave the taskbar too.
    Application->Minimize();
    ShowWindow(app, SW_HIDE);  // as the notification icon does
    EXPECT_FALSE(IsWindowVisible(app));
    EXPECT_FALSE(IsWindowVisible(main->Handle()));
    Application->Restore();
    EXPECT_TRUE(IsWindowVisible(app));
    EXPECT_FALSE(IsIconic(app));
    EXPECT_TRUE(IsWindowVisible(main->Handle()));
    EXPECT_FALSE(IsIconic(main->Handle()));
    EXPECT_NE(GetActiveWindow(), app);

    SetForegroundWindow(app);
    EXPECT_NE(GetActiveWindow(), app);
    TObject::Free(main);
}

}  // namespace
