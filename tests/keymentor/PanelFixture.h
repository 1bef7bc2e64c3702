// A private world for the panel's tests (session folder, message-box log,
// session mixer, recording speech engine) and key texts and tutorial pages
// of our own in the test program's folder, which is the program directory;
// the panel itself, created and freed as the program does.
#pragma once

#include "keymentor/TunerForm.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class PanelTest : public ::testing::Test {
public:
    static void PrepareProcess();
    // The process's private folder.
    static std::string Root() { return FRoot; }
    // "T3 name" / "T3 text" for position 3 of Tessivar (O, C, M for the others).
    static std::string NameOf(TAppKind Kind, int Position);
    static std::string TextOf(TAppKind Kind, int Position);

protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the panel as the program does (FormCreate runs); the slide-in
    // timer is stopped again so that the tests step it themselves.
    void CreatePanel();
    void DestroyPanel();
    // The session mixer's master line.
    void SetMasterMuted(bool Muted);
    bool MasterMuted();
    // Lines of the recording speech engine so far; clears them.
    std::vector<std::string> TakeSpeech();
    std::vector<std::string> TakeBoxes();
    void Send(UINT Msg, WPARAM WParam, LPARAM LParam);

    // The work area shows Source's pixels in the key's rectangle.
    ::testing::AssertionResult KeyShows(int Position, vcl::TImage* Source);
    bool KeyLit(int Position) { return KeyShows(Position, Panel->imageTunerDown); }
    bool KeyUnlit(int Position) { return KeyShows(Position, Panel->imageTessivar); }
    // The work area is a copy of the application picture, a lit key aside.
    ::testing::AssertionResult ShowsPicture(vcl::TImage* Source);

    static std::string FRoot;
    std::string Folder;
    TfrmTunerPanel* Panel = nullptr;
};
