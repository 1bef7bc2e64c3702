// The settings dialog on the engine and the simulated card, in a private
// world: registry file, session folder, card file, record folder.
#include "dshow/Card.h"
#include "fm/engine/CaptureInfo.h"
#include "fm/engine/MainInfo.h"
#include "fm/engine/PlaybackInfo.h"
#include "fm/window/About.h"
#include "fm/window/Setup.h"
#include "vcl/FileCtrl.h"
#include "vcl/Registry.h"
#include "win32/window.h"
#include "tests/support/TestWorld.h"
#include "tests/support/RadioWorld.h"
#include "tests/support/Pump.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using pellumo::testing::Pump;
using namespace vcl;
using pellumo::testing::StandardCardLines;

namespace {

// Set once by main from the TestWorld folder before any test runs; each test works in its own
// subfolder below it.
std::string Root;


// A PCM WAV file of silence: 8000 Hz, mono, 16 bits.
void WriteWav(const std::string& path, int milliseconds) {
    // 8000 samples a second times 2 bytes is 16 bytes per millisecond, so 100 ms gives 1600 data
    // bytes.
    const uint32_t bytes = static_cast<uint32_t>(milliseconds) * 16;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts the 36 header bytes after this field plus the data, so the whole file
    // is 44 + bytes; the rename test relies on 44 + 200 * 16.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    // Format 1 is PCM, followed by a channel count of 1.
    u16(1);
    u16(1);
    u32(8000);
    // The byte rate is 8000 * 2 = 16000, and the block align is 2 bytes.
    u32(16000);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out << std::string(bytes, '\0');
}

// Sets both the access and the modification time from local time; tm_isdst = -1 lets mktime work
// out daylight saving. A failed ASSERT ends only this helper.
void SetTime(const std::string& path, int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    const time_t when = std::mktime(&t);
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Returns the row captions in the order the list displays them.
std::vector<std::string> Captions(TListView* list) {
    std::vector<std::string> names;
    for (int i = 0; i < list->Items()->Count(); ++i) names.push_back(list->Items()->Item(i)->Caption());
    return names;
}

class SetupDlgTest : public RadioWorld {
protected:
    // Without the wrapper, a failed device search inside StartRadio would let the test go on with
    // a dead engine.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartRadio(Root)); }

    // The hook is cleared so that no later test is answered by a lambda that captured this test's
    // locals, and the dialog is freed before the radio is stopped.
    void TearDown() override {
        CloseDialog();
        SetSelectDirectoryHook(nullptr);
        StopRadio();
    }

    TSetupDlg* OpenDialog() {
        Dlg = vcl::Create<TSetupDlg>(Owner);
        return Dlg;
    }
    void CloseDialog() {
        TObject::Free(Dlg);
        Dlg = nullptr;
    }
    std::string Record(const std::string& name) const { return Dir + "/records/" + name; }
    // Returns the whole message-box log; it is empty when no box was shown.
    std::string Boxes() const {
        std::ifstream in(Dir + "/boxes.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TSetupDlg* Dlg = nullptr;
};

// ---- the playlist ----------------------------------------------------------------------

TEST_F(SetupDlgTest, ListsRecordingsNewestFirstAndEqualTimesByNameDescending) {
    // The .txt file, the dot-prefixed file and a folder ending in .wav are left out, while the
    // upper-case .WAV file is listed.
    for (const char* name : {"old.wav", "new.wav", "same_a.WAV", "same_b.wav", "notes.txt", ".hidden.wav"}) WriteWav(Record(name), 100);
    fs::create_directories(Record("folder.wav"));
    SetTime(Record("old.wav"), 1983, 1, 1, 0, 0, 0);
    SetTime(Record("new.wav"), 2010, 6, 1, 12, 0, 0);
    SetTime(Record("same_a.WAV"), 2005, 3, 5, 14, 7, 9);
    // 14:07:09 and 14:07:08 count as the same time, so the names decide in descending order:
    // same_b.wav comes before same_a.WAV.
    SetTime(Record("same_b.wav"), 2005, 3, 5, 14, 7, 8);  // the same two-second step
    OpenDialog();
    TListView* list = Dlg->PlayListView;
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"new.wav", "same_b.wav", "same_a.WAV", "old.wav"}));
    // Sub-item 0 holds the date and time; the newest file was stamped 12:00:00, and old.wav,
    // stamped at midnight, shows no clock time.
    const std::string newest = list->Items()->Item(0)->SubItems()->Strings(0);
    EXPECT_EQ(newest.substr(newest.size() - 9), " 12:00:00");
    EXPECT_EQ(list->Items()->Item(3)->SubItems()->Strings(0).find(':'), std::string::npos) << "midnight shows the date alone";
    // With four rows, the first row is both selected and focused.
    EXPECT_EQ(list->ItemIndex(), 0);
    EXPECT_EQ(list->ItemFocused(), list->Items()->Item(0));
}

// With one row, the list neither selects nor focuses it.
TEST_F(SetupDlgTest, SelectsTheFirstRowOnlyFromTwoRowsOn) {
    WriteWav(Record("only.wav"), 100);
    OpenDialog();
    ASSERT_EQ(Dlg->PlayListView->Items()->Count(), 1);
    EXPECT_EQ(Dlg->PlayListView->ItemIndex(), -1);
    EXPECT_EQ(Dlg->PlayListView->ItemFocused(), nullptr);
}

// ---- the hide list -----------------------------------------------------------------------

TEST_F(SetupDlgTest, DeleteHidesTheRowInTheRegistryAndKeepsTheFile) {
    // The files are stamped 10:00, 10:01 and 10:02 on the same day, so they list as r2, r1, r0,
    // and R0.wav, a year older, comes last.
    for (int i = 0; i < 3; ++i) {
        WriteWav(Record("r" + std::to_string(i) + ".wav"), 100);
        SetTime(Record("r" + std::to_string(i) + ".wav"), 2004, 1, 1, 10, i, 0);
    }
    WriteWav(Record("R0.wav"), 100);  // differs from a hidden name only in case
    SetTime(Record("R0.wav"), 2003, 1, 1, 10, 0, 0);
    OpenDialog();
    ASSERT_EQ(Captions(Dlg->PlayListView), (std::vector<std::string>{"r2.wav", "r1.wav", "r0.wav", "R0.wav"}));
    // Row 2 is r0.wav; once it is hidden, index 2 holds R0.wav.
    Dlg->PlayListView->SetItemIndex(2);
    WORD key = VK_DELETE;
    Dlg->PlayListViewKeyDown(Dlg->PlayListView, key, TShiftState{});
    EXPECT_EQ(Captions(Dlg->PlayListView), (std::vector<std::string>{"r2.wav", "r1.wav", "R0.wav"}));
    EXPECT_EQ(Dlg->PlayListView->ItemIndex(), 2);
    // Hiding R0.wav removes the last row, so the selection moves to the new last row, index 1.
    Dlg->PlayListView->SetItemIndex(2);
    Dlg->PlayListViewKeyDown(Dlg->PlayListView, key, TShiftState{});
    EXPECT_EQ(Dlg->PlayListView->ItemIndex(), 1) << "the last row gone, the new last row";
    EXPECT_TRUE(fs::exists(Record("r0.wav")));

    // The hide list is a Total count plus entries "1".."n" in the order they were hidden; r0.wav
    // and R0.wav are separate entries.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Pellumo MultiMedia\\FM Radio\\DelFile", false));
    EXPECT_EQ(reg.ReadInteger("Total"), 2);
    EXPECT_EQ(reg.ReadString("1"), "r0.wav");
    EXPECT_EQ(reg.ReadString("2"), "R0.wav");

    // Reopening reads the list back and hides both names again.
    CloseDialog();
    OpenDialog();
    EXPECT_EQ(Captions(Dlg->PlayListView), (std::vector<std::string>{"r2.wav", "r1.wav"}));
}

TEST_F(SetupDlgTest, HidingAllStaysUntilAFolderIsChosenAgain) {
    for (const char* name : {"a.wav", "b.wav"}) WriteWav(Record(name), 100);
    OpenDialog();
    // DelAllFiles hides every row, and reopening still shows none.
    Dlg->DelAllFiles(Dlg->PlayListView);
    EXPECT_EQ(Dlg->PlayListView->Items()->Count(), 0);
    CloseDialog();
    OpenDialog();
    EXPECT_EQ(Dlg->PlayListView->Items()->Count(), 0);

    std::string started;
    // The hook receives the chooser's start folder, may replace it, and returns whether a folder
    // was chosen.
    SetSelectDirectoryHook([&](std::string& dir) {
        started = dir;
        dir = Dir + "/records";  // the same folder, without the delimiter
        return true;
    });
    Dlg->Button1Click(Dlg->Button1);
    // The chooser starts at FAudioPath; the chosen path without its delimiter comes back with one,
    // and the DelFile key is removed, so both files show again.
    EXPECT_EQ(started, Dir + "/records/");
    EXPECT_EQ(Dlg->StorageDir->Text(), Dir + "/records/");
    EXPECT_EQ(TheMainInfo->FAudioPath, Dir + "/records/");
    EXPECT_EQ(Dlg->PlayListView->Items()->Count(), 2);
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("\\Software\\Pellumo MultiMedia\\FM Radio\\DelFile"));

