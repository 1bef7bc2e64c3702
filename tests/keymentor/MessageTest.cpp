// The remote-control software's key and help-mode messages: kinds, the first
// key, application switches, the master line, the voice choice and speech.
#include "PanelFixture.h"

#include "keymentor/MainInfo.h"
#include "keymentor/ShowHintForm.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace vcl;

namespace {

constexpr LPARAM Enter = 1;
constexpr LPARAM Leave = 0;

// The panel after its first key, as during the tour.
class Messages : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        CreatePanel();
        Panel->timerPollingAllButtonTimer(nullptr);  // key 1 shown
    }
    // The Speak calls that carry text (the purges aside).
    static std::vector<std::string> Spoken(const std::vector<std::string>& speech) {
        std::vector<std::string> texts;
        for (const std::string& line : speech)
            if (line.find(" text") != std::string::npos) texts.push_back(line);
        return texts;
    }
};

TEST_F(Messages, KeyKindsCodesAndSwitches) {
    const struct {
        WPARAM kind;
        LPARAM code;
        int key;             // current key afterwards
        TAppKind app;        // current application afterwards
        const char* marquee; // the name shown
        bool lit;            // a switch of picture drops the lit key
    } cases[] = {
        {0, 3, 17, akTessivar, "T17 name", true},
        {7, 4, 18, akTessivar, "T18 name", true},
        {static_cast<WPARAM>(-1), 16, 20, akTessivar, "T20 name", true},
        {1, 32, 20, akTessivar, "T20 name", true},  // no such code
        {1, 84, 20, akTessivar, "T20 name", true},  // disabled position 21
        {1, static_cast<LPARAM>(0x100000003LL), 17, akTessivar, "T17 name", true},  // a 32-bit code
        {4, 2, 17, akMelbrin, "T17 name", false},   // Melbrin does not list 6: only the switch
        {3, 17, 45, akCardulo, "M45 name", false},  // shown with the kind it came in, then switched
    };
    for (const auto& c : cases) {
        Send(WM_REMOTEKEY, c.kind, c.code);
        EXPECT_EQ(Panel->FCurrentKey, c.key) << c.kind << "/" << c.code;
        EXPECT_EQ(CurrentApp, c.app) << c.kind << "/" << c.code;
        EXPECT_EQ(Panel->SlidingText->Text(), c.marquee) << c.kind << "/" << c.code;
        EXPECT_EQ(static_cast<bool>(KeyLit(c.key)), c.lit) << c.kind << "/" << c.code;
    }
    EXPECT_TRUE(ShowsPicture(Panel->imageCardulo));
    EXPECT_EQ(RemoteKeys[45].KeyName, NameOf(akCardulo, 45));
    EXPECT_EQ(RemoteKeys[45].TutorialPage, ProgramDirectory() + "tutorial/Melbrin/45.htm");
    EXPECT_EQ(RemoteKeys[45].KeyCode, 17);
    EXPECT_TRUE(RemoteKeys[45].Shown);
}

TEST_F(PanelTest, FirstKeyBeforeAnyShownOnlyBecomesCurrent) {
    CreatePanel();
    Send(WM_REMOTEKEY, 1, 17);  // during the slide-in
    EXPECT_EQ(Panel->FCurrentKey, 45);
    EXPECT_TRUE(Panel->FKeySeen);
    EXPECT_TRUE(KeyUnlit(45));
    EXPECT_FALSE(RemoteKeys[45].Shown);
    EXPECT_EQ(Panel->SlidingText->Text(), "");
}

TEST_F(Messages, HelpModeUnmutesAndMutesTheMasterLine) {
    const struct {
        bool mutedAtStart;
        std::vector<LPARAM> modes;
        bool mutedAtEnd;
    } cases[] = {
        {true, {Enter}, false},
        {true, {Enter, Leave}, true},
        {true, {Enter, Enter, Leave}, false},  // the second entry reads it unmuted
        {true, {Enter, Leave, Leave}, true},
        {false, {Enter, Leave}, false},
    };
    for (const auto& c : cases) {
        Panel->FMasterWasMuted = false;
        SetMasterMuted(c.mutedAtStart);
        for (LPARAM mode : c.modes) Send(WM_HELPMODE, 1, mode);
        EXPECT_EQ(MasterMuted(), c.mutedAtEnd) << c.modes.size() << " messages, muted " << c.mutedAtStart;
        Send(WM_HELPMODE, 1, Leave);
    }
}

TEST_F(Messages, HelpModeStopsTheTourAndLeavingResumesIt) {
    Send(WM_HELPMODE, 1, Enter);
    EXPECT_TRUE(HelpMode);
    EXPECT_FALSE(Panel->timerFlashButton->Enabled());
    EXPECT_EQ(Panel->SlidingText->Text(), HelpModePrompt);
    EXPECT_TRUE(KeyUnlit(1));
    Panel->SlidingTextShowingTextARoundIsOver(nullptr);  // the marquee's pass: no tour step
    EXPECT_EQ(Panel->FCurrentKey, 1);

    Panel->SetBounds(Screen->Width() - 220, 0, 220, 572);
    Send(WM_REMOTEKEY, 1, 3);  // in help mode: page and speech, no light
    EXPECT_EQ(Panel->FCurrentKey, 17);
    EXPECT_TRUE(KeyUnlit(17));
    // The bubble beside the key: its right edge at the key's left edge.
    ASSERT_EQ(TutorialWindowShown, 1);
    EXPECT_EQ(frmShowHint->Left(), Screen->Width() - 220 + 88 - 800);
    EXPECT_EQ(frmShowHint->Top(), 176 + 5);

    for (LPARAM odd : {LPARAM(2), LPARAM(-1), LPARAM(0x7fffffff)}) {
        Send(WM_HELPMODE, 1, Enter);
        Send(WM_HELPMODE, 1, odd);
        EXPECT_FALSE(HelpMode) << odd;
    }
    EXPECT_EQ(TutorialWindowShown, 0);
    EXPECT_EQ(Panel->SlidingText->Text(), NameOf(akTessivar, 17));
    EXPECT_TRUE(Panel->timerFlashButton->Enabled());
    EXPECT_TRUE(KeyUnlit(17));
    Panel->SlidingTextShowingTextARoundIsOver(nullptr);
    EXPECT_EQ(Panel->FCurrentKey, 18);
}

