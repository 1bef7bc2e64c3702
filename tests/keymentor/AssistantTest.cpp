// The panel's assistant: its menus and settings, placing the character
// beside the panel and in the middle of the screen, Animate, help mode, and
// speech stopped when the character hides. The screen is 1024 x 768 here and
// the test actor's frames 128 x 127.
#include "PanelFixture.h"

#include "keymentor/MainInfo.h"
#include "vcl/Forms.h"
#include "win32/window.h"
#include "tests/support/Pump.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using pellumo::testing::PumpUntil;
using namespace std::chrono_literals;
using namespace vcl;

namespace {

// Animation numbers of the test actor.
constexpr WORD Hide = 2, Rest = 3;

class PanelAssistant : public PanelTest {
protected:
    // The panel, with Library copied beside the program as "actor.aal" (or none).
    void CreateWith(const std::string& Library) {
        fs::remove(ProgramDirectory() + "actor.aal");
        if (!Library.empty()) fs::copy_file(Library, ProgramDirectory() + "actor.aal");
        CreatePanel();
        fs::remove(ProgramDirectory() + "actor.aal");
        A = Panel->Assistant;
        A->SetAutoIdle(false);
        A->OnPlayStart = [this](TObject*, Cardinal ID) {
            std::lock_guard<std::mutex> guard(Lock);
            Plays.push_back(static_cast<WORD>(ID & 0xFFFF));
        };
    }
    std::vector<WORD> TakePlays() {
        std::lock_guard<std::mutex> guard(Lock);
        return std::exchange(Plays, {});
    }
    bool Settled() { return !A->Director->IsBusy() && !A->IsMoving(); }
    POINT StagePos() { return POINT{A->StageLeft(), A->StageTop()}; }
    std::vector<std::string> Visible(TPopupMenu* Menu) {
        std::vector<std::string> shown;
        for (int i = 0; i < Menu->Items()->Count(); ++i)
            if (Menu->Items()->Items(i)->Visible) shown.push_back(Menu->Items()->Items(i)->Caption());
        return shown;
    }

    TAssistant* A = nullptr;
    std::mutex Lock;
    std::vector<WORD> Plays;
};

using Strings = std::vector<std::string>;

TEST_F(PanelAssistant, SettingsAndMenusAtStart) {
    ASSERT_EQ(Screen->Width(), 1024);
    ASSERT_EQ(Screen->Height(), 768);
    CreateWith(PANEL_ACTOR);
    EXPECT_EQ(A->ActorLibrary(), ProgramDirectory() + "actor.aal");
    EXPECT_FALSE(A->Mute());
    EXPECT_FALSE(Panel->itemMute->Checked);
    EXPECT_FALSE(A->Visible());
    EXPECT_EQ(A->PopupMenu(), Panel->PopupMenuAssistant);
    ASSERT_EQ(A->TipsDlg()->Tips()->Count(), 1);
    EXPECT_EQ(A->TipsDlg()->Tips()->Strings(0), "Hello");
    EXPECT_EQ(A->TipsDlg()->TipIndex(), 0);
    EXPECT_EQ(A->HintDlg()->Title(), "Helper mode");
    EXPECT_EQ(A->HintDlg()->Description(), "Press a key to get information");
    EXPECT_FALSE(A->HintDlg()->Icon()->Empty());
    EXPECT_TRUE(Panel->timerFlashWindow->Enabled() || Panel->Top() == Screen->Height()) << "start-up went on";

    EXPECT_EQ(Visible(Panel->PopupMenuMain), (Strings{"About", "Exit"}));
    EXPECT_EQ(Visible(Panel->PopupMenuAssistant), (Strings{"Desktop Center", "-", "Animate", "Hide", "-", "About"}));
    EXPECT_EQ(Panel->PopupMenuMain->Items()->Count(), 5);
}

TEST_F(PanelAssistant, ShowBesideThePanelCentreAndHide) {
    CreateWith(PANEL_ACTOR);
    SetMasterMuted(false);
    Panel->itemAssistantClick(Panel);
    EXPECT_TRUE(A->GetStageShowing());
    EXPECT_EQ(StagePos().x, 1024 - 220 - 128 + 20);
    EXPECT_EQ(StagePos().x, 696);
    EXPECT_EQ(StagePos().y, (768 - 127) / 2);
    EXPECT_FALSE(A->Mute()) << "the session has a mixer device";
    EXPECT_EQ(Visible(Panel->PopupMenuMain), (Strings{"Hide Assistant", "About", "Exit"}));

    // Desktop Center with an odd difference: (768 - 127) div 2 = 320.
    Panel->itemDesktopCenterClick(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return StagePos().x == 448 && StagePos().y == 320 && Settled(); }, 30s));

    Panel->itemHideAssistantClick(nullptr);
    EXPECT_FALSE(A->GetStageShowing());
    EXPECT_FALSE(A->Visible());
    EXPECT_EQ(Visible(Panel->PopupMenuMain), (Strings{"Show Assistant", "About", "Exit"}));
    // Showing again puts the character back beside the panel at once.
    Panel->itemAssistantClick(nullptr);
    EXPECT_EQ(StagePos().x, 696);
    EXPECT_EQ(Visible(Panel->PopupMenuMain), (Strings{"Hide Assistant", "About", "Exit"}));
    Panel->itemHide->Click();
    EXPECT_FALSE(A->GetStageShowing());
    EXPECT_EQ(Visible(Panel->PopupMenuMain), (Strings{"Show Assistant", "About", "Exit"}));
}

