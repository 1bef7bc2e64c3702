/*
 * Builds a private folder for the whole test process and fills it with generated key texts and
 * tutorial pages that act as the program directory. Each test then gets its own subfolder, and
 * environment variables send the mixer, speech and message boxes there. main calls PrepareProcess
 * once, before Application->Initialize. After that, every test's SetUp resets the environment and
 * the key table, and TearDown frees the panel and both tutorial windows. The helpers read and
 * delete the log files, drive the session mixer's master line, and compare the work area's pixels
 * with a source picture.
 */
#include "PanelFixture.h"

#include "keymentor/MainInfo.h"
#include "keymentor/ShowHint2Form.h"
#include "keymentor/ShowHintForm.h"
#include "tests/support/TestWorld.h"
#include "vcl/Forms.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace vcl;

// Set once by PrepareProcess and shared by every test; each test's Folder lies beneath it.
std::string PanelTest::FRoot;

namespace {

// Every kind that is not named here, akNone included, gets "T", so NameOf(akNone, 3) equals
// NameOf(akTessivar, 3); NameOf(akMelbrin, 45) gives "M45 name".
const char* Letter(TAppKind Kind) {
    switch (Kind) {
    case akOstavio: return "O";
    case akCardulo: return "C";
    case akMelbrin: return "M";
    default: return "T";
    }
}

// The default sends akNone to "Tessivar" as well, which matches the file names "Tessivar.log" and
// "tutorial/Tessivar/".
const char* AppName(TAppKind Kind) {
    switch (Kind) {
    case akOstavio: return "Ostavio";
    case akCardulo: return "Cardulo";
    case akMelbrin: return "Melbrin";
    default: return "Tessivar";
    }
}

// Key texts and a page per key for each application, in the program directory.
void WriteProgramData() {
    const std::string dir = ProgramDirectory();
    for (TAppKind kind : {akTessivar, akOstavio, akCardulo, akMelbrin}) {
        // One "name#text" line per position from 1 to MaxRemoteKey, each ending in CRLF; binary
        // mode stops the \r\n from being translated.
        std::ofstream texts(dir + AppName(kind) + ".log", std::ios::binary);
        fs::create_directories(dir + "tutorial/" + AppName(kind));
        for (int k = 1; k <= MaxRemoteKey; ++k) {
            texts << PanelTest::NameOf(kind, k) << '#' << PanelTest::TextOf(kind, k) << "\r\n";
            // The temporary stream is written, flushed and closed within this one statement. The
            // page's heading is the key's name.
            std::ofstream(dir + "tutorial/" + AppName(kind) + "/" + std::to_string(k) + ".htm")
                << "<html><body><h2>" << PanelTest::NameOf(kind, k) << "</h2></body></html>\n";
        }
    }
}

}  // namespace

std::string PanelTest::NameOf(TAppKind Kind, int Position) {
    return std::string(Letter(Kind)) + std::to_string(Position) + " name";
}

std::string PanelTest::TextOf(TAppKind Kind, int Position) {
    return std::string(Letter(Kind)) + std::to_string(Position) + " text";
}

void PanelTest::PrepareProcess() {
    // A static local, so the world is built on the first call only and lives until the process
    // exits; all tests share its folder.
    static pellumo::testing::TestWorld world("keymentor");
    FRoot = world.Folder();
    fs::create_directories(FRoot + "/program");
    // The trailing slash is needed because callers append "tutorial/..." or a file name straight
    // to ProgramDirectory().
    SetProgramDirectory(FRoot + "/program/");
    WriteProgramData();
}

void PanelTest::SetUp() {
    Folder = FRoot + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(Folder);
    // Deletes the "mixer" entry in the folder that PELLUMO_DESKTOP names before the session mixer
    // is chosen, so a mute set by one test does not reach the next.
    fs::remove(std::string(std::getenv("PELLUMO_DESKTOP")) + "/mixer");
    setenv("PELLUMO_MIXER", "session", 1);
    setenv("PELLUMO_SPEECH", ("log:" + Folder + "/speech.log").c_str(), 1);
    setenv("PELLUMO_SPEECH_VOICES", "Alpha,Beta", 1);
    setenv("PELLUMO_MESSAGEBOX_LOG", (Folder + "/boxes.log").c_str(), 1);
    // Runs after the variables are set. It rebuilds the key table, which tests edit directly, for
    // example by blanking KeyName or KeyText.
    InitRemoteKeys();
}

