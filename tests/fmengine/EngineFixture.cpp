/*
 * Sets up each engine test in a world of its own: one session folder for the whole process, kept
 * by a static TestWorld, and per-test folders under it that environment variables point the
 * registry file, message-box log, home and config folders at. SetUp also installs the standard
 * card, creates Owner and points MainView at the recording view. TearDown destroys the engine
 * before deleting Owner, which CreateEngine hands to it. TakeBoxTexts reads the message-box log
 * and then deletes it.
 */
#include "EngineFixture.h"

#include "vcl/Forms.h"
#include "tests/support/RadioEngine.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

std::string EngineTest::Root;


void RecordingView::DrawFrequency() {
    // Records 0 when FMCaptureInfo is null, so a draw before the engine exists is still counted.
    Frequencies.push_back(FMCaptureInfo ? FMCaptureInfo->FFrequency : 0);
    if (OnDrawFrequency) OnDrawFrequency();
}

void EngineTest::SetUpTestSuite() { PrepareProcess(); }

void EngineTest::PrepareProcess() {
    // The session folder is the process's for its whole life, as in a program.
    static pellumo::testing::TestWorld world("fmengine");
    Root = world.Folder();
}

void EngineTest::TearDownTestSuite() {}

std::string EngineTest::FolderOf(const std::string& name) const {
    // The current test's name is part of the path, so every test starts with fresh folders;
    // create_directories does nothing when they already exist.
    const std::string folder = Root + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/" + name;
    fs::create_directories(folder);
    return folder;
}

void EngineTest::SetUp() {
    fs::remove(std::string(std::getenv("PELLUMO_DESKTOP")) + "/mixer");  // full volume, not muted
    setenv("PELLUMO_REGISTRY", (FolderOf("config") + "/registry.reg").c_str(), 1);
    setenv("PELLUMO_MESSAGEBOX_LOG", (FolderOf("log") + "/boxes.log").c_str(), 1);
    setenv("PELLUMO_MIXER", "session", 1);
    setenv("PELLUMO_WINVER", "nt:5.1", 1);
    setenv("HOME", FolderOf("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", FolderOf("config").c_str(), 1);
    UseCard(StandardCardLines);
    MainView = &View;
    Owner = new vcl::TComponent(nullptr);
}

void EngineTest::TearDown() {
    DestroyEngine();
    MainView = nullptr;
    delete Owner;
    Owner = nullptr;
}

void EngineTest::UseCard(const std::string& text) {
    ASSERT_EQ(pellumo::testing::UseCardFile(FolderOf("card") + "/card.txt", text), "");
}

void EngineTest::UseStandardCard(const std::string& extra) { UseCard(std::string(StandardCardLines) + extra); }

void EngineTest::CreateEngine() { pellumo::testing::CreateRadioEngine(Owner); }

void EngineTest::BringUpRadio(uint32_t at) {
    // A test may have called CreateEngine (and LoadSettings) already, so a new engine is made only
    // when none exists.
    if (!TheMainInfo) CreateEngine();
    // Set before StartFM so that the start tunes this frequency; the assert afterwards checks that
    // the start kept it.
    if (at != 0) FMCaptureInfo->FFrequency = at;
    ASSERT_TRUE(FMCaptureInfo->FindDevices());
    ASSERT_TRUE(FMCaptureInfo->StartFM());
    if (at != 0) {
        ASSERT_EQ(FMCaptureInfo->FFrequency, at);
    }
}

void EngineTest::DestroyEngine() { pellumo::testing::DestroyRadioEngine(); }

std::vector<std::string> EngineTest::TakeBoxTexts() {
    const std::string path = std::getenv("PELLUMO_MESSAGEBOX_LOG");
    std::vector<std::string> texts;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        // Drops the caption before the first tab, so "Error\tCannot write file..." gives "Cannot
        // write file..."; a line without a tab is kept whole.
        texts.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
    }
    in.close();
    // Deleting the log makes the next call return only the boxes shown after this one.
    fs::remove(path);
    return texts;
}