TEST_F(Messages, HelpModeKindChangesPagesButNotTexts) {
    Send(WM_HELPMODE, 3, Enter);
    EXPECT_EQ(CurrentApp, akCardulo);
    EXPECT_TRUE(ShowsPicture(Panel->imageTessivar));
    TakeSpeech();
    Send(WM_REMOTEKEY, 3, 17);
    EXPECT_EQ(RemoteKeys[45].TutorialPage, ProgramDirectory() + "tutorial/Cardulo/45.htm");
    EXPECT_TRUE(ShowsPicture(Panel->imageTessivar));
    const auto spoken = Spoken(TakeSpeech());
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_NE(spoken[0].find(TextOf(akTessivar, 45)), std::string::npos) << spoken[0];

    // A kind outside 1..4: no picture switch, and the tour stands still.
    Send(WM_HELPMODE, static_cast<WPARAM>(99), Leave);
    EXPECT_EQ(CurrentApp, akNone);
    Panel->SlidingTextShowingTextARoundIsOver(nullptr);
    EXPECT_EQ(Panel->FCurrentKey, 45);
}

TEST_F(Messages, EachNewTextPurgesTheOneBefore) {
    Send(WM_HELPMODE, 1, Enter);
    TakeSpeech();
    Send(WM_REMOTEKEY, 1, 3);
    Send(WM_REMOTEKEY, 1, 4);
    RemoteKeys[20].KeyText = "";
    Send(WM_REMOTEKEY, 1, 16);  // an empty text only stops the speech
    const auto speech = TakeSpeech();
    ASSERT_EQ(speech.size(), 4u);
    EXPECT_NE(speech[0].find(TextOf(akTessivar, 17)), std::string::npos) << speech[0];
    EXPECT_EQ(speech[1].find(" text"), std::string::npos) << speech[1];
    EXPECT_NE(speech[2].find(TextOf(akTessivar, 18)), std::string::npos) << speech[2];
    EXPECT_EQ(speech[3].find(" text"), std::string::npos) << speech[3];
    EXPECT_FALSE(Panel->FSpeaking);
}

TEST_F(PanelTest, VoiceChoiceWithTwoAndThreeVoices) {
    const struct {
        const char* voices;
        std::vector<int> indexes;
    } cases[] = {
        {"Alpha,Beta", {0, 0, 0}},
        {"Alpha,Beta,Gamma", {0, 1, 0, 1}},
        {"Alpha,Sample TTS Voice,Beta,Gamma", {0, 2, 0}},
        {"Alpha", {0, 0}},
    };
    for (const auto& c : cases) {
        setenv("PELLUMO_SPEECH_VOICES", c.voices, 1);
        CreatePanel();
        std::vector<int> seen;
        for (size_t i = 0; i < c.indexes.size(); ++i) {
            Send(WM_HELPMODE, 1, Enter);
            seen.push_back(Panel->FVoiceIndex);
        }
        EXPECT_EQ(seen, c.indexes) << c.voices;
        DestroyPanel();
    }
}

// The recording engine with no voices named still speaks, with its own.
TEST_F(Messages, RecordingSpeechWithoutNamedVoicesSpeaksKeys) {
    DestroyPanel();
    unsetenv("PELLUMO_SPEECH_VOICES");
    CreatePanel();
    Panel->timerPollingAllButtonTimer(nullptr);
    Send(WM_HELPMODE, 1, Enter);
    TakeSpeech();
    Send(WM_REMOTEKEY, 1, 3);
    const auto spoken = Spoken(TakeSpeech());
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_EQ(spoken[0], "1\tLog\t" + TextOf(akTessivar, 17));
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(PanelTest, WorksWithoutSpeechAndWithoutMixer) {
    setenv("PELLUMO_SPEECH", "none", 1);
    setenv("PELLUMO_MIXER", "none", 1);
    CreatePanel();
    EXPECT_FALSE(Panel->FSpeechOn);
    Panel->SetTop(0);
    Panel->timerPollingAllButtonTimer(nullptr);
    Send(WM_HELPMODE, 1, Enter);
    EXPECT_EQ(Panel->SlidingText->Text(), HelpModePrompt);
    EXPECT_FALSE(Panel->FMasterWasMuted);
    Send(WM_REMOTEKEY, 1, 3);
    EXPECT_EQ(TutorialWindowShown, 1);
    EXPECT_FALSE(Panel->FSpeaking);
    Send(WM_HELPMODE, 1, Leave);
    EXPECT_EQ(TutorialWindowShown, 0);
    EXPECT_TRUE(TakeBoxes().empty());
}

}  // namespace