    // After a cancelled chooser, StorageDir still shows FAudioPath.
    SetSelectDirectoryHook([&](std::string&) { return false; });
    Dlg->Button1Click(Dlg->Button1);
    EXPECT_EQ(Dlg->StorageDir->Text(), TheMainInfo->FAudioPath);
}

// A record folder that is not made yet (a first run before any recording)
// opens the chooser at its nearest folder that is; cancelled, the record
// folder stays as it was.
TEST_F(SetupDlgTest, TheChooserOpensAtTheNearestFolderThatExists) {
    // Dir/Music/fm/ and Dir/a/b/c do not exist, so the chooser climbs to Dir. The pid makes the
    // top-level folder unique, so that case falls back to "/".
    const struct {
        std::string record, start;
    } cases[] = {
        {Dir + "/records/", Dir + "/records/"},
        {Dir + "/Music/fm/", Dir},
        {Dir + "/a/b/c", Dir},
        {"/nowhere-" + std::to_string(::getpid()) + "/Music/", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        TheMainInfo->FAudioPath = c.record;
        OpenDialog();
        std::string started;
        SetSelectDirectoryHook([&](std::string& dir) {
            started = dir;
            return false;
        });
        Dlg->Button1Click(Dlg->Button1);
        EXPECT_EQ(started, c.start);
        // Cancelling leaves both FAudioPath and StorageDir at the record path.
        EXPECT_EQ(TheMainInfo->FAudioPath, c.record);
        EXPECT_EQ(Dlg->StorageDir->Text(), c.record);
        CloseDialog();
    }
}

// An entry without Total produces a box naming Total, but the dialog still builds its track bar
// and suspends the radio. Freeing it resumes the radio even though MarkDelFile threw.
TEST_F(SetupDlgTest, AHideListWithoutTotalIsReportedAndTheDialogStillWorks) {
    WriteWav(Record("a.wav"), 100);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Pellumo MultiMedia\\FM Radio\\DelFile", true));
        reg.WriteString("1", "a.wav");
    }
    OpenDialog();
    EXPECT_NE(Boxes().find("Total"), std::string::npos);
    ASSERT_NE(Dlg->TrackBar(), nullptr);
    EXPECT_TRUE(FMCaptureInfo->FSuspended);
    EXPECT_THROW(Dlg->MarkDelFile("b.wav"), ERegistryException);
    CloseDialog();
    EXPECT_FALSE(FMCaptureInfo->FSuspended);
}

