// The radio's state: settings in the registry, the default record folder,
// keypad entry and presets, volume and mute following the mixer.
#include "EngineFixture.h"

#include "amixer/MixerDevice.h"
#include "vcl/Registry.h"
#include "vcl/StdCtrls.h"
#include "tests/support/Pump.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using pellumo::testing::PumpUntil;
using namespace std::chrono_literals;

namespace {

// Writes the settings as a registry file at the path that SetUp put in PELLUMO_REGISTRY, and reads
// the engine's results back as values, errors and mixer state.
class MainInfoTest : public EngineTest {
protected:
    void WriteSettings(const std::vector<std::pair<std::string, std::string>>& values) {
        // Each value is written exactly as given, so a string must carry its own quotes and a
        // number must come from Dword.
        std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\n";
        for (const auto& [name, value] : values) text += "\"" + name + "\"=" + value + "\n";
        // The temporary stream overwrites the file and closes at the end of the statement, before
        // any engine reads it.
        std::ofstream(std::getenv("PELLUMO_REGISTRY")) << text;
    }
    static std::string Dword(int v) {
        char buffer[16];
        // Formats the value as eight hex digits: Dword(90000000) gives "dword:055d4a80", and a
        // negative value goes through unsigned, so -1 gives "dword:ffffffff".
        std::snprintf(buffer, sizeof buffer, "dword:%08x", static_cast<unsigned>(v));
        return buffer;
    }
    // What LoadSettings raised, or "" when it raised nothing.
    static std::string LoadSettingsError() {
        // Returns "" whenever LoadSettings returns normally, whatever it returns; only a
        // vcl::Exception is turned into its message.
        try {
            TheMainInfo->LoadSettings();
        } catch (const vcl::Exception& e) {
            return e.Message();
        }
        return "";
    }
    pellumo::amixer::LineValues MixerState() {
        pellumo::amixer::LineValues v;
        // Reads the same session mixer that the engine uses, and the read itself is expected to
        // succeed.
        EXPECT_TRUE(pellumo::amixer::openSessionMixer(std::getenv("PELLUMO_DESKTOP"))->read(v));
        return v;
    }
};

TEST_F(MainInfoTest, TwoDigitsPadsBelowTen) {
    const std::pair<int, const char*> cases[] = {{0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {12, "12"},
                                                 {2004, "2004"}};
    // Below 10 a zero is added in front; numbers with two or more digits, such as 2004, come back
    // unchanged.
    for (const auto& [n, text] : cases) EXPECT_EQ(TwoDigits(n), text);
}

TEST_F(MainInfoTest, SettingsAreReadInOrderAndTheFirstBadValueIsNamed) {
    std::vector<std::pair<std::string, std::string>> values = {{"AudioPath", "\"/rec/\""}};
    // Stores presets M0 to M4 at 90, 91, 92, 93 and 94 MHz; M5 to M9 and LastChannel are absent.
    for (int i = 0; i < 5; ++i) values.emplace_back("M" + std::to_string(i), Dword(90000000 + i * 1000000));
    WriteSettings(values);
    CreateEngine();
    const std::string raised = LoadSettingsError();
    EXPECT_NE(raised.find("M5"), std::string::npos) << "raised: " << raised;
    EXPECT_EQ(TheMainInfo->FAudioPath, "/rec/");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(TheMainInfo->FMemo[i], 90000000 + i * 1000000);
    // The absent presets and LastChannel keep the default of 88000000.
    for (int i = 5; i < 10; ++i) EXPECT_EQ(TheMainInfo->FMemo[i], 88000000);
    EXPECT_EQ(TheMainInfo->FLastChannel, 88000000);
}

TEST_F(MainInfoTest, AValueOfTheWrongTypeIsNamed) {
    std::vector<std::pair<std::string, std::string>> values = {{"AudioPath", "\"/rec/\""}};
    for (int i = 0; i < 10; ++i) values.emplace_back("M" + std::to_string(i), Dword(100000000));
    // LastChannel is stored as quoted text where a dword is read, which makes its type wrong.
    values.emplace_back("LastChannel", "\"103300000\"");
    WriteSettings(values);
    CreateEngine();
    const std::string raised = LoadSettingsError();
    EXPECT_NE(raised.find("LastChannel"), std::string::npos) << "raised: " << raised;
    // M9, which comes before the wrongly typed value, is still loaded.
    EXPECT_EQ(TheMainInfo->FMemo[9], 100000000);
}

// One damaged value must cost that value alone: the others are loaded, and
// the save at exit (here without a card, so with no tuned frequency) writes
// back exactly what was stored.
TEST_F(MainInfoTest, ADamagedValueKeepsItsDefaultAndTheSaveGivesBackAllOthers) {
    // Each case damages one value: M5 is left out, AudioPath becomes a dword, and M3 and
    // LastChannel become text.
    const struct {
        const char* name;
        const char* stored;  // nullptr: missing
    } cases[] = {{"M5", nullptr}, {"AudioPath", "dword:00000001"}, {"M3", "\"text\""},
                 {"LastChannel", "\"103300000\""}};
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> values = {{"AudioPath", "\"/rec/\""}};
        for (int i = 0; i < 10; ++i) values.emplace_back("M" + std::to_string(i), Dword(90000000 + i * 1000000));
        values.emplace_back("LastChannel", Dword(103300000));
        std::vector<std::pair<std::string, std::string>> written;
        for (const auto& v : values) {
            // Every value except the damaged one is written as usual; the damaged one is written
            // in its stored form, or left out when stored is nullptr.
            if (v.first != c.name) written.push_back(v);
            else if (c.stored) written.emplace_back(v.first, c.stored);
        }
        WriteSettings(written);
        CreateEngine();
        const std::string raised = LoadSettingsError();
        EXPECT_NE(raised.find(c.name), std::string::npos) << "raised: " << raised;
        // The save must succeed even after LoadSettings has raised.
        ASSERT_TRUE(TheMainInfo->SaveSettings());
        DestroyEngine();

        // A new registry object opens the key the engine saved and compares each value with what
        // went in.
        vcl::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Pellumo MultiMedia\\FM Radio", false));
        const std::string damaged = c.name;
        // A damaged AudioPath is expected back as HOME followed by a slash; otherwise the stored
        // "/rec/" comes back.
        EXPECT_EQ(reg.ReadString("AudioPath"), damaged == "AudioPath" ? std::getenv("HOME") + std::string("/") : "/rec/");
        for (int i = 0; i < 10; ++i) {
            const std::string name = "M" + std::to_string(i);
            // Only the damaged preset comes back as the default 88000000; the others come back at
            // 90 MHz plus i MHz.
            EXPECT_EQ(reg.ReadInteger(name), name == damaged ? 88000000 : 90000000 + i * 1000000) << c.name;
        }
        // No radio was started, so LastChannel is saved as it was loaded: 103300000, or 88000000
        // when it was the damaged value.
        EXPECT_EQ(reg.ReadInteger("LastChannel"), damaged == "LastChannel" ? 88000000 : 103300000) << c.name;
    }
}

// A NUL byte inside the stored record folder: text in quotes keeps it (a
// recording refuses such a folder), text in binary form ends at its first
// NUL, as a string read from the registry does. Either way the save gives
// back what was read.
TEST_F(MainInfoTest, ARecordFolderWithANulByteIsReadAsStoredAndSavedBack) {
    // Bytes in the comma-separated hex form that registry files use for hex(1) and hex(2) values;
    // both cases use the same bytes.
    const std::string utf16 = "2f,00,6d,00,2f,00,4d,00,75,00,00,00,73,00,2f,00,00,00";
    const struct {
        const char* form;
        std::string stored;
        std::string read;
    } cases[] = {
        {"in quotes", "\"/m/Mu" + std::string(1, '\0') + "sic/\"", "/m/Mu" + std::string(1, '\0') + "sic/"},
        {"hex(1)", "hex(1):" + utf16, "/m/Mu"},
        {"hex(2)", "hex(2):" + utf16, "/m/Mu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        std::vector<std::pair<std::string, std::string>> values = {{"AudioPath", c.stored}};
        for (int i = 0; i < 10; ++i) values.emplace_back("M" + std::to_string(i), Dword(90000000));
        values.emplace_back("LastChannel", Dword(90000000));
        WriteSettings(values);
        // In the second run the engine loads what the first run saved, so the saved form must read
        // back exactly as before.
        for (int run = 0; run < 2; ++run) {
            CreateEngine();
            ASSERT_TRUE(TheMainInfo->LoadSettings());
            EXPECT_EQ(TheMainInfo->FAudioPath, c.read) << run;
            ASSERT_TRUE(TheMainInfo->SaveSettings());
            DestroyEngine();
        }
    }
}

TEST_F(MainInfoTest, SettingsSurviveASaveAndLoadWithTheTunedFrequency) {
    UseStandardCard("");
    BringUpRadio();
    // The tuned frequency is what the save stores as LastChannel, which the later load shows as
    // 103300000.
    ASSERT_TRUE(FMCaptureInfo->SetFrequency(103300000));
    TheMainInfo->SetMemo('4', 95500000);
    // ':' is the character right after '9', so this checks the upper end of the preset keys;
    // GetMemo gives 0 for a key that names no preset.
    TheMainInfo->SetMemo(':', 1);  // names no preset
    EXPECT_EQ(TheMainInfo->GetMemo(':'), 0);
    TheMainInfo->FAudioPath = "/music/fm/";
    ASSERT_TRUE(TheMainInfo->SaveSettings());
    DestroyEngine();

    CreateEngine();
    ASSERT_TRUE(TheMainInfo->LoadSettings());
    EXPECT_EQ(TheMainInfo->FLastChannel, 103300000);
    EXPECT_EQ(TheMainInfo->GetMemo('4'), 95500000);
    // A preset that was never set keeps its default of 88000000.
    EXPECT_EQ(TheMainInfo->GetMemo('5'), 88000000);
    EXPECT_EQ(TheMainInfo->FAudioPath, "/music/fm/");
}

TEST_F(MainInfoTest, TheDefaultRecordFolderFollowsTheSystemsVersion) {
    const std::string home = std::getenv("HOME");
    {
        // The block closes the file before any engine reads it. It names a music folder and a
        // documents folder under $HOME.
        std::ofstream dirs(std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs");
        dirs << "XDG_MUSIC_DIR=\"$HOME/Tunes\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    }
    // Only nt:5.1 gives the music folder; the other NT versions give the documents folder, while
    // "9x" and a failed version check give HOME itself.
    const std::pair<const char*, std::string> cases[] = {
        {"nt:5.1", home + "/Tunes/"}, {"nt:5.0", home + "/Papers/"}, {"nt:6.0", home + "/Papers/"},
        {"nt:4.0", home + "/Papers/"}, {"9x", home + "/"},           {"fail", home + "/"},
    };
    for (const auto& [version, folder] : cases) {
        setenv("PELLUMO_WINVER", version, 1);
        CreateEngine();
        ASSERT_TRUE(TheMainInfo->LoadSettings());
        EXPECT_EQ(TheMainInfo->FAudioPath, folder) << version;
        DestroyEngine();
    }
    // Of all the cases, only the failed version check shows a box, and it shows it once.
    EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{"GetOSVersionEx Error"});
}

// A registry file that does not parse is moved aside as the settings are
// read: they start as on a first run, the record folder included, and the
// damage is named once.
TEST_F(MainInfoTest, ADamagedRegistryFileGivesTheSettingsOfAFirstRun) {
    const std::string home = std::getenv("HOME");
    const std::string file = std::getenv("PELLUMO_REGISTRY");
    // The length of 11 keeps the embedded NUL and the \1 in the first damage. The second damage is
    // a readable file with one value that cannot be parsed, followed by an M0 of 100 MHz that must
    // not be loaded.
    for (const std::string& damage : {std::string("\xFF\xFEgarbage\0\1", 11),
                                     std::string("Windows Registry Editor Version 5.00\n\n"
                                                 "[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\n"
                                                 "\"a\"=garbage\n\"M0\"=dword:05f5e100\n")}) {
        std::ofstream(file, std::ios::binary) << damage;
        CreateEngine();
        const std::string raised = LoadSettingsError();
        EXPECT_NE(raised.find("and the settings start afresh."), std::string::npos) << "raised: " << raised;
        // The record folder also starts as on a first run: the Music folder under HOME.
        EXPECT_EQ(TheMainInfo->FAudioPath, home + "/Music/");
        for (int32_t memo : TheMainInfo->FMemo) EXPECT_EQ(memo, 88000000);
        EXPECT_EQ(TheMainInfo->FLastChannel, 88000000);
        DestroyEngine();
        // The damaged file has been moved away from its path, and destroying the engine does not
        // write a new one.
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

// ---- keypad entry -------------------------------------------------------------------

class KeypadTest : public MainInfoTest {
protected:
    // The radio is started on a card with one extra line. A label of its own is set as FFreqLabel,
    // so each key's effect can be read from it.
    void SetUp() override {
        MainInfoTest::SetUp();
        UseStandardCard("reading 101.7 0 0\n");
        BringUpRadio();
        // Owned by Owner, so the fixture's TearDown deletes the label together with Owner.
        FLabel = new vcl::TLabel(Owner);
        TheMainInfo->FFreqLabel = FLabel;
    }
    // The label's text after each key.
    std::vector<std::string> Type(const std::string& keys) {
        std::vector<std::string> shown;
        for (char key : keys) {
            TheMainInfo->NumKey(key);
            shown.push_back(FLabel->Caption());
        }
        return shown;
    }
    vcl::TLabel* FLabel = nullptr;
};

TEST_F(KeypadTest, DigitsAndOnePointBuildTheTextAndEnterTunesIt) {
    // The carriage return is Enter: it tunes 103.3 MHz, empties the input, stops the countdown and
    // leaves the label showing the tuned frequency.
    EXPECT_EQ(Type("103.3\r"), (std::vector<std::string>{"1", "10", "103", "103.", "103.3", "103.3"}));
    EXPECT_EQ(FMCaptureInfo->FFrequency, 103300000u);
    EXPECT_EQ(TheMainInfo->FInput, "");
    EXPECT_FALSE(TheMainInfo->FInputTimer->Enabled());
}

TEST_F(KeypadTest, NoLeadingZeroAndTheCountdownTunes) {
    // A leading '0' is dropped, so the label stays empty after the first key.
    EXPECT_EQ(Type("098"), (std::vector<std::string>{"", "9", "98"}));
    EXPECT_TRUE(TheMainInfo->FInputTimer->Enabled());
    const size_t draws = View.Frequencies.size();
    TheMainInfo->InputTimerTimer(TheMainInfo->FInputTimer);  // the 2 s have passed
    EXPECT_EQ(FMCaptureInfo->FFrequency, 98000000u);
    EXPECT_FALSE(TheMainInfo->FInputTimer->Enabled());
    // The countdown tunes once, so the view draws the frequency exactly once more.
    EXPECT_EQ(View.Frequencies.size(), draws + 1);
    EXPECT_EQ(FLabel->Caption(), "98.0");
}

TEST_F(KeypadTest, ASecondPointIsIgnored) {
    Type("88..5");
    EXPECT_EQ(TheMainInfo->FInput, "88.5");
}

TEST_F(KeypadTest, AVolumeKeyStopsTheCountdownAndKeepsTheText) {
    // '+' is a volume key, not part of the text.
    Type("5+");
    EXPECT_EQ(TheMainInfo->FInput, "5");
    EXPECT_FALSE(TheMainInfo->FInputTimer->Enabled());
}

// Each case starts from the frequency the case before it tuned, which a refused text leaves in
// place.
TEST_F(KeypadTest, TypedTextIsTunedByItsWholeMegahertzAndFirstDecimal) {
    // In turn: a text refused leaves the frequency tuned before it, and the label shows that one.
    struct Case {
        const char* text;
        uint32_t tuned;
        const char* label;
    } const cases[] = {
        {"98.75", 98700000, "98.7"},
        {"1000", 98700000, "98.7"},  // tries 0, which the band refuses
        {"105.05", 105000000, "105.0"},
        {"9x.5", 105000000, "105.0"},  // not a number: refused the same way
        {"88.", 88000000, "88.0"},
    };
    for (const Case& c : cases) {
        TheMainInfo->TuneText(c.text);
        EXPECT_EQ(FMCaptureInfo->FFrequency, c.tuned) << c.text;
        EXPECT_EQ(FLabel->Caption(), c.label) << c.text;
    }
}

TEST_F(KeypadTest, FrequenciesAreShownWithTenthsTruncated) {
    // The tenths are cut off, not rounded: 103350000 shows as 103.3 and 107999999 as 107.9.
    EXPECT_EQ(TMainInfo::FormatFrequency(103350000), "103.3");
    EXPECT_EQ(TMainInfo::FormatFrequency(88000000), "88.0");
    EXPECT_EQ(TMainInfo::FormatFrequency(107999999), "107.9");
}

TEST_F(KeypadTest, AStoredPresetIsTunedAgain) {
    ASSERT_TRUE(TheMainInfo->Tune(101700000, true));
    TheMainInfo->StoreMemo('3');
    ASSERT_TRUE(TheMainInfo->Tune(95000000, true));
    // Calling up the preset tunes it again and leaves FLocked set.
    TheMainInfo->MemoKey('3');
    EXPECT_EQ(FMCaptureInfo->FFrequency, 101700000u);
    EXPECT_EQ(FLabel->Caption(), "101.7");
    EXPECT_TRUE(FMCaptureInfo->FLocked);
}

TEST_F(KeypadTest, EveryKeyIsIgnoredWhileRecording) {
    TheMainInfo->SetMemo('7', 99000000);
    // Setting the flag directly makes the engine behave as if recording, without starting a
    // recording.
    FMCaptureInfo->FRecording = true;
    const auto before = MixerState();
    TheMainInfo->MemoKey('7');
    TheMainInfo->MemoKey('+');
    TheMainInfo->NumKey('9');
    TheMainInfo->NumKey('*');
    TheMainInfo->StoreMemo('1');
    EXPECT_EQ(TheMainInfo->FInput, "");
    // StoreMemo was ignored too, so preset 1 keeps its default.
    EXPECT_EQ(TheMainInfo->GetMemo('1'), 88000000);
    EXPECT_EQ(MixerState().mute, before.mute);
    FMCaptureInfo->FRecording = false;
    // The frequency is still the one BringUpRadio tuned, so MemoKey('7') tuned nothing.
    EXPECT_EQ(FMCaptureInfo->FFrequency, 88000000u);
}

TEST_F(KeypadTest, AFrequencyOutsideTheBandLeavesTheTunedOneShown) {
    ASSERT_TRUE(TheMainInfo->Tune(101700000, true));
    // 108.1 MHz lies above the band's top of 108.0 MHz, so the tune is refused.
    EXPECT_FALSE(TheMainInfo->Tune(108100000, true));
    EXPECT_EQ(FLabel->Caption(), "101.7");
    EXPECT_EQ(FMCaptureInfo->FFrequency, 101700000u);
}

TEST_F(KeypadTest, StepsWrapOrStopAtTheBandEnds) {
    ASSERT_TRUE(TheMainInfo->Tune(108000000, true));
    // Stepping up from the top of the band wraps to its bottom at 87.5 MHz, and stepping down from
    // there wraps back to 108.0 MHz.
    EXPECT_TRUE(TheMainInfo->StepFine(true, true));
    EXPECT_EQ(FMCaptureInfo->FFrequency, 87500000u);
    EXPECT_TRUE(TheMainInfo->StepFine(false, true));
    EXPECT_EQ(FMCaptureInfo->FFrequency, 108000000u);
    // This Step call, with false as its second argument, returns true but stays at 108 MHz.
    EXPECT_TRUE(TheMainInfo->Step(true, false, 108000000, 100000));
    EXPECT_EQ(FMCaptureInfo->FFrequency, 108000000u);
}

// ---- volume and mute ---------------------------------------------------------------------

TEST_F(MainInfoTest, VolumeKeysWriteClampedStepsAndTheFieldsFollowTheMixer) {
    // The mixer is set to 30000 on both sides before the engine is created, so the engine reads
    // that value when it starts.
    pellumo::amixer::openSessionMixer(std::getenv("PELLUMO_DESKTOP"))->write(30000, 30000, 0);
    CreateEngine();
    ASSERT_TRUE(TheMainInfo->FMixerPresent);
    EXPECT_EQ(TheMainInfo->FVolume, 30000);
    struct Case {
        int volume;
        char key;
        int written;
    } const cases[] = {{62000, '+', 65535}, {3000, '-', 0}, {-1, '+', 5956}, {20000, '+', 25957}};
    for (const Case& c : cases) {
        TheMainInfo->FVolume = c.volume;
        TheMainInfo->NumKey(c.key);
        EXPECT_EQ(MixerState().left, c.written) << c.volume;
        EXPECT_EQ(MixerState().right, c.written) << c.volume;
        // The field changes only when the mixer's report has been handled.
        EXPECT_EQ(TheMainInfo->FVolume, c.volume);
        // PumpUntil handles events until the mixer's report has reached the field.
        EXPECT_TRUE(PumpUntil([&] { return TheMainInfo->FVolume == c.written; })) << c.volume;
    }
    EXPECT_GT(View.VolumeDraws, 0);
}

TEST_F(MainInfoTest, MuteFollowsTheMixerAlsoAfterAnotherProgramsChange) {
    CreateEngine();
    ASSERT_FALSE(TheMainInfo->FMute);
    // '*' toggles mute in the mixer; the field follows only once the report has been pumped.
    TheMainInfo->NumKey('*');
    EXPECT_EQ(MixerState().mute, 1);
    EXPECT_FALSE(TheMainInfo->FMute);
    ASSERT_TRUE(PumpUntil([] { return TheMainInfo->FMute; }));
    EXPECT_GT(View.MuteDraws, 0);

    const int draws = View.MuteDraws;
    const std::string command = std::string(MIXER_TOOL) + " set unmute 30% > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(PumpUntil([] { return !TheMainInfo->FMute; }));
    // The tool set 30%, and 30% of 65535 is 19660.5, which the field shows as 19661.
    EXPECT_TRUE(PumpUntil([] { return TheMainInfo->FVolume == 19661; }));
    EXPECT_GT(View.MuteDraws, draws);
}

TEST_F(MainInfoTest, WithoutAMixerVolumeAndMuteDoNothing) {
    // "none" gives the engine no mixer, so the volume stays at -1 and the keys change nothing.
    setenv("PELLUMO_MIXER", "none", 1);
    CreateEngine();
    EXPECT_FALSE(TheMainInfo->FMixerPresent);
    EXPECT_EQ(TheMainInfo->FVolume, -1);
    TheMainInfo->NumKey('+');
    TheMainInfo->NumKey('*');
    EXPECT_EQ(TheMainInfo->FVolume, -1);
    EXPECT_FALSE(TheMainInfo->FMute);
}

}  // namespace
