// Forms, labels, timers and the application object, driven through the
// messages the display would send.
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Panels.h"
#include "vcl/StdCtrls.h"
#include "vcl/Thread.h"
#include "win32/driver/RecordingDriver.h"
#include "win32/window.h"
#include "tests/support/OwnProcess.h"
#include "tests/support/SessionEndSignal.h"
#include "tests/support/TestWorld.h"
#include "tests/support/Pump.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <stdlib.h>
#include <thread>

using namespace vcl;
using pellumo::testing::Pump;
using namespace pellumo::win32;

namespace {

// The test world's folder, set once in main before any test runs; the message box log sits in it.
std::string folder;

std::string LogFile() { return folder + "/messagebox.log"; }

// Returns the whole log, or an empty string when no box has written it since SetUp removed it.
std::string ReadLog() {
    std::ifstream in(LogFile());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A press and a release at one client point make a click; the pump lets every handler run before
// the caller looks at events.
void Click(HWND w, int x, int y) {
    DisplayInput(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    DisplayInput(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
}

// Filled by the TTestForm handlers in the order they fire, and cleared before each test.
std::vector<std::string> events;

// Borderless and 200 by 100, with its label at 10,10 to 60,30, so a click at 15,15 lands on the
// label and one at 150,80 on the bare form.
class TTestForm : public TForm {
public:
    explicit TTestForm(TComponent* AOwner) : TForm(AOwner) {
        SetBorderStyle(TFormBorderStyle::bsNone);
        SetCaption("Test Form");
        SetBounds(0, 0, 200, 100);
        Label = new TLabel(this);
        Label->SetParent(this);
        Label->SetBounds(10, 10, 50, 20);
        Label->SetCaption("label");
        // Both handlers read the label's caption, so the recorded events show the label still
        // stands when OnCreate and OnDestroy run.
        OnCreate = [this](TObject*) { events.push_back("create, label " + Label->Caption()); };
        OnDestroy = [this](TObject*) { events.push_back("destroy, label " + Label->Caption()); };
        OnClick = [](TObject*) { events.push_back("form click"); };
        OnClose = [](TObject*, TCloseAction&) { events.push_back("close"); };
    }
    TLabel* Label;
};

class Forms : public ::testing::Test {
protected:
    // Removing the log makes ReadLog see only the boxes of this test; the pump runs what earlier
    // tests left queued.
    void SetUp() override {
        events.clear();
        std::remove(LogFile().c_str());
        Pump();
        // A quit left from a test that closed a main form.
        MSG msg;
        // The filter takes only WM_QUIT, so any other message stays queued.
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
};

TEST_F(Forms, OnCreateRunsOnTheBuiltFormAndOnDestroyBeforeItIsTakenApart) {
    auto* form = Create<TTestForm>(Application);
    EXPECT_EQ(form->ClassName(), "TTestForm");
    HWND w = form->Handle();
    char name[32];
    GetClassNameA(w, name, sizeof name);
    EXPECT_STREQ(name, "TTestForm");
    EXPECT_EQ(FindWindowA("TTestForm", "Test Form"), w);
    // The application owns the form, so freeing it drops the application's component count by one.
    const int before = Application->ComponentCount();
    TObject::Free(form);
    EXPECT_EQ(Application->ComponentCount(), before - 1);
    EXPECT_EQ(events, (std::vector<std::string>{"create, label label", "destroy, label label"}));
    EXPECT_FALSE(IsWindow(w));
}

// A form's size holds the caption and frames of its border style; its
// client size is what they leave, before its window exists and after, and
// the controls aligned to it fill just that. A border style set after the
// size keeps the size and lays the controls out again.
TEST_F(Forms, TheClientSizeIsTheFormsSizeLessItsBorderStylesFrames) {
    // Each expected frame is built from the same metrics the window layer reports; bsSizeable, for
    // example, is 313 + 2 * SM_CXFRAME wide.
    const int caption = GetSystemMetrics(SM_CYCAPTION), small = GetSystemMetrics(SM_CYSMCAPTION),
              dialog = GetSystemMetrics(SM_CXDLGFRAME), sizing = GetSystemMetrics(SM_CXFRAME);
    struct Case {
        TFormBorderStyle style;
        int frameWidth, frameHeight;
    };
    const Case cases[] = {
        {TFormBorderStyle::bsNone, 0, 0},
        {TFormBorderStyle::bsDialog, 2 * dialog, 2 * dialog + caption},
        {TFormBorderStyle::bsSingle, 2 * dialog, 2 * dialog + caption},
        {TFormBorderStyle::bsSizeable, 2 * sizing, 2 * sizing + caption},
        {TFormBorderStyle::bsToolWindow, 2 * dialog, 2 * dialog + small},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        auto* form = Create<TForm>(Application);
        form->SetBorderStyle(c.style);
        auto* panel = new TPanel(form);
        panel->SetAlign(TAlign::alClient);
        panel->SetParent(form);
        // The client size is set after the border style, so the form grows by the frame and the
        // client panel gets exactly 313 by 214.
        form->SetClientWidth(313);
        form->SetClientHeight(214);
        EXPECT_EQ(form->Width(), 313 + c.frameWidth);
        EXPECT_EQ(form->Height(), 214 + c.frameHeight);
        RECT r;
        ASSERT_TRUE(GetClientRect(form->Handle(), &r));
        EXPECT_EQ(r.right, 313);
        EXPECT_EQ(r.bottom, 214);
        EXPECT_EQ(form->ClientWidth(), 313);
        EXPECT_EQ(form->ClientHeight(), 214);
        EXPECT_EQ(panel->Width(), 313);
        EXPECT_EQ(panel->Height(), 214);
        TObject::Free(form);

        // Here the outer size comes first: the border style set later keeps 313 by 214 outside and
        // the panel shrinks by the frame.
        form = Create<TForm>(Application);
        form->SetBounds(0, 0, 313, 214);
        panel = new TPanel(form);
        panel->SetAlign(TAlign::alClient);
        panel->SetParent(form);
        form->SetBorderStyle(c.style);
        EXPECT_EQ(form->Width(), 313);
        EXPECT_EQ(panel->Width(), 313 - c.frameWidth);
        EXPECT_EQ(panel->Height(), 214 - c.frameHeight);
        TObject::Free(form);
    }
}

TEST_F(Forms, TheLabelTakesTheClicksOnItAndTheFormTheRest) {
    auto* form = Create<TTestForm>(Application);
    form->Show();
    Pump();
    Click(form->Handle(), 15, 15);  // on the label, which has no handler
    // Only the create event is there, so a click on a label without a handler reaches no form
    // handler either.
    EXPECT_TRUE(events.size() == 1);
    Click(form->Handle(), 150, 80);
    EXPECT_EQ(events.back(), "form click");
    // Pressed on the label and released off it: no click anywhere.
    DisplayInput(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 15));
    DisplayInput(form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(150, 80));
    Pump();
    // Still the create event and the one form click.
    EXPECT_EQ(events.size(), 2u);
    TObject::Free(form);
}

TEST_F(Forms, ShowModalDisablesTheOtherWindowsUntilItEnds) {
    auto* owner = Create<TTestForm>(Application);
    owner->Show();
    auto* dialog = Create<TTestForm>(Application);
    bool ownerWasEnabled = true;
    // The timer fires inside the modal loop, so its handler sees the owner disabled, offers it a
    // press that must be dropped, and ends the dialog with mrOk.
    TTimer timer(nullptr);
    timer.SetInterval(10);
    timer.SetOnTimer([&](TObject*) {
        ownerWasEnabled = IsWindowEnabled(owner->Handle()) != FALSE;
        DisplayInput(owner->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 80));  // dropped
        dialog->SetModalResult(mrOk);
        timer.SetEnabled(false);
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_FALSE(ownerWasEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
    EXPECT_FALSE(IsWindowVisible(dialog->Handle()));
    Pump();
    EXPECT_EQ(std::count(events.begin(), events.end(), "form click"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "close"), 1);  // the dialog's close
    TObject::Free(dialog);
    TObject::Free(owner);
}

// A dialog would keep a program that is ending alive: none opens while a
// quit waits, once it has been taken, or after a session-end signal.
TEST_F(Forms, NoModalFormOpensWhileTheProgramEnds) {
    // Each path puts the program into its ending; every path runs in a child process so the
    // pending quit or the signal cannot end a later test.
    const struct {
        const char* name;
        std::function<void()> end;
    } paths[] = {
        {"a quit waits", [] { PostQuitMessage(0); }},
        {"the quit was taken",
         [] {
             PostQuitMessage(0);
             MSG msg;
             while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
             }
         }},
        {"a session-end signal", [] { pellumo::testing::RaiseSessionEndSignal(); }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        PELLUMO_IN_A_PROCESS_OF_ITS_OWN({
            auto* dialog = Create<TTestForm>(Application);
            bool shown = false;
            dialog->OnShow = [&](TObject*) { shown = true; };
            path.end();
            EXPECT_EQ(dialog->ShowModal(), mrCancel);
            EXPECT_FALSE(shown);
            EXPECT_FALSE(IsWindowVisible(dialog->Handle()));
            TObject::Free(dialog);
        });
    }
}

TEST_F(Forms, WhatAHandlerThrowsIsShownWithTheTitleAndTheProgramGoesOn) {
    // The title heads each logged box, a tab before the message.
    Application->SetTitle("Pellumo Keymentor");
    auto* form = Create<TTestForm>(Application);
    form->OnClick = [](TObject*) { throw Exception("Cannot allocate memory...."); };
    form->Label->OnClick = [](TObject*) { throw Exception("Label failed"); };
    form->Show();
    Click(form->Handle(), 150, 80);
    Click(form->Handle(), 15, 15);
    // A message already ending in a period keeps its own, as "Cannot allocate memory...." does;
    // "Label failed" gets one added.
    EXPECT_EQ(ReadLog(), "Pellumo Keymentor\tCannot allocate memory....\nPellumo Keymentor\tLabel failed.\n");
    EXPECT_TRUE(IsWindow(form->Handle()));
    TObject::Free(form);
}

TEST_F(Forms, ACloseRequestToTheMainFormRunsOnCloseAndEndsTheLoop) {
    TTestForm* main = nullptr;
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    main->Show();
    // The quit would end later tests' loops, so the close runs in a process of its own;
    // GetMessageA returns zero on WM_QUIT, leaving it in msg, and the count stops a loop that
    // never quits after 1000 messages.
    PELLUMO_IN_A_PROCESS_OF_ITS_OWN({
        DisplayCloseRequested(main->Handle());
        MSG msg;
        int handled = 0;
        while (GetMessageA(&msg, nullptr, 0, 0) && ++handled < 1000) DispatchMessageA(&msg);
        EXPECT_EQ(msg.message, WM_QUIT);
        EXPECT_EQ(events.back(), "close");
        EXPECT_TRUE(IsWindow(main->Handle()));  // the form lives until the application frees it
    });
    // Freeing the main form also clears the application's MainForm.
    TObject::Free(main);
    EXPECT_EQ(Application->MainForm(), nullptr);
}

// Stack timers with no owner; each is destroyed at the end of the test, after its last tick.
TEST_F(Forms, ATimerTicksOnTheGuiThreadWhileEnabled) {
    TTimer timer(nullptr);
    int ticks = 0;
    const DWORD gui = GetCurrentThreadId();
    timer.SetInterval(10);
    timer.SetOnTimer([&](TObject* Sender) {
        EXPECT_EQ(Sender, &timer);
        EXPECT_EQ(GetCurrentThreadId(), gui);
        // Disabling from inside the third tick must stop it, and 934 checks that no fourth one
        // came.
        if (++ticks == 3) timer.SetEnabled(false);
    });
    MSG msg;
    // At most 1000 messages, so a timer that never ticks fails the test instead of hanging it.
    for (int i = 0; i < 1000 && ticks < 3; ++i) {
        if (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
    }
    EXPECT_EQ(ticks, 3);
    // A timer started now ticks twice; the disabled one, due before it, stays silent.
    TTimer later(nullptr);
    int laterTicks = 0;
    later.SetInterval(10);
    later.SetOnTimer([&](TObject*) { ++laterTicks; });
    for (int i = 0; i < 1000 && laterTicks < 2; ++i) {
        if (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
    }
    EXPECT_EQ(laterTicks, 2);
    EXPECT_EQ(ticks, 3);
}

TEST_F(Forms, AnAutoSizedLabelIsAsLargeAsItsTextAndPaintsItsColour) {
    auto* form = Create<TTestForm>(Application);
    form->SetColor(clBlack);
    form->Label->Font()->SetName("Arial");
    // A negative height is the character height, so an auto-sized label must be at least 32 pixels
    // high.
    form->Label->Font()->SetHeight(-32);
    form->Label->Font()->SetStyle({fsBold});
    form->Label->Font()->SetColor(clWhite);
    form->Label->SetColor(clRed);
    // Taken with the short caption "label", so the longer one must widen it.
    const int shortWidth = form->Label->Width();
    form->Label->SetCaption("Pellumo Tuner Card");
    EXPECT_GT(form->Label->Width(), shortWidth);
    EXPECT_GE(form->Label->Height(), 32);
    form->Show();
    Pump();
    auto surface = WindowSurface(form->Handle());
    ASSERT_TRUE(surface);
    // One pixel in from the label's corner is inside the label's background; pixels are read as
    // 0xAARRGGBB.
    EXPECT_EQ(surface->row(form->Label->Top() + 1)[form->Label->Left() + 1], 0xFFFF0000u);  // label colour
    // Near the bottom right of the 200 by 100 form, off the label, so the form's colour.
    EXPECT_EQ(surface->row(95)[195], 0xFF000000u);                                           // form colour
    TObject::Free(form);
}

// The class library's main thread and the window layer's GUI thread are one,
// seen alike from every thread.
TEST_F(Forms, MainThreadIDIsTheGuiThreadForEveryThread) {
    const DWORD self = GetCurrentThreadId();
    EXPECT_EQ(MainThreadID(), self);
    EXPECT_TRUE(IsGuiThread());
    DWORD seen = 0;
    bool gui = true;
    // Joined at once, so seen and gui are written before the checks read them.
    std::thread([&] {
        seen = MainThreadID();
        gui = IsGuiThread();
    }).join();
    EXPECT_EQ(seen, self);
    EXPECT_FALSE(gui);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The world lives as long as main, so its folder stays for every test.
    pellumo::testing::TestWorld world("vcl-test");
    folder = world.Folder();
    // The recording driver wraps the desktop driver; DisplayInput, DisplayCloseRequested and
    // WindowSurface go through it.
    InstallDriver(std::make_unique<RecordingDriver>(MakeQtDesktopDriver()));
    // Initialized once before any test; each test then makes and frees its own forms.
    Application->Initialize();
    return RUN_ALL_TESTS();
}