TEST_F(SetupDlgTest, AHideListWithADamagedTotalEndsAtItsLastEntry) {
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) WriteWav(Record(name), 100);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Pellumo MultiMedia\\FM Radio\\DelFile", true));
        reg.WriteInteger("Total", 0x7fffffff);
        reg.WriteString("1", "a.wav");
        reg.WriteString("2", "c.wav");
    }
    OpenDialog();  // would read two thousand million values
    EXPECT_EQ(Captions(Dlg->PlayListView), std::vector<std::string>{"b.wav"});
    EXPECT_TRUE(Dlg->ReadDelFile("c.wav"));
    EXPECT_FALSE(Dlg->ReadDelFile("b.wav"));
    EXPECT_EQ(Boxes(), "");

    // Hiding one more appends it after the names really there, where the
    // list is read back, instead of counting on from the damaged Total.
    Dlg->MarkDelFile("b.wav");
    EXPECT_TRUE(Dlg->ReadDelFile("b.wav"));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Pellumo MultiMedia\\FM Radio\\DelFile", false));
    // Two names were read back, so the new name goes under "3" and Total becomes 3.
    EXPECT_EQ(reg.ReadInteger("Total"), 3);
    EXPECT_EQ(reg.ReadString("3"), "b.wav");
}

// A long hide list is read in batches: a name hides its recording wherever it
// stands (at the ends of a batch too), and the list still ends at its first
// gap, whatever value stands after it.
TEST_F(SetupDlgTest, ALongHideListHidesEveryNameUpToItsFirstGap) {
    // The named entries are the first and last of 20000, plus the neighbours 4096 and 4097.
    const std::vector<int> named = {1, 4096, 4097, 20000};
    for (int at : named) WriteWav(Record("h" + std::to_string(at) + ".wav"), 100);
    WriteWav(Record("listed.wav"), 100);
    // Rewrites the key with Total 20000. Entry gap is left out, and the entry after it holds an
    // integer; every other entry names an h file or a gone_ file that does not exist. A gap of 0
    // writes every entry.
    auto writeHideList = [&](int gap) {
        TRegistry reg;
        reg.BeginUpdate();
        reg.DeleteKey("\\Software\\Pellumo MultiMedia\\FM Radio\\DelFile");
        ASSERT_TRUE(reg.OpenKey("\\Software\\Pellumo MultiMedia\\FM Radio\\DelFile", true));
        reg.WriteInteger("Total", 20000);
        for (int i = 1; i <= 20000; ++i) {
            const std::string number = std::to_string(i);
            if (i == gap) continue;
            if (gap && i == gap + 1) reg.WriteInteger(number, 1);  // read, it would be an error
            else if (std::find(named.begin(), named.end(), i) != named.end()) reg.WriteString(number, "h" + number + ".wav");
            else reg.WriteString(number, "gone_" + number + ".wav");
        }
        reg.EndUpdate();
    };
    // Returns the captions sorted, so the check does not depend on the time order of the files.
    auto listed = [&] {
        std::vector<std::string> names = Captions(Dlg->PlayListView);
        std::sort(names.begin(), names.end());
        return names;
    };

    // With no gap, every h file is hidden and only listed.wav stays; matching is case-sensitive.
    writeHideList(0);
    OpenDialog();
    EXPECT_EQ(listed(), std::vector<std::string>{"listed.wav"});
    EXPECT_TRUE(Dlg->ReadDelFile("h20000.wav"));
    EXPECT_FALSE(Dlg->ReadDelFile("H20000.wav"));
    CloseDialog();

    // With the gap at 10000, h1, h4096 and h4097 are hidden, h20000 after the gap is listed, and
    // the integer at 10001 is never read, so no box appears.
    writeHideList(10000);
    OpenDialog();
    EXPECT_EQ(listed(), (std::vector<std::string>{"h20000.wav", "listed.wav"}));
    EXPECT_FALSE(Dlg->ReadDelFile("h20000.wav"));
    EXPECT_EQ(Boxes(), "");
}

