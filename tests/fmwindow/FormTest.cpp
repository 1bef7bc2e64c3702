// The main window's life: start-up drawing, settings at start and exit, the
// restore message and the remote control's message.
#include "FormFixture.h"

#include "fm/engine/CaptureInfo.h"
#include "fm/engine/MainInfo.h"
#include "fm/window/UIInfo.h"
#include "vcl/Forms.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

using namespace vcl;

namespace {

TEST_F(FormTest, StartUpShowsTheIdleRadioOnItsShapedSkin) {
    CreateForm();
    // MainView is a global, and after FormCreate it must point at the form itself, seen through
    // its TMainView base.
    EXPECT_EQ(MainView, static_cast<TMainView*>(Form));
    EXPECT_EQ(Form->FState, rsIdle);
    EXPECT_EQ(Form->FKeypadMode, kmNum);
    // FormCreate subclasses the form's window: its window procedure must now be MainWndProc.
    EXPECT_EQ(GetWindowLongA(Form->Handle(), GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&MainWndProc));
    // RegisterWindowMessageA returns the same number for the same name, so this checks that
    // FMRestoreMsg was registered under that name.
    EXPECT_EQ(FMRestoreMsg, RegisterWindowMessageA("Norvik_FM"));
    EXPECT_EQ(Form->ClientWidth(), 400);
    EXPECT_EQ(Form->ClientHeight(), 120);
    // With the fixture's default registry, a start shows no message box.
    EXPECT_TRUE(TakeBoxes().empty());

    // At idle the keypad is in kmNum mode, so the number keypad's normal image fills its place on
    // the skin.
    EXPECT_TRUE(SkinShows(Rect(318, 10, 393, 90), Form->ImageNumNormal, 0, 0));
    EXPECT_TRUE(SkinShows(Rect(162, 69, 173, 80), Form->ImageNumStatus, 0, 0));
    EXPECT_TRUE(SkinShows(Rect(147, 69, 158, 80), Form->ImageReceiveStatus, 0, 0));
    EXPECT_TRUE(SkinShowsButton(15, Form->ImageVolumeNormal));
    EXPECT_TRUE(SkinShowsButton(16, Form->ImageVolumeNormal));
    EXPECT_TRUE(SkinShowsButton(17, Form->ImageMuteOffNormal));
    EXPECT_TRUE(SkinShows(Rect(273, 22, 289, 64), Form->ImageVolumeFull, 0, 0));  // full volume
    EXPECT_TRUE(SkinShows(Rect(179, 56, 193, 70), Form->ImageFM, 0, 0));
    EXPECT_TRUE(SkinShows(Rect(193, 55, 263, 83), Form->ImageFrequency, 0, 0));
    EXPECT_TRUE(SkinShowsButton(1, Form->ImageOriginal));
    EXPECT_EQ(Form->LabelFrequency->Caption(), "88.0");
    // Buttons are numbered from 1 to FMButtonCount. Before any mouse move none is hot, and
    // HotButton stays 0.
    for (int n = 1; n <= FMButtonCount; ++n) EXPECT_FALSE(FMButtons[n].Hot) << n;
    EXPECT_EQ(HotButton, 0);

    // The window's shape: ten rectangles with cut corners and the last column outside.
    HRGN mask = Form->ImageWorkArea->GetMask()->Region();
    // This is an ASSERT so that the PtInRegion checks below never run on a null region.
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(PtInRegion(mask, 200, 60));
    // Corner (0,0) is cut away, x = 399 is the column outside the shape, and (398,119) lies in the
    // cut bottom-right corner.
    EXPECT_FALSE(PtInRegion(mask, 0, 0));
    EXPECT_FALSE(PtInRegion(mask, 399, 60));
    EXPECT_FALSE(PtInRegion(mask, 398, 119));
}

TEST_F(FormTest, ADamagedSettingsKeyIsReportedAndTheRadioStartsWithTheRest) {
    // M0 is 0x05F5E100 = 100000000. M1 is a string where a dword belongs, and that is the damaged
    // key.
    WriteRegistry("\"AudioPath\"=\"/rec/\"\n\"M0\"=dword:05f5e100\n\"M1\"=\"broken\"\n");
    CreateForm();
    const auto boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // A box line is "caption<TAB>text", so the part before the tab is the caption.
    EXPECT_EQ(boxes[0].substr(0, boxes[0].find('\t')), "Pellumo FM Radio");
    EXPECT_NE(boxes[0].find("M1"), std::string::npos) << boxes[0];
    ASSERT_NE(FMCaptureInfo, nullptr);
    // The damaged key does not stop the start: the capture graph still plays.
    EXPECT_EQ(FMCaptureInfo->FGraph->State(), dspack::gsPlaying);
    EXPECT_EQ(TheMainInfo->FMemo[0], 100000000);
    // The unreadable M1 takes 88000000, the same value that start-up shows as "88.0".
    EXPECT_EQ(TheMainInfo->FMemo[1], 88000000);
    EXPECT_TRUE(SkinShows(Rect(318, 10, 393, 90), Form->ImageNumNormal, 0, 0));

    DestroyForm();
    const std::string saved = ReadRegistry();
    EXPECT_NE(saved.find("\"M0\"=dword:05f5e100"), std::string::npos) << saved;
    // 0x053EC600 = 88000000, so at exit the default replaces the damaged value in the file.
    EXPECT_NE(saved.find("\"M1\"=dword:053ec600"), std::string::npos) << saved;  // repaired
}

TEST_F(FormTest, ExitSavesTheTunedFrequencyAsLastChannelAndStopsTheGraph) {
    CreateForm();
    // The digits are typed and then '\r' commits the entry: "103.3" tunes to 103300000 Hz.
    for (char key : std::string("103.3\r")) Form->HandleKey(key);
    EXPECT_EQ(FMCaptureInfo->FFrequency, 103300000u);
    EXPECT_TRUE(SkinShows(Rect(193, 55, 263, 83), Form->ImageFrequency, 0, 0));
    EXPECT_EQ(Form->LabelFrequency->Caption(), "103.3");
    const HWND wnd = Form->Handle();
    DestroyForm();
    // DestroyForm frees the capture info, the main info and the view, and the three globals are
    // back to null.
    EXPECT_EQ(FMCaptureInfo, nullptr);
    EXPECT_EQ(TheMainInfo, nullptr);
    EXPECT_EQ(MainView, nullptr);
    EXPECT_FALSE(IsWindow(wnd));
    // 0x06283BA0 = 103300000, the frequency tuned above.
    EXPECT_NE(ReadRegistry().find("\"LastChannel\"=dword:06283ba0"), std::string::npos) << ReadRegistry();
}

// The save at exit finds the file damaged since the start: it is moved
// aside, which is said on stderr (the save itself succeeds: no box), and the
// settings go to a new file.
TEST_F(FormTest, ARegistryDamagedBeforeExitIsSetAsideAndTheSettingsSavedAnew) {
    CreateForm();
    // The log is clear here, so any box taken after the exit would have come from the save.
    ASSERT_TRUE(TakeBoxes().empty());
    for (char key : std::string("103.3\r")) Form->HandleKey(key);
    const std::string damaged = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\n";
    const std::string file = std::getenv("PELLUMO_REGISTRY");
    std::ofstream(file) << damaged;
    testing::internal::CaptureStderr();
    DestroyForm();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(TakeBoxes().empty());
    const std::string aside = file + ".damaged-";
    // A rfind at position 0 that returns 0 means the message starts with this text.
    EXPECT_EQ(said.rfind("pellumo: The registry file " + file + " is damaged (line 3: ", 0), 0u) << said;
    const size_t at = said.find(aside);
    ASSERT_NE(at, std::string::npos) << said;
    // The name of the set-aside file runs from ".damaged-" up to the next space in the message.
    std::ifstream kept(said.substr(at, said.find(' ', at) - at));
    // The set-aside file keeps the damaged bytes unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), damaged);
    EXPECT_NE(ReadRegistry().find("\"LastChannel\"=dword:06283ba0"), std::string::npos) << ReadRegistry();
    EXPECT_EQ(FMCaptureInfo, nullptr);
    EXPECT_EQ(TheMainInfo, nullptr);
    EXPECT_EQ(MainView, nullptr);
}

TEST_F(FormTest, TheLastChannelIsTunedAtStart) {
    WriteRegistry("\"AudioPath\"=\"/rec/\"\n\"M0\"=dword:05f5e100\n\"M1\"=dword:05f5e100\n\"M2\"=dword:05f5e100\n"
                  "\"M3\"=dword:05f5e100\n\"M4\"=dword:05f5e100\n\"M5\"=dword:05f5e100\n\"M6\"=dword:05f5e100\n"
                  "\"M7\"=dword:05f5e100\n\"M8\"=dword:05f5e100\n\"M9\"=dword:05f5e100\n"
                  "\"LastChannel\"=dword:06283ba0\n");
    CreateForm();
    EXPECT_TRUE(TakeBoxes().empty());
    // Every memory key and LastChannel are valid (0x06283BA0 = 103300000), so the start shows no
    // box and tunes LastChannel.
    EXPECT_EQ(FMCaptureInfo->FFrequency, 103300000u);
    EXPECT_EQ(Form->LabelFrequency->Caption(), "103.3");
}

TEST_F(FormTest, RemoteCodesFiveAndSixStopAndRestartTheGraphAndOthersDoNothing) {
    CreateForm();
    const HWND wnd = Form->Handle();
    struct Case {
        WPARAM code;
        dspack::TGraphState state;
    };
    // Code 5 twice stays stopped. Codes 0, 11, 1 and -5 (cast, so a very large unsigned value)
    // leave the state alone.
    const Case cases[] = {{5, dspack::gsStopped}, {5, dspack::gsStopped}, {0, dspack::gsStopped},
                          {6, dspack::gsPlaying}, {11, dspack::gsPlaying}, {static_cast<WPARAM>(-5), dspack::gsPlaying},
                          {1, dspack::gsPlaying}, {5, dspack::gsStopped}, {6, dspack::gsPlaying}};
    for (const Case& c : cases) {
        // The window answers 0 to every code, including the ones it ignores.
        EXPECT_EQ(SendMessageA(wnd, WM_FMREMOTE, c.code, 0), 0) << c.code;
        EXPECT_EQ(FMCaptureInfo->FGraph->State(), c.state) << "after code " << c.code;
        // FSuspended is true exactly when the graph is stopped.
        EXPECT_EQ(FMCaptureInfo->FSuspended, c.state == dspack::gsStopped);
    }
    EXPECT_EQ(Form->FState, rsIdle);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(FormTest, TheRestoreMessageBringsTheMinimizedApplicationBack) {
    setenv("PELLUMO_TRAY", "yes", 1);
    CreateForm();
    Form->Show();
    const HWND wnd = Form->Handle();
    // This minimizes the application, not the form, so the check reads the application's handle.
    Application->Minimize();
    ASSERT_TRUE(IsIconic(Application->Handle()));
    // The restore message goes to the form's window and brings back both the application and the
    // form.
    EXPECT_EQ(SendMessageA(wnd, FMRestoreMsg, 0, 0), 0);
    EXPECT_FALSE(IsIconic(Application->Handle()));
    EXPECT_FALSE(IsIconic(wnd));
    EXPECT_TRUE(IsWindowVisible(wnd));
    // Sent while open, it changes nothing and is answered all the same.
    EXPECT_EQ(SendMessageA(wnd, FMRestoreMsg, 0, 0), 0);
    EXPECT_FALSE(IsIconic(wnd));
}

TEST_F(FormTest, TheBroadcastOfASecondStartIsLeftToTheClassLibrary) {
    CreateForm();
    const UINT watcher = RegisterWindowMessageA("NorvikWatcher");
    const HWND wnd = Form->Handle();
    // The form answers 0 to this message and changes neither its state nor its window.
    EXPECT_EQ(SendMessageA(wnd, watcher, 0, 0), 0);
    EXPECT_EQ(Form->FState, rsIdle);
    EXPECT_FALSE(IsIconic(wnd));
}

}  // namespace
