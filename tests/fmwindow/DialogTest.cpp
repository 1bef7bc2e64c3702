// The dialogs the window opens, and the remote control while the settings
// dialog is up on either page.
#include "FormFixture.h"

#include "fm/engine/CaptureInfo.h"
#include "fm/engine/MainInfo.h"
#include "fm/window/About.h"
#include "fm/window/Setup.h"
#include "fm/window/UIInfo.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "tests/support/Pump.h"

#include <filesystem>
#include <fstream>
#include <string>

using pellumo::testing::PumpUntil;
using namespace std::chrono_literals;
using namespace vcl;

namespace {

// Whether the recording holds a second of sound (16-bit stereo at 44.1 kHz) after its header.
bool ASecondRecorded() {
    // The error_code overload returns false for a file not yet created instead of throwing, so
    // PumpUntil can poll from the start. A second of sound is 44100 × 2 channels × 2 bytes =
    // 176400.
    std::error_code error;
    const auto size = std::filesystem::file_size(FMCaptureInfo->FFileName, error);
    return !error && size > 44 + 176400;
}

// Fixture for the dialog tests. A Soon callback runs while the modal dialog is up, records what it
// sees, and then closes the dialog so that the key or click that opened it returns.
class DialogTest : public FormTest {
protected:
    // Sends the code synchronously, so the dialog's reaction is in place when the call returns.
    // The tests expect 0 for each code they check.
    LRESULT Remote(WPARAM Code) { return SendMessageA(Form->Handle(), WM_FMREMOTE, Code, 0); }
    void CloseSetup() { SetupDlg->SetModalResult(mrCancel); }
    // What the dialog showed while it was open.
    struct Seen {
        // The defaults stand for a dialog that was never open: tab and row -1, graph
        // uninitialized.
        bool open = false;
        int tab = -1;
        int memoRow = -1;
        bool memoFocused = false;
        TRadioState state = rsIdle;
        dspack::TGraphState graph = dspack::gsUninitialized;
    };
    // Returns the defaults when no dialog exists. memoFocused is true only when a row is selected
    // and the list's focused item is that same row.
    Seen Look() {
        Seen s;
        s.open = SetupDlg != nullptr;
        if (!SetupDlg) return s;
        s.tab = SetupDlg->PageControl->TabIndex();
        s.memoRow = SetupDlg->MemoListView->ItemIndex();
        s.memoFocused = s.memoRow >= 0 && SetupDlg->MemoListView->ItemFocused() ==
                                              SetupDlg->MemoListView->Items()->Item(s.memoRow);
        s.state = Form->FState;
        s.graph = FMCaptureInfo->FGraph->State();
        return s;
    }
};

TEST_F(DialogTest, TheLetterLOpensThePlaylistPageWithTheRadioSilentMeanwhile) {
    CreateForm();
    Seen seen;
    Soon([&] {
        seen = Look();
        // The W pressed here would switch the keypad mode if it acted, and the check afterwards
        // shows the mode stayed on numbers.
        Form->HandleKey('W');  // no key acts while the dialog is up
        CloseSetup();
    });
    Form->HandleKey('l');
    EXPECT_TRUE(seen.open);
    EXPECT_EQ(seen.tab, 1);
    EXPECT_EQ(seen.state, rsDialog);
    // The graph is stopped while the dialog is up. After the dialog closes it plays again and the
    // state is back to idle.
    EXPECT_EQ(seen.graph, dspack::gsStopped);
    EXPECT_EQ(Form->FKeypadMode, kmNum);
    EXPECT_EQ(SetupDlg, nullptr);
    EXPECT_EQ(Form->FState, rsIdle);
    EXPECT_EQ(FMCaptureInfo->FGraph->State(), dspack::gsPlaying);
}

TEST_F(DialogTest, ADigitInSetMemoModeStoresThePresetAndOpensItsRow) {
    CreateForm();
    // Typing 103.3 followed by Enter tunes to 103.3 MHz, the frequency the preset then stores.
    for (char key : std::string("103.3\r")) Form->HandleKey(key);
    Seen seen;
    Soon([&] {
        seen = Look();
        CloseSetup();
    });
    // M enters set-memo mode. The 5 then stores the current frequency into preset 5, opens the
    // memo page at row 5, and leaves the keypad in plain memo mode with the timer off.
    Form->HandleKey('M');
    Form->HandleKey('5');
    EXPECT_EQ(TheMainInfo->FMemo[5], 103300000);
    EXPECT_EQ(seen.tab, 0);
    EXPECT_EQ(seen.memoRow, 5);
    EXPECT_TRUE(seen.memoFocused);
    EXPECT_EQ(Form->FKeypadMode, kmMemo);
    EXPECT_FALSE(Form->SetMemoTimer->Enabled());
    EXPECT_TRUE(SkinShows(Rect(162, 69, 173, 80), Form->ImageMemoStatus, 0, 0));
    EXPECT_TRUE(SkinShows(Rect(318, 10, 393, 90), Form->ImageMemoNormal, 0, 0));
}

TEST_F(DialogTest, ANonDigitInSetMemoModeOpensNoDialog) {
    CreateForm();
    // A dot in set-memo mode still ends the mode and goes back to memo. It opens no dialog, so the
    // state stays idle.
    Form->HandleKey('M');
    Form->HandleKey('.');
    EXPECT_EQ(Form->FKeypadMode, kmMemo);
    EXPECT_EQ(Form->FState, rsIdle);
}

TEST_F(DialogTest, TheSetupAndAboutButtonsOpenTheirDialogs) {
    CreateForm();
    Seen seen;
    Soon([&] {
        seen = Look();
        CloseSetup();
    });
    // The point (10,90) is the setup button and (10,105) the About button. Each is hovered first
    // so that the release acts on it.
    Form->ImageWorkAreaMouseMove(nullptr, {}, 10, 90);
    Form->ImageWorkAreaMouseUp(nullptr, TMouseButton::mbLeft, {}, 10, 90);
    EXPECT_EQ(seen.tab, 0);
    EXPECT_EQ(seen.memoRow, 0);

    // The About box is not the settings dialog: the state stays, and codes 5
    // and 6 still stop and restart the radio.
    bool aboutShown = false;
    TRadioState aboutState = rsDialog;
    dspack::TGraphState stopped = dspack::gsUninitialized;
    Soon([&] {
        aboutShown = AboutDlg != nullptr;
        aboutState = Form->FState;
        // Inside the About box, code 5 stops the graph and code 6 starts it again, each answering
        // 0.
        EXPECT_EQ(Remote(5), 0);
        stopped = FMCaptureInfo->FGraph->State();
        EXPECT_EQ(Remote(6), 0);
        if (AboutDlg) AboutDlg->SetModalResult(mrOk);
    });
    Form->ImageWorkAreaMouseMove(nullptr, {}, 10, 105);
    Form->ImageWorkAreaMouseUp(nullptr, TMouseButton::mbLeft, {}, 10, 105);
    EXPECT_TRUE(aboutShown);
    EXPECT_EQ(aboutState, rsIdle);
    EXPECT_EQ(stopped, dspack::gsStopped);
    EXPECT_EQ(AboutDlg, nullptr);
    EXPECT_EQ(FMCaptureInfo->FGraph->State(), dspack::gsPlaying);
}

// The main window's form gives its client area; the dialogs' forms give
// their whole size, caption and frame included, as the system's metrics
// say: what is left inside holds their controls, the About box's button in
// the middle.
TEST_F(DialogTest, EachFormHasTheSizeItsFormGivesFrameIncluded) {
    // The expected height below uses the horizontal frame width for the top and bottom edges, so
    // both metrics must be equal.
    const int frame = GetSystemMetrics(SM_CXDLGFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
    ASSERT_EQ(GetSystemMetrics(SM_CYDLGFRAME), frame);
    CreateForm();
    auto* about = vcl::Create<TAboutDlg>(Form);
    auto* setup = vcl::Create<TSetupDlg>(Form);
    struct Case {
        const char* name;
        TForm* form;
        int width, height;  // the whole window
        int frameWidth, frameHeight;
        TControl* lowest;  // the control that reaches furthest down
    };
    // The main window has no frame, so 400 by 120 is also its client area. Each dialog loses twice
    // the frame on each axis plus the caption height, and each case's lowest control must fit in
    // what remains.
    const Case cases[] = {
        {"main window", Form, 400, 120, 0, 0, Form->ImageWorkArea},
        {"About box", about, 308, 222, 2 * frame, 2 * frame + caption, about->Bevel2},
        {"settings dialog", setup, 446, 481, 2 * frame, 2 * frame + caption, setup->PageControl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT r;
        ASSERT_TRUE(GetWindowRect(c.form->Handle(), &r));
        EXPECT_EQ(r.right - r.left, c.width);
        EXPECT_EQ(r.bottom - r.top, c.height);
        ASSERT_TRUE(GetClientRect(c.form->Handle(), &r));
        EXPECT_EQ(r.right, c.width - c.frameWidth);
        EXPECT_EQ(r.bottom, c.height - c.frameHeight);
        EXPECT_EQ(c.form->ClientWidth(), r.right);
        EXPECT_EQ(c.form->ClientHeight(), r.bottom);
        EXPECT_LE(c.lowest->Top() + c.lowest->Height(), c.form->ClientHeight());
    }
    // The About button's centre must lie within two pixels of the client area's centre.
    const double button = about->Button1->Left() + about->Button1->Width() / 2.0;
    EXPECT_NEAR(button, about->ClientWidth() / 2.0, 2.0);
    TObject::Free(setup);
    TObject::Free(about);
}

TEST_F(DialogTest, RemoteCodesMoveThroughThePresetListAndPressOk) {
    CreateForm();
    std::vector<int> rows;
    dspack::TGraphState graph = dspack::gsUninitialized;
    Soon([&] {
        // ShowMemoList('8') opens row 8. Code 3 moves down to 9 and a second 3 leaves it at 9,
        // three 2s move up to 6, and codes 5 to 8 leave the row alone.
        for (WPARAM code : {3, 3, 2, 2, 2, 5, 6, 7, 8}) {
            EXPECT_EQ(Remote(code), 0);
            rows.push_back(SetupDlg->MemoListView->ItemIndex());
        }
        graph = FMCaptureInfo->FGraph->State();
        // The graph is playing again once ShowMemoList returns.
        Remote(4);  // Enter for "OK": the dialog closes through its button
    });
    Form->ShowMemoList('8');
    EXPECT_EQ(rows, (std::vector<int>{9, 9, 8, 7, 6, 6, 6, 6, 6}));
    EXPECT_EQ(graph, dspack::gsStopped);  // 5 and 6 leave the dialog's stop alone
    EXPECT_EQ(SetupDlg, nullptr);
    EXPECT_EQ(FMCaptureInfo->FGraph->State(), dspack::gsPlaying);
}

TEST_F(DialogTest, CodeOneTunesTheSelectedPresetAndCloses) {
    CreateForm();
    // Preset 2 holds 103.3 MHz. The dialog opens on row 2, and code 1 tunes that preset.
    TheMainInfo->FMemo[2] = 103300000;
    Soon([&] { Remote(1); });
    Form->ShowMemoList('2');
    EXPECT_EQ(SetupDlg, nullptr);
    EXPECT_EQ(FMCaptureInfo->FFrequency, 103300000u);
}

TEST_F(DialogTest, APresetTunedFromTheDialogIsWhatTheDisplayShows) {
    CreateForm();
    ASSERT_EQ(Form->LabelFrequency->Caption(), "88.0");
    TheMainInfo->FMemo[3] = 108000000;
    Soon([&] {
        // Selecting row 3 and double-clicking it tunes that preset and closes the dialog.
        SetupDlg->MemoListView->SetItemIndex(3);
        SetupDlg->MemoListViewDblClick(SetupDlg->MemoListView);
    });
    Form->ImageWorkAreaMouseMove(nullptr, {}, 10, 90);  // the setup button
    Form->ImageWorkAreaMouseUp(nullptr, TMouseButton::mbLeft, {}, 10, 90);
    ASSERT_EQ(SetupDlg, nullptr);
    EXPECT_EQ(FMCaptureInfo->FFrequency, 108000000u);

    // Drawing the tuned frequency afresh changes nothing on the skin.
    TBitmap shown;
    // Copies the skin before the redraw. Every pixel of the display area, x 193 to 262 and y 55 to
    // 82, must be unchanged after DrawFrequency.
    shown.Assign(Form->ImageWorkArea->Picture()->Bitmap());
    Form->DrawFrequency();
    EXPECT_EQ(Form->LabelFrequency->Caption(), "108.0");
    TCanvas* skin = Form->ImageWorkArea->Picture()->Bitmap()->Canvas();
    for (int y = 55; y < 83; ++y)
        for (int x = 193; x < 263; ++x)
            ASSERT_EQ(shown.Canvas()->Pixels(x, y), skin->Pixels(x, y)) << "display pixel " << x << ", " << y;
}

TEST_F(DialogTest, AStoppedRecordingIsListedAndCodeNineHidesIt) {
    CreateForm();
    // SetUp pointed HOME at the test's folder and created this record folder in it.
    const std::string music = std::string(std::getenv("HOME")) + "/Music/";
    Form->HandleKey('R');
    ASSERT_TRUE(FMCaptureInfo->FRecording);
    // Waits until more than a second of audio is written, so the stop has a file with sound to
    // list.
    ASSERT_TRUE(PumpUntil(ASecondRecorded));

    std::vector<int> rows;
    int tab = -1;
    TRadioState state = rsIdle;
    Soon([&] {
        tab = SetupDlg->PageControl->TabIndex();
        state = Form->FState;
        rows.push_back(SetupDlg->PlayListView->Items()->Count());
        for (WPARAM code : {3, 9}) {
            EXPECT_EQ(Remote(code), 0) << code;
            rows.push_back(SetupDlg->PlayListView->Items()->Count());
        }
        CloseSetup();
    });
    // S stops the recording and opens the playlist page with it as the only row. Code 3 selects it
    // and code 9 hides it.
    Form->HandleKey('S');
    EXPECT_EQ(tab, 1);
    EXPECT_EQ(state, rsDialog);
    EXPECT_EQ(rows, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(Form->FState, rsIdle);
    EXPECT_FALSE(FMCaptureInfo->FRecording);
    // Hiding writes the file name into the registry's hide list. The file itself stays, so exactly
    // one wav remains in the folder.
    EXPECT_NE(ReadRegistry().find(".wav"), std::string::npos);  // in the hide list, not deleted
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(music)) files += entry.path().extension() == ".wav";
    EXPECT_EQ(files, 1);
}

TEST_F(DialogTest, CodesOneSevenAndEightPlayPauseAndStopTheSelectedRecording) {
    CreateForm();
    Form->HandleKey('R');
    ASSERT_TRUE(FMCaptureInfo->FRecording);
    ASSERT_TRUE(PumpUntil(ASecondRecorded));
    std::vector<bool> pauseEnabled;
    Soon([&] {
        // After 3 selects the recording, 1 plays it and enables Pause, 7 pauses and disables
        // Pause, a second 7 resumes, and 8 stops.
        for (WPARAM code : {3, 1, 7, 7, 8}) {
            EXPECT_EQ(Remote(code), 0) << code;
            pauseEnabled.push_back(SetupDlg->btnPause->Enabled());
        }
        CloseSetup();
    });
    Form->HandleKey('S');
    EXPECT_EQ(pauseEnabled, (std::vector<bool>{false, true, false, true, false}));
}

TEST_F(DialogTest, CodeTenHidesTheWholePlaylistFromEitherPage) {
    CreateForm();
    const std::string music = std::string(std::getenv("HOME")) + "/Music/";
    // Two minimal wav files in the record folder give the playlist two rows. ShowMemoList opens
    // the memo page, yet code 10 still clears the playlist.
    std::ofstream(music + "a.wav") << "RIFF";
    std::ofstream(music + "b.wav") << "RIFF";
    int before = -1, after = -1;
    Soon([&] {
        before = SetupDlg->PlayListView->Items()->Count();
        Remote(10);
        after = SetupDlg->PlayListView->Items()->Count();
        CloseSetup();
    });
    Form->ShowMemoList('0');
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 0);
    const std::string registry = ReadRegistry();
    EXPECT_NE(registry.find("a.wav"), std::string::npos);
    EXPECT_NE(registry.find("b.wav"), std::string::npos);
}

}  // namespace