// ---- renaming ---------------------------------------------------------------------------

TEST_F(SetupDlgTest, RenamesOnlyToAWavNameInTheRecordFolder) {
    struct Case {
        const char* name;
        bool renamed;
    } cases[] = {
        {"renamed.wav", true},  {"UPPER.WAV", true},     {"song.mp3", false},  {"noextension", false},
        {"sub/x.wav", false},   {"..\\x.wav", false},    {"../x.wav", false},  {"..wav", false},
        {"other.wav", false},  // exists already
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh folder with a sub folder, take.wav, and other.wav at 200
        // ms so its size differs.
        fs::remove_all(Dir + "/records");
        fs::create_directories(Dir + "/records/sub");
        WriteWav(Record("take.wav"), 100);
        WriteWav(Record("other.wav"), 200);
        OpenDialog();
        // Picks take.wav's row whichever of the two rows it is in.
        TListItem* item = Dlg->PlayListView->Items()->Item(Captions(Dlg->PlayListView)[0] == "take.wav" ? 0 : 1);
        ASSERT_EQ(item->Caption(), "take.wav");
        std::string s = c.name;
        // A rejected name resets the edited text to the old caption and leaves take.wav in place;
        // other.wav keeps its size, so it was not overwritten.
        Dlg->PlayListViewEdited(Dlg->PlayListView, item, s);
        if (c.renamed) {
            EXPECT_EQ(s, c.name);
            EXPECT_TRUE(fs::exists(Record(c.name))) << c.name;
            EXPECT_FALSE(fs::exists(Record("take.wav"))) << c.name;
        } else {
            EXPECT_EQ(s, "take.wav") << c.name;
            EXPECT_TRUE(fs::exists(Record("take.wav"))) << c.name;
            EXPECT_EQ(fs::file_size(Record("other.wav")), 44u + 200 * 16) << c.name;
        }
        // No case creates a file above the record folder or inside sub.
        EXPECT_FALSE(fs::exists(Dir + "/x.wav"));
        EXPECT_FALSE(fs::exists(Record("sub/x.wav")));
        CloseDialog();
    }
}