TEST_F(PanelAssistant, AnimateFollowsOnlyTheHideAnimationWithTheRestPose) {
    CreateWith(PANEL_ACTOR);
    Panel->itemAssistantClick(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    TakePlays();
    int hides = 0, others = 0;
    // Kinds are drawn at random: click until both outcomes were seen.
    for (int click = 0; click < 2000 && (hides < 3 || others < 3); ++click) {
        Panel->itemAnimate->Click();
        ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
        const auto plays = TakePlays();
        ASSERT_FALSE(plays.empty()) << "every click plays an animation";
        if (plays[0] == Hide) {
            EXPECT_EQ(plays, (std::vector<WORD>{Hide, Rest}));
            ++hides;
        } else {
            EXPECT_EQ(plays.size(), 1u) << "nothing follows kind " << plays[0];
            ++others;
        }
    }
    EXPECT_GE(hides, 3);
    EXPECT_GE(others, 3);

    // A hidden character accepts no kind: the click ends at once.
    Panel->itemHideAssistantClick(nullptr);
    TakePlays();
    Panel->itemAnimate->Click();
    EXPECT_TRUE(TakePlays().empty());
}

TEST_F(PanelAssistant, HelpModeShowsAndHidesTheCharacterAndLeavingStopsSpeech) {
    CreateWith(PANEL_ACTOR);
    SetMasterMuted(true);
    Panel->timerPollingAllButtonTimer(nullptr);  // key 1 shown, as during the tour
    Send(WM_HELPMODE, 1, 1);
    EXPECT_TRUE(A->GetStageShowing());
    EXPECT_EQ(StagePos().x, 696);
    EXPECT_EQ(Visible(Panel->PopupMenuMain), (Strings{"Hide Assistant", "About", "Exit"}));
    TakeSpeech();
    Send(WM_REMOTEKEY, 1, 3);  // spoken
    ASSERT_TRUE(Panel->FSpeaking);
    Send(WM_HELPMODE, 1, 0);
    EXPECT_FALSE(A->GetStageShowing());
    EXPECT_TRUE(MasterMuted());
    EXPECT_FALSE(Panel->FSpeaking);
    const auto speech = TakeSpeech();
    ASSERT_EQ(speech.size(), 2u);
    EXPECT_NE(speech[0].find(TextOf(akTessivar, 17)), std::string::npos) << speech[0];
    EXPECT_EQ(speech[1].rfind("2\t", 0), 0u) << "the purge: " << speech[1];
    EXPECT_EQ(Visible(Panel->PopupMenuMain), (Strings{"Show Assistant", "About", "Exit"}));

    // Hidden without speech: nothing more is said or purged.
    Send(WM_HELPMODE, 1, 1);
    Send(WM_HELPMODE, 1, 0);
    EXPECT_TRUE(TakeSpeech().empty());
}

// Help mode's show and hide of the character wait for their animation, and
// the messages posted before are handled inside that wait: the panel ends
// in the state of the last one, whatever it was.
TEST_F(PanelAssistant, MessagesHandledInsideTheShowOrHideEndInTheStateOfTheLast) {
    struct Posted {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    const struct {
        const char* name;
        LPARAM before;                // help mode entered (1) or left (0) first
        std::vector<Posted> posted;   // handled inside the wait of...
        LPARAM sent;                  // ...this help-mode message
        bool helpMode, showing, muted;
        size_t spoken;
        std::string marquee;
    } cases[] = {
        {"left inside the entering", 0, {{WM_HELPMODE, 1, 0}}, 1, false, false, true, 0, NameOf(akTessivar, 1)},
        {"entered inside the leaving", 1, {{WM_HELPMODE, 1, 1}}, 0, true, true, false, 0, HelpModePrompt},
        {"a key inside the entering", 0, {{WM_REMOTEKEY, 1, 3}}, 1, true, true, false, 1, NameOf(akTessivar, 17)},
        {"left and entered inside the entering", 0, {{WM_HELPMODE, 1, 0}, {WM_HELPMODE, 1, 1}}, 1, true, true, false,
         0, HelpModePrompt},
    };
    CreateWith(PANEL_ACTOR);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panel->FCurrentKey = 0;
        Panel->timerPollingAllButtonTimer(nullptr);  // key 1 shown, as during the tour
        Send(WM_HELPMODE, 1, 0);
        SetMasterMuted(true);
        Panel->FMasterWasMuted = false;
        Send(WM_HELPMODE, 1, c.before);
        ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
        TakeSpeech();
        for (const Posted& p : c.posted) PostMessageA(Panel->Handle(), p.msg, p.wParam, p.lParam);
        Send(WM_HELPMODE, 1, c.sent);
        ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
        EXPECT_EQ(HelpMode, c.helpMode);
        EXPECT_EQ(A->GetStageShowing(), c.showing);
        EXPECT_EQ(Visible(Panel->PopupMenuMain)[0], c.showing ? "Hide Assistant" : "Show Assistant");
        EXPECT_EQ(MasterMuted(), c.muted);
        EXPECT_EQ(Panel->timerFlashButton->Enabled(), !c.helpMode);
        EXPECT_EQ(Panel->SlidingText->Text(), c.marquee);
        size_t spoken = 0;
        for (const std::string& line : TakeSpeech()) {
            if (line.find(" text") == std::string::npos) continue;
            EXPECT_EQ(line, "1\tAlpha\t" + TextOf(akTessivar, 17));
            ++spoken;
        }
        EXPECT_EQ(spoken, c.spoken);
        EXPECT_TRUE(TakeBoxes().empty());
    }
}

// A quit that comes while the character is shown ends the wait for the
// show; the program's loop then ends too, by the quit still queued or, when
// the wait took it, by the ending state.
TEST_F(PanelAssistant, AQuitDuringTheShowEndsTheWaitAndTheProgramsLoop) {
    CreateWith(PANEL_ACTOR);
    PostQuitMessage(3);
    Send(WM_HELPMODE, 1, 1);
    EXPECT_TRUE(A->GetStageShowing());
    EXPECT_TRUE(vcl::Application->Terminated());
    MSG msg{};
    EXPECT_TRUE(pellumo::win32::QuitTaken() || PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    Send(WM_HELPMODE, 1, 0);
}

TEST_F(PanelAssistant, NoActorOrADamagedOneLeavesAnEmptyAssistant) {
    const std::string damaged = Folder + "/damaged.aal";
    std::ofstream(damaged) << "not an actor library";
    for (const std::string& library : {std::string(), damaged}) {
        SCOPED_TRACE(library.empty() ? "no actor.aal" : "damaged actor.aal");
        CreateWith(library);
        const auto boxes = TakeBoxes();
        EXPECT_EQ(boxes.size(), library.empty() ? 0u : 1u);
        if (!boxes.empty()) {
            EXPECT_NE(boxes[0].find("actor.aal"), std::string::npos) << boxes[0];
        }
        EXPECT_TRUE(Panel->timerFlashWindow->Enabled() || Panel->Top() == Screen->Height()) << "start-up went on";
        EXPECT_EQ(A->GetAnimationCount(), 0);
        EXPECT_TRUE(A->ActorLibrary().empty());

        Send(WM_HELPMODE, 1, 1);
        EXPECT_TRUE(A->Visible());
        EXPECT_FALSE(A->GetStageShowing());
        EXPECT_EQ(A->StageLeft(), 1024 - 220 + 20);
        EXPECT_EQ(Visible(Panel->PopupMenuMain), (Strings{"Hide Assistant", "About", "Exit"}));
        Panel->itemAnimate->Click();
        Panel->itemDesktopCenter->Click();
        EXPECT_EQ(A->StageLeft(), 512);
        EXPECT_EQ(A->StageTop(), 384);
        Send(WM_HELPMODE, 1, 0);
        EXPECT_FALSE(A->Visible());
        EXPECT_EQ(Visible(Panel->PopupMenuMain), (Strings{"Show Assistant", "About", "Exit"}));
        DestroyPanel();
    }
}

}  // namespace
