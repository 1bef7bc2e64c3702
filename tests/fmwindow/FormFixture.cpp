/*
 * Gives each window test a folder of its own and points the program's registry, message box log,
 * home folder and card file at it before the test builds the main form. Tests then create the
 * form, use Soon to act while a modal loop holds the call that opened it, and compare the skin
 * bitmap with source images. TearDown frees the form and then drops the pending timers.
 * PrepareProcess must run once before any test, because SetUp builds each folder under Root.
 */
#include "FormFixture.h"

#include "dshow/Card.h"
#include "fm/engine/MainInfo.h"
#include "fm/window/UIInfo.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "tests/support/TestWorld.h"
#include "tests/support/RadioEngine.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace vcl;
using pellumo::testing::StandardCardLines;

// Set once by PrepareProcess and shared by every test in the process.
std::string FormTest::Root;

namespace {


}  // namespace

void FormTest::PrepareProcess() {
    // The session folder is the process's for its whole life, as in a program.
    static pellumo::testing::TestWorld world("fmwindow");
    Root = world.Folder();
}

void FormTest::SetUp() {
    // Each test's folder is named after the running test, so its registry, log, card and home
    // files stay apart from other tests' files.
    Folder = Root + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(Folder + "/home/Music");  // the default record folder
    fs::remove(std::string(std::getenv("PELLUMO_DESKTOP")) + "/mixer");  // full volume, not muted
    setenv("PELLUMO_REGISTRY", (Folder + "/registry.reg").c_str(), 1);
    setenv("PELLUMO_MESSAGEBOX_LOG", (Folder + "/boxes.log").c_str(), 1);
    setenv("PELLUMO_MIXER", "session", 1);
    setenv("PELLUMO_WINVER", "nt:5.1", 1);
    setenv("HOME", (Folder + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", Folder.c_str(), 1);
    // An empty extra string gives the standard card. A test may replace it with UseCard before
    // CreateForm.
    UseCard("");
    InitFMButtons();
}

void FormTest::TearDown() {
    // Timers left by Soon are dropped only after the form is gone.
    DestroyForm();
    Timers.clear();
}

void FormTest::UseCard(const std::string& extra) {
    // UseCardFile returns an error text, which is empty on success. The card holds the standard
    // lines followed by the test's extra ones.
    ASSERT_EQ(pellumo::testing::UseCardFile(Folder + "/card.txt", StandardCardLines + extra), "");
}

void FormTest::WriteRegistry(const std::string& settingsLines) {
    // Replaces the file with a registry export header, the program's key, and then the given lines
    // as that key's values.
    std::ofstream(std::getenv("PELLUMO_REGISTRY"))
        << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio]\n"
        << settingsLines;
}

std::string FormTest::ReadRegistry() const {
    std::ifstream in(std::getenv("PELLUMO_REGISTRY"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Application->CreateForm fills MainForm, and the fixture keeps the same pointer as Form.
void FormTest::CreateForm() {
    Application->CreateForm(MainForm);
    Form = MainForm;
}

void FormTest::DestroyForm() {
    // Returns at once when no form was created, so TearDown can call this in every test.
    if (!Form) return;
    TObject::Free(Form);
    Form = nullptr;
    MainForm = nullptr;
}

// Returns the lines logged since the last call and then deletes the log, so each call sees only
// the message boxes shown since.
std::vector<std::string> FormTest::TakeBoxes() {
    const std::string path = std::getenv("PELLUMO_MESSAGEBOX_LOG");
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    in.close();
    fs::remove(path);
    return lines;
}

// Runs Action once, 50 ms later, from the message loop. This is how a test acts while a modal
// dialog or a running seek holds the call that started it.
void FormTest::Soon(std::function<void()> Action) {
    auto* timer = new TTimer(nullptr);
    timer->SetInterval(50);
    timer->SetOnTimer([timer, Action](TObject*) {
        // The timer is disabled before Action runs, so an Action that runs its own message loop
        // cannot fire it again.
        timer->SetEnabled(false);
        Action();
    });
    timer->SetEnabled(true);
    Timers.emplace_back(timer);
}

::testing::AssertionResult FormTest::SkinShows(const TRect& Dest, TImage* Source, int SourceLeft, int SourceTop) {
    TCanvas* skin = Form->ImageWorkArea->Picture()->Bitmap()->Canvas();
    TCanvas* source = Source->Picture()->Bitmap()->Canvas();
    // Compares every pixel of Dest with the same-sized area of Source, starting at the given
    // offset. It fails on the first difference and names that skin pixel.
    for (int y = 0; y < Dest.Height(); ++y) {
        for (int x = 0; x < Dest.Width(); ++x) {
            const TColor shown = skin->Pixels(Dest.Left + x, Dest.Top + y);
            const TColor wanted = source->Pixels(SourceLeft + x, SourceTop + y);
            if (shown != wanted) {
                return ::testing::AssertionFailure() << Source->Name << ": skin pixel (" << Dest.Left + x << ", "
                                                     << Dest.Top + y << ") differs";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult FormTest::SkinShowsButton(int Button, TImage* Source) {
    const RECT& a = FMButtons[Button].Area;
    const TRect area = Rect(a.left, a.top, a.right, a.bottom);
    // A source 400 pixels wide is a whole-window image and is read at the button's own position.
    // Buttons 19 to 30 are read from keypad images placed at (318,10). Any other button is read
    // from its image's corner, except button 16, whose look starts 30 rows down.
    if (Source->Picture()->Width() == 400) return SkinShows(area, Source, area.Left, area.Top);
    if (Button >= 19 && Button <= 30) return SkinShows(area, Source, area.Left - 318, area.Top - 10);
    return SkinShows(area, Source, 0, Button == 16 ? 30 : 0);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The final 0 keeps a platform value the environment already sets.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    FormTest::PrepareProcess();
    Application->Initialize();
    Application->SetTitle("Pellumo FM Radio");
    return RUN_ALL_TESTS();
}