// ---- presets ----------------------------------------------------------------------------

TEST_F(SetupDlgTest, PresetEditsAreCheckedAndStored) {
    struct Case {
        const char* text;
        // Text typed, text shown afterwards, and the preset value in Hz.
        const char* shown;  // nullptr: a conversion error
        int32_t stored;
    } cases[] = {
        {"98.75", "98.7", 98700000}, {"98", "98", 98000000},     {"075.0", "75.0", 75000000},
        {"108.0", "108.0", 108000000}, {"74.9", "88.0", 88000000}, {"108.1", "88.0", 88000000},
        {"9a.1", "88.0", 88000000},   {"9.8.1", "88.0", 88000000}, {"", nullptr, 88000000},
        {".5", nullptr, 88000000},    {"98.", nullptr, 88000000},  {"99999999999", nullptr, 88000000},
        {"2147483648", nullptr, 88000000}, {"00000000000098.5", "98.5", 98500000},
    };
    OpenDialog();
    // Row 4 is preset '4'.
    TListItem* item = Dlg->MemoListView->Items()->Item(4);
    for (const Case& c : cases) {
        // The preset and its caption are reset before each case, so every outcome is measured from
        // 88.0.
        TheMainInfo->SetMemo('4', 88000000);
        item->SetCaption("88.0");
        std::string s = c.text;
        if (c.shown) {
            Dlg->MemoListViewEdited(Dlg->MemoListView, item, s);
            EXPECT_EQ(s, c.shown) << c.text;
        } else {
            EXPECT_THROW(Dlg->MemoListViewEdited(Dlg->MemoListView, item, s), EConvertError) << c.text;
        }
        EXPECT_EQ(TheMainInfo->GetMemo('4'), c.stored) << c.text;
    }
}

TEST_F(SetupDlgTest, EnterOnAPresetTunesItAndCloses) {
    TheMainInfo->SetMemo('3', 103300000);
    OpenDialog();
    Dlg->Show();
    // 103300000 Hz is shown in MHz with one decimal.
    EXPECT_EQ(Dlg->MemoListView->Items()->Item(3)->Caption(), "103.3");
    Dlg->MemoListView->SetItemIndex(3);
    char key = '\r';
    Dlg->MemoListViewKeyPress(Dlg->MemoListView, key);
    EXPECT_EQ(FMCaptureInfo->FFrequency, 103300000u);
    EXPECT_FALSE(Dlg->Visible());

    CloseDialog();
    TheMainInfo->SetMemo('5', 99100000);
    OpenDialog();
    Dlg->Show();
    Dlg->MemoListView->SetItemIndex(5);
    // While recording, Enter still hides the dialog but the frequency stays at 103.3.
    FMCaptureInfo->FRecording = true;
    Dlg->MemoListViewKeyPress(Dlg->MemoListView, key);
    FMCaptureInfo->FRecording = false;
    EXPECT_EQ(FMCaptureInfo->FFrequency, 103300000u) << "no tune while recording";
    EXPECT_FALSE(Dlg->Visible());
}

