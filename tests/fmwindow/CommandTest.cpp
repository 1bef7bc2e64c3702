// The commands: keys by radio state and keypad mode, the mouse over the
// skin's buttons, the volume bar, seek with its cancel, recording.
#include "FormFixture.h"

#include "fm/engine/CaptureInfo.h"
#include "fm/engine/MainInfo.h"
#include "fm/window/Setup.h"
#include "fm/window/UIInfo.h"
#include "vcl/Forms.h"
#include "win32/window.h"
#include "tests/support/Pump.h"

#include <string>

using pellumo::testing::PumpUntil;
using namespace std::chrono_literals;
using namespace vcl;

namespace {

// Fixture for the command tests. Its helpers call the form's mouse handlers directly and compare
// the skin bitmap with the source images, so each check reads what the window painted.
class CommandTest : public FormTest {
protected:
    // Move passes no shift state, so the handler sees a plain hover. Down passes ssLeft, which
    // matches a left press.
    void Move(int X, int Y) { Form->ImageWorkAreaMouseMove(nullptr, {}, X, Y); }
    void Down(int X, int Y) { Form->ImageWorkAreaMouseDown(nullptr, TMouseButton::mbLeft, {ssLeft}, X, Y); }
    void Up(int X, int Y) { Form->ImageWorkAreaMouseUp(nullptr, TMouseButton::mbLeft, {}, X, Y); }
    // Click always moves first, so the button under the point is hot before the press, as a real
    // mouse would make it.
    void Click(int X, int Y) {
        Move(X, Y);
        Down(X, Y);
        Up(X, Y);
    }
    // Two pixels in from the top-left corner lands inside the button without depending on its
    // size.
    static TPoint Inside(int Button) {
        const RECT& a = FMButtons[Button].Area;
        return Point(a.left + 2, a.top + 2);
    }
    ::testing::AssertionResult VolumeBarAt(int Top) {
        // Top is the row, counted from 22, where the full bar begins. Rows 22 to 22+min(Top,42)
        // must show the empty image, and rows from 22+Top down to 64 must show the full image read
        // from the same offset. Top 0 is a full bar; a Top of 42 or more is all empty, so 43
        // checks only the empty part.
        if (Top > 0) {
            auto empty = SkinShows(Rect(273, 22, 289, 22 + std::min(Top, 42)), Form->ImageVolumeEmpty, 0, 0);
            if (!empty) return empty;
        }
        if (Top < 42) return SkinShows(Rect(273, 22 + Top, 289, 64), Form->ImageVolumeFull, 0, Top);
        return ::testing::AssertionSuccess();
    }
    // The look expected once a command has finished: idle state, no sliding text, the receive
    // icon, buttons 1 to 30 all enabled, button 6 in its plain look and the keypad in number mode.
    void ExpectIdleLook() {
        EXPECT_EQ(Form->FState, rsIdle);
        EXPECT_FALSE(Form->SlidingText1->Active());
        EXPECT_TRUE(SkinShows(Rect(147, 69, 158, 80), Form->ImageReceiveStatus, 0, 0));
        for (int n = 1; n <= 30; ++n) EXPECT_FALSE(FMButtons[n].Disabled) << "button " << n;
        EXPECT_TRUE(SkinShowsButton(6, Form->ImageOriginal));
        EXPECT_TRUE(SkinShowsButton(20, Form->ImageNumNormal));
    }
};

TEST_F(CommandTest, KeypadModesFollowTheLettersInEitherCaseAndTheTimer) {
    CreateForm();
    struct Step {
        char key;
        TKeypadMode mode;
        TImage* icon;
    };
    // Lower-case w goes to memo mode and upper-case W goes back to numbers. Either m or M enters
    // set-memo mode, where W, M and an unknown x all leave the mode unchanged. The keypad area
    // shows the number image only in number mode and the memo image in both memo modes.
    const Step steps[] = {{'w', kmMemo, Form->ImageMemoStatus},       {'W', kmNum, Form->ImageNumStatus},
                          {'m', kmSetMemo, Form->ImageSetMemoStatus}, {'W', kmSetMemo, Form->ImageSetMemoStatus},
                          {'M', kmSetMemo, Form->ImageSetMemoStatus}, {'x', kmSetMemo, Form->ImageSetMemoStatus}};
    for (const Step& s : steps) {
        Form->HandleKey(s.key);
        EXPECT_EQ(Form->FKeypadMode, s.mode) << s.key;
        EXPECT_TRUE(SkinShows(Rect(162, 69, 173, 80), s.icon, 0, 0)) << s.key;
        EXPECT_TRUE(SkinShows(Rect(318, 10, 393, 90), s.mode == kmNum ? Form->ImageNumNormal : Form->ImageMemoNormal,
                              0, 0))
            << s.key;
    }
    EXPECT_TRUE(Form->SetMemoTimer->Enabled());
    // Set-memo mode runs a timer. Firing its handler by hand drops back to plain memo mode and
    // stops the timer.
    Form->SetMemoTimerTimer(Form->SetMemoTimer);
    EXPECT_EQ(Form->FKeypadMode, kmMemo);
    EXPECT_FALSE(Form->SetMemoTimer->Enabled());
    EXPECT_TRUE(SkinShows(Rect(162, 69, 173, 80), Form->ImageMemoStatus, 0, 0));
}

TEST_F(CommandTest, AKeyWhileTheDialogIsOpenDoesNothingAtAll) {
    CreateForm();
    Form->FState = rsDialog;
    // When idle, each of these keys would change something: a digit the input, W the keypad mode,
    // R the recording. In the dialog state none of them does.
    for (char key : std::string("1W*RBm")) Form->HandleKey(key);
    EXPECT_TRUE(TheMainInfo->FInput.empty());
    EXPECT_EQ(Form->FKeypadMode, kmNum);
    EXPECT_FALSE(FMCaptureInfo->FRecording);
    EXPECT_EQ(Form->LabelFrequency->Caption(), "88.0");
    Form->FState = rsIdle;
}

TEST_F(CommandTest, ASixthTypedCharacterLeavesTheDisplayAsItWas) {
    CreateForm();
    for (char key : std::string("103.3")) Form->HandleKey(key);
    EXPECT_TRUE(SkinShows(Rect(193, 55, 263, 83), Form->ImageFrequency, 0, 0));
    // Blanking the source image means any redraw of the display would now copy the blank.
    Form->ImageFrequency->Canvas()->FillRect(Rect(0, 0, 70, 28));  // what a redraw would copy
    Form->HandleKey('3');
    EXPECT_EQ(TheMainInfo->FInput, "103.33");
    // The skin no longer matches the blanked source, so the sixth character caused no redraw even
    // though the input grew.
    EXPECT_FALSE(SkinShows(Rect(193, 55, 263, 83), Form->ImageFrequency, 0, 0));
}

TEST_F(CommandTest, HoverFollowsTheMouseAndSkipsTheVolumeBarAndDisabledButtons) {
    CreateForm();
    // The point (10,75) lies on button 1 and (140,100) on button 8. Moving from one to the other
    // restores the first button's plain look.
    Move(10, 75);
    EXPECT_EQ(HotButton, 1);
    EXPECT_TRUE(SkinShowsButton(1, Form->ImageMouseMoveOver));
    Move(140, 100);
    EXPECT_EQ(HotButton, 8);
    EXPECT_TRUE(SkinShowsButton(1, Form->ImageOriginal));
    EXPECT_TRUE(SkinShowsButton(8, Form->ImageMouseMoveOver));
    Move(280, 30);  // the volume bar has no hover look and keeps the last one
    // Over the bar HotButton becomes 14, yet button 8 keeps its hover look.
    EXPECT_EQ(HotButton, 14);
    EXPECT_TRUE(SkinShowsButton(8, Form->ImageMouseMoveOver));
    // The point (325,15) is on keypad button 20, whose hover image comes from the keypad set.
    // Leaving button 8 restores its plain look.
    Move(325, 15);
    EXPECT_TRUE(SkinShowsButton(8, Form->ImageOriginal));
    EXPECT_TRUE(SkinShowsButton(20, Form->ImageNumMouseOver));
    // With button 9 disabled, the point (160,100) counts as no button. HotButton is 0, button 9 is
    // not marked hot, and button 20 loses its hover look.
    FMButtons[9].Disabled = true;
    Move(160, 100);
    EXPECT_EQ(HotButton, 0);
    EXPECT_FALSE(FMButtons[9].Hot);
    EXPECT_TRUE(SkinShowsButton(20, Form->ImageNumNormal));
    Up(160, 100);  // a release over the disabled button runs nothing
    // The form starts at 88 MHz, so an unchanged value shows that no tuning command ran.
    EXPECT_EQ(FMCaptureInfo->FFrequency, 88000000u);
}

TEST_F(CommandTest, PressAndReleaseLooksAndTheKeysTheyRun) {
    CreateForm();
    // Keypad button 29 types a dot and button 20 a 1. The press shows the keypad's pressed image
    // and the release shows its normal one.
    const TPoint dot = Inside(29);
    Move(dot.X, dot.Y);
    Down(dot.X, dot.Y);
    EXPECT_TRUE(SkinShowsButton(29, Form->ImageNumMouseDown));
    Up(dot.X, dot.Y);
    EXPECT_TRUE(SkinShowsButton(29, Form->ImageNumNormal));
    EXPECT_EQ(TheMainInfo->FInput, ".");

    const TPoint one = Inside(20);
    Click(one.X, one.Y);
    EXPECT_EQ(TheMainInfo->FInput, ".1");

    // PumpUntil waits for the new level. The setup starts at full volume, so one step down is
    // level 10, where the full bar starts three rows down.
    const int32_t before = TheMainInfo->FVolume;
    const TPoint down = Inside(16);
    Click(down.X, down.Y);
    EXPECT_TRUE(SkinShowsButton(16, Form->ImageVolumeDown));  // kept until the mouse moves
    EXPECT_TRUE(PumpUntil([&] { return TheMainInfo->FVolume == before - VolumeStep; })) << before;
    EXPECT_TRUE(VolumeBarAt(3));  // level 10

    const TPoint mute = Inside(17);
    // Button 17 toggles mute. Once muted it shows the mute-on image, and hovering over it then
    // switches to the mute-on hover image.
    Click(mute.X, mute.Y);
    EXPECT_TRUE(PumpUntil([] { return TheMainInfo->FMute; }));
    EXPECT_TRUE(SkinShowsButton(17, Form->ImageMuteOnNormal));
    Move(mute.X, mute.Y);
    EXPECT_TRUE(SkinShowsButton(17, Form->ImageMuteOnMoveOver));
}

TEST_F(CommandTest, AClickOnTheVolumeBarSetsTheLevelOfItsHeight) {
    CreateForm();
    struct Case {
        int y;
        int volume;
        int top;
    };
    // Each row pairs a click height with the volume and bar top it gives. The volumes are
    // multiples of 5957: 35742 is 6 steps and 53613 is 9, and their tops 19 and 7 equal 43 minus 4
    // per step. Row 22 gives the full 65527 with top 0, and row 64 gives 0 with an empty bar.
    const Case cases[] = {{43, 35742, 19}, {22, 65527, 0}, {64, 0, 43}, {30, 53613, 7}};
    for (const Case& c : cases) {
        Click(280, c.y);
        EXPECT_TRUE(PumpUntil([&] { return TheMainInfo->FVolume == c.volume; })) << c.y;
        EXPECT_TRUE(VolumeBarAt(c.top)) << c.y;
    }
}

TEST_F(CommandTest, TheVolumeBarFillsFromTheBottomInElevenSteps) {
    CreateForm();
    // Levels are drawn in whole steps of 5957, rounded down. So 5956 is still step 0 and empty
    // (43), 5957 is step 1 (top 39), and 59570 is step 10 (top 3). Out-of-range values are drawn
    // at the ends: -1 as empty and 65536 as full.
    const std::pair<int, int> cases[] = {{-1, 43}, {0, 43}, {5956, 43}, {5957, 39},
                                         {59570, 3}, {65527, 0}, {65536, 0}};
    for (const auto& [volume, top] : cases) {
        TheMainInfo->FVolume = volume;
        Form->DrawVolume();
        EXPECT_TRUE(VolumeBarAt(top)) << volume;
    }
}

TEST_F(CommandTest, ASeekFindsTheNextStationAndPutsTheWindowBack) {
    // The card gets one station at 88.2 MHz, so a seek upward from 88.0 stops there.
    UseCard("station 88.2 tone\n");
    CreateForm();
    // Entering memo mode first shows that a finished seek puts the keypad back into number mode.
    Form->HandleKey('w');
    Form->HandleKey('f');
    EXPECT_EQ(FMCaptureInfo->FFrequency, 88200000u);
    EXPECT_EQ(Form->FKeypadMode, kmNum);
    EXPECT_EQ(Form->LabelFrequency->Caption(), "88.2");
    ExpectIdleLook();
}

TEST_F(CommandTest, TheSameSeekKeyCancelsTheRunningSeekAndTheOtherDoesNot) {
    CreateForm();  // no stations: every step ends a pass and handles the messages
    PostMessageA(Form->Handle(), WM_CHAR, 'F', 0);  // the other direction: ignored
    PostMessageA(Form->Handle(), WM_CHAR, 'R', 0);  // not idle: ignored
    PostMessageA(Form->Handle(), WM_CHAR, 'b', 0);  // cancels
    // HandleKey runs the seek down and returns only after it ends. While stepping, it handles the
    // three posted characters in order: upper F is ignored as the other direction, R is refused
    // because the state is not idle, and lower b cancels because it matches B in either case.
    Form->HandleKey('B');
    EXPECT_FALSE(TheMainInfo->FSearching);
    EXPECT_FALSE(FMCaptureInfo->FRecording);
    // The cancel lands between 87.5 MHz and the start at 88.0.
    EXPECT_LT(FMCaptureInfo->FFrequency, 88000000u);
    EXPECT_GE(FMCaptureInfo->FFrequency, 87500000u);
    ExpectIdleLook();
}

TEST_F(CommandTest, TheEndOfTheSessionCancelsASeekThatWouldNeverEnd) {
    CreateForm();  // no stations: the seek walks the band until it is cancelled
    bool searchingAfterRefusedEnd = false;
    // Soon runs the callback from a timer while the seek's own loop handles messages.
    Soon([&] {
        // An end that the session manager called off leaves the seek running.
        pellumo::win32::EndSession(false);
        searchingAfterRefusedEnd = TheMainInfo->FSearching;
        pellumo::win32::QueryEndSession();
        pellumo::win32::EndSession(true);
    });
    // With no station, the seek upward never ends on its own. HandleKey returns only once the
    // session end cancels it.
    Form->HandleKey('F');
    EXPECT_TRUE(searchingAfterRefusedEnd);
    EXPECT_FALSE(TheMainInfo->FSearching);
    ExpectIdleLook();
}

TEST_F(CommandTest, ARecordingStartedAfterACancelSurvivesTheEndOfTheSeek) {
    CreateForm();
    // The first posted F cancels the seek that this HandleKey starts. The R after it then starts a
    // recording, which is still running when the seek has ended.
    PostMessageA(Form->Handle(), WM_CHAR, 'F', 0);
    PostMessageA(Form->Handle(), WM_CHAR, 'R', 0);
    Form->HandleKey('F');
    EXPECT_TRUE(FMCaptureInfo->FRecording);
    EXPECT_EQ(Form->FState, rsRecording);
    EXPECT_TRUE(Form->SlidingText1->Active());
    EXPECT_TRUE(FMButtons[2].Disabled);
    EXPECT_TRUE(SkinShows(Rect(147, 69, 158, 80), Form->ImageRecordStatus, 0, 0));
    FMCaptureInfo->StopRecord();
}

TEST_F(CommandTest, RecordingDisablesTheButtonsItMustAndRefusesOtherCommands) {
    CreateForm();
    Form->HandleKey('r');
    // The audio path is printed on failure to help find why the recording did not start.
    ASSERT_TRUE(FMCaptureInfo->FRecording) << TheMainInfo->FAudioPath;
    EXPECT_EQ(Form->FState, rsRecording);
    EXPECT_EQ(Form->SlidingText1->Text(), "Recording");
    EXPECT_TRUE(SkinShows(Rect(147, 69, 158, 80), Form->ImageRecordStatus, 0, 0));
    for (int n = 1; n <= 30; ++n) {
        // Buttons 2, 6 to 11, 13 and 18 to 30 are disabled while recording, which includes every
        // keypad button. Buttons 1, 3 to 5, 12 and 14 to 17 stay usable.
        const bool off = n == 2 || (n >= 6 && n <= 11) || n == 13 || n >= 18;
        EXPECT_EQ(FMButtons[n].Disabled, off) << "button " << n;
    }
    EXPECT_TRUE(SkinShowsButton(10, Form->ImageDisable));
    EXPECT_TRUE(SkinShowsButton(25, Form->ImageDisable));
    EXPECT_TRUE(SkinShowsButton(12, Form->ImageOriginal));

    // Each of these keys acts when idle. While recording, none of them changes the state, keypad
    // mode, mute or input.
    for (char key : std::string("RWUBm1*")) Form->HandleKey(key);
    EXPECT_EQ(Form->FState, rsRecording);
    EXPECT_EQ(Form->FKeypadMode, kmNum);
    EXPECT_FALSE(TheMainInfo->FMute);
    EXPECT_TRUE(TheMainInfo->FInput.empty());
    FMCaptureInfo->StopRecord();
}

TEST_F(CommandTest, ARecordingThatCannotStartLeavesTheWindowIdle) {
    // The card makes setting the output file name fail with E_FAIL, so the recording cannot start.
    UseCard("fail setfilename E_FAIL\n");
    CreateForm();
    Form->HandleKey('R');
    EXPECT_FALSE(FMCaptureInfo->FRecording);
    // Exactly one message box is logged, and it carries the file name error.
    const auto boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Cannot set output filename..."), std::string::npos);
    ExpectIdleLook();
    // The graph is back to playing after the failed start. The key u then tunes up from 88.0 to
    // 88.1.
    EXPECT_EQ(FMCaptureInfo->FGraph->State(), dspack::gsPlaying);
    Form->HandleKey('u');  // commands act again
    EXPECT_EQ(FMCaptureInfo->FFrequency, 88100000u);
}

// The recording stopped and the playlist closed from the keyboard: the mouse
// has not moved since, and a click takes its button from where it is, not
// from the record button that was hot before.
TEST_F(CommandTest, AClickWithoutAMoveBeforeItActsWhereItIs) {
    CreateForm();
    Form->HandleKey('r');
    ASSERT_TRUE(FMCaptureInfo->FRecording);
    Soon([] { SetupDlg->Close(); });
    Form->HandleKey('s');
    ASSERT_FALSE(FMCaptureInfo->FRecording);

    // Down and up at (230,70) come with no move before them. The point is on the display, so
    // nothing runs, not even the record button that was hot before.
    Down(230, 70);  // the frequency display: no button
    Up(230, 70);
    EXPECT_FALSE(FMCaptureInfo->FRecording);
    EXPECT_EQ(Form->FState, rsIdle);
    const TPoint up = Inside(9);
    // Button 9 is pressed without a move as well. Its pressed image shows, and its release tunes
    // up to 88.1 MHz.
    Down(up.X, up.Y);
    EXPECT_TRUE(SkinShowsButton(9, Form->ImageMouseDown));
    Up(up.X, up.Y);
    EXPECT_EQ(FMCaptureInfo->FFrequency, 88100000u);
    EXPECT_FALSE(FMCaptureInfo->FRecording);
}

// A graph that will not stop records on: the window keeps showing the
// recording (no playlist opens), and a stop that works ends it.
TEST_F(CommandTest, ARecordingWhoseGraphWillNotStopKeepsItsLook) {
    CreateForm();
    Form->HandleKey('r');
    ASSERT_TRUE(FMCaptureInfo->FRecording);
    // The stop failure is set only after the recording has started.
    UseCard("fail stop E_FAIL\n");
    bool playlistOpened = false;
    Soon([&] {
        // With a stop that fails, no dialog is expected, so the callback only records whether one
        // opened.
        if (!SetupDlg) return;
        playlistOpened = true;
        SetupDlg->Close();
    });
    Form->HandleKey('s');
    EXPECT_TRUE(FMCaptureInfo->FRecording);
    EXPECT_EQ(Form->FState, rsRecording);
    EXPECT_EQ(Form->SlidingText1->Text(), "Recording");
    EXPECT_TRUE(SkinShows(Rect(147, 69, 158, 80), Form->ImageRecordStatus, 0, 0));
    EXPECT_TRUE(FMButtons[2].Disabled);
    EXPECT_FALSE(playlistOpened);

    // Clearing the card's extra lines lets the next stop succeed. This time the playlist opens and
    // is closed.
    UseCard("");
    Soon([] { SetupDlg->Close(); });
    Form->HandleKey('s');
    EXPECT_FALSE(FMCaptureInfo->FRecording);
    ExpectIdleLook();
}

}  // namespace