void PanelTest::TearDown() {
    // The panel goes first, then any shown tutorial is hidden and both windows are freed. The
    // globals are set to null and the counter to 0, so the next test finds no window, and a test
    // can expect frmShowHint2 to be null.
    DestroyPanel();
    HideTutorial();
    TObject::Free(frmShowHint);
    frmShowHint = nullptr;
    TObject::Free(frmShowHint2);
    frmShowHint2 = nullptr;
    TutorialWindowShown = 0;
}

void PanelTest::CreatePanel() {
    // CreateForm sets the global frmTunerPanel. Stopping timerFlashWindow means the slide-in moves
    // only when a test calls its handler.
    Application->CreateForm(frmTunerPanel);
    Panel = frmTunerPanel;
    Panel->timerFlashWindow->SetEnabled(false);
}

void PanelTest::DestroyPanel() {
    // Safe to call twice, which matters because tests call it and TearDown calls it again.
    if (!Panel) return;
    TObject::Free(Panel);
    Panel = nullptr;
    frmTunerPanel = nullptr;
}

void PanelTest::SetMasterMuted(bool Muted) {
    TAudioMixer mixer(nullptr);
    // ASSERT_TRUE in a void function ends this helper early on failure; the calling test goes on.
    ASSERT_TRUE(mixer.SetVolume(0, -1, -1, -1, Muted ? 1 : 0));
}

bool PanelTest::MasterMuted() {
    TAudioMixer mixer(nullptr);
    int left = 0, right = 0, mute = 0;
    bool volumeDisabled = false, muteDisabled = false;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value; on
    // failure the result reads as unmuted.
    EXPECT_TRUE(mixer.GetVolume(0, -1, left, right, mute, volumeDisabled, muteDisabled));
    return mute != 0;
}

namespace {

// Reads every line and then deletes the file, so the next call returns only newer lines. A missing
// file gives an empty vector, and fs::remove then just returns false.
std::vector<std::string> TakeLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    in.close();
    fs::remove(path);
    return lines;
}

}  // namespace

std::vector<std::string> PanelTest::TakeSpeech() { return TakeLines(Folder + "/speech.log"); }

std::vector<std::string> PanelTest::TakeBoxes() { return TakeLines(Folder + "/boxes.log"); }

// SendMessageA returns only after the panel's handler has run, so a test can check the effects
// right after Send.
void PanelTest::Send(UINT Msg, WPARAM WParam, LPARAM LParam) { SendMessageA(Panel->Handle(), Msg, WParam, LParam); }

::testing::AssertionResult PanelTest::KeyShows(int Position, TImage* Source) {
    const TKeyRect& r = RemoteKeys[Position].KeyRect;
    TCanvas* shown = Panel->imageWorkArea->Picture()->Bitmap()->Canvas();
    TCanvas* source = Source->Picture()->Bitmap()->Canvas();
    // Rows stop at 572, the panel's client height, while columns are not clipped; the first
    // differing pixel ends the search.
    for (int y = r.Top; y < std::min(r.Bottom, 572); ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (shown->Pixels(x, y) != source->Pixels(x, y))
                return ::testing::AssertionFailure() << "key " << Position << " differs from " << Source->Name
                                                     << " at (" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PanelTest::ShowsPicture(TImage* Source) {
    // The application's name above the display tells the pictures apart.
    TCanvas* shown = Panel->imageWorkArea->Picture()->Bitmap()->Canvas();
    TCanvas* source = Source->Picture()->Bitmap()->Canvas();
    for (int y = 452; y < 474; ++y)
        for (int x = 24; x < 193; ++x)
            if (shown->Pixels(x, y) != source->Pixels(x, y))
                return ::testing::AssertionFailure() << "the panel does not show " << Source->Name;
    return ::testing::AssertionSuccess();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The last argument 0 keeps an offscreen setting that is already present. Gtest parses its
    // flags first, and the key files exist before the application starts.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    PanelTest::PrepareProcess();
    Application->Initialize();
    Application->SetTitle("Pellumo Keymentor");
    return RUN_ALL_TESTS();
}