// ---- the FM graph while the dialog is open ----------------------------------------------

TEST_F(SetupDlgTest, TheRadioIsSilentWhileOpenAndPlaysAgainHoweverItCloses) {
    // Each way of ending the dialog must leave the graph playing again, with no playback object
    // left over.
    struct Way {
        const char* name;
        std::function<void(TSetupDlg*)> close;
    } ways[] = {
        {"OK", [](TSetupDlg* d) { d->Button2Click(d->Button2); }},
        {"Close", [](TSetupDlg* d) { d->Button3Click(d->Button3); }},
        {"Enter on Close", [](TSetupDlg* d) {
             char k = '\r';
             d->Button3KeyPress(d->Button3, k);
         }},
        {"Enter on a preset", [](TSetupDlg* d) {
             char k = '\r';
             d->MemoListViewKeyPress(d->MemoListView, k);
         }},
        {"double click on a preset", [](TSetupDlg* d) {
             d->MemoListViewDblClick(d->MemoListView);
             // Pump handles pending messages before the dialog is freed.
             Pump();
         }},
        {"the window's close button", [](TSetupDlg* d) { SendMessageA(d->Handle(), WM_CLOSE, 0, 0); }},
        {"freed without closing", [](TSetupDlg*) {}},
    };
    for (const Way& way : ways) {
        OpenDialog();
        Dlg->Show();
        // An open dialog keeps the radio suspended with the graph stopped.
        EXPECT_TRUE(FMCaptureInfo->FSuspended) << way.name;
        EXPECT_EQ(FMCaptureInfo->FGraph->State(), dspack::gsStopped) << way.name;
        way.close(Dlg);
        CloseDialog();
        EXPECT_FALSE(FMCaptureInfo->FSuspended) << way.name;
        EXPECT_EQ(FMCaptureInfo->FGraph->State(), dspack::gsPlaying) << way.name;
        EXPECT_EQ(FMPlaybackInfo, nullptr) << way.name;
    }
}

// The posted WM_CLOSE is handled inside the modal loop, so ShowModal returns and the radio
// resumes.
TEST_F(SetupDlgTest, ShowModalEndsAtAPostedClose) {
    OpenDialog();
    PostMessageA(Dlg->Handle(), WM_CLOSE, 0, 0);
    Dlg->ShowModal();
    EXPECT_FALSE(FMCaptureInfo->FSuspended);
}

// As the main window's playlist command leaves it. Taking the dialog apart
// showed the "Memo" page again and so made new windows for controls about
// to be freed; one of them outlived its control.
TEST_F(SetupDlgTest, FreedAfterSwitchingToThePlayListPage) {
    // The top-level window count must return to this value once the dialog is freed.
    const size_t windowsBefore = pellumo::win32::LocalTopLevelWindows().size();
    OpenDialog();
    // Tab index 1 is TabSheet2, the play list page.
    Dlg->PageControl->SetTabIndex(1);
    EXPECT_EQ(Dlg->PageControl->ActivePage(), Dlg->TabSheet2);
    EXPECT_TRUE(IsWindowVisible(Dlg->TabSheet2->Handle()));
    EXPECT_FALSE(IsWindowVisible(Dlg->TabSheet1->Handle()));
    CloseDialog();
    EXPECT_EQ(pellumo::win32::LocalTopLevelWindows().size(), windowsBefore);
}

// ---- playback ---------------------------------------------------------------------------

TEST_F(SetupDlgTest, PlayPauseStopAndThePositionBar) {
    WriteWav(Record("take.wav"), 3000);
    WriteWav(Record("broken.wav"), 0);
    // broken.wav is overwritten with text and stamped 2001, so it lists second.
    std::ofstream(Record("broken.wav"), std::ios::trunc) << "not a wave";
    SetTime(Record("broken.wav"), 2001, 1, 1, 1, 1, 1);
    OpenDialog();
    ASSERT_EQ(Captions(Dlg->PlayListView), (std::vector<std::string>{"take.wav", "broken.wav"}));
    // Before anything is loaded, the bar and Play are disabled.
    EXPECT_FALSE(Dlg->TrackBar()->Enabled());
    EXPECT_FALSE(Dlg->btnPlay->Enabled());

    Dlg->PlayListView->SetItemIndex(1);
    Dlg->PlayListViewDblClick(Dlg->PlayListView);
    EXPECT_FALSE(Dlg->btnPlay->Enabled()) << "a file that does not open changes nothing";
    EXPECT_FALSE(Dlg->TrackBar()->Enabled());

    Dlg->PlayListView->SetItemIndex(0);
    char enter = '\r';
    // Enter plays take.wav: Play is disabled, Pause and Stop are enabled, and the end label shows
    // the 3000 ms length as 00:03.
    Dlg->PlayListViewKeyPress(Dlg->PlayListView, enter);
    EXPECT_TRUE(FMPlaybackInfo->FPlaying);
    EXPECT_TRUE(Dlg->TrackBar()->Enabled());
    EXPECT_FALSE(Dlg->btnPlay->Enabled());
    EXPECT_TRUE(Dlg->btnPause->Enabled());
    EXPECT_TRUE(Dlg->btnStop->Enabled());
    EXPECT_EQ(Dlg->LabelEndPosition->Caption(), "00:03");

    Dlg->btnPauseClick(Dlg);
    EXPECT_TRUE(Dlg->btnPlay->Enabled());
    EXPECT_FALSE(Dlg->btnPause->Enabled());
    EXPECT_TRUE(Dlg->btnStop->Enabled());

    // The first tick gives the bar its range; a drag to 2 s seeks; the next tick shows it.
    Dlg->TrackBar()->TimerTimer(Dlg->TrackBar());
    Dlg->TrackBar()->UserMoved(2000);
    Dlg->TrackBar()->TimerTimer(Dlg->TrackBar());
    // The bar's range is the length in ms: 3000, with the position at 2000.
    EXPECT_EQ(Dlg->TrackBar()->Max(), 3000);
    EXPECT_EQ(Dlg->TrackBar()->Position(), 2000);
    EXPECT_EQ(Dlg->LabelPlayPosition->Caption(), "00:02");
    EXPECT_EQ(Dlg->LabelEndPosition->Caption(), "00:03");
    EXPECT_EQ(Dlg->LabelStartPosition->Caption(), "00:00");

    Dlg->btnPlayClick(Dlg);
    EXPECT_FALSE(Dlg->btnPlay->Enabled());
    // Stop disables Pause and Stop and ends playback.
    Dlg->btnStopClick(Dlg);
    EXPECT_TRUE(Dlg->btnPlay->Enabled());
    EXPECT_FALSE(Dlg->btnPause->Enabled());
    EXPECT_FALSE(Dlg->btnStop->Enabled());
    EXPECT_FALSE(FMPlaybackInfo->FPlaying);
}

// ---- About ------------------------------------------------------------------------------

TEST_F(SetupDlgTest, AboutBoxClosesOnOk) {
    // The About box is created on the same owner and freed by the test.
    TAboutDlg* about = vcl::Create<TAboutDlg>(Owner);
    EXPECT_EQ(about->Caption(), "About FM Radio");
    EXPECT_EQ(about->Label2->Caption(), "Pellumo FM Radio");
    about->Show();
    about->Button1Click(about->Button1);
    EXPECT_FALSE(about->Visible());
    TObject::Free(about);
}

}  // namespace

// Gtest flags are parsed first. QT_QPA_PLATFORM is not overwritten, so a value already set wins.
// HOME and XDG_CONFIG_HOME point into Root, and an Application is created only if none exists yet.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The world is local to main, so it lives until RUN_ALL_TESTS returns.
    pellumo::testing::TestWorld world("fmdialogs");
    world.MakeDesktop();
    Root = world.Folder();
    setenv("PELLUMO_MIXER", "session", 1);
    setenv("HOME", (Root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Root + "/config").c_str(), 1);
    if (!Application) Application = new TApplication(nullptr);
    Application->Initialize();
    Application->SetTitle("Pellumo FM Radio");
    return RUN_ALL_TESTS();
}
