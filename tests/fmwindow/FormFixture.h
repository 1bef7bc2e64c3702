// A private world for the main window's tests (session folder, registry
// file, message-box log, session mixer, card file) and the window itself,
// created and freed as the application does.
#pragma once

#include "fm/window/UIForm.h"
#include "vcl/ExtCtrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FormTest : public ::testing::Test {
public:
    // A private session folder for the whole process, before anything opens the session.
    static void PrepareProcess();

protected:
    void SetUp() override;
    void TearDown() override;

    // The card's standard devices with these extra lines (stations, faults).
    void UseCard(const std::string& extra);
    void WriteRegistry(const std::string& settingsLines);
    std::string ReadRegistry() const;
    // Creates MainForm as the program does (FormCreate runs).
    void CreateForm();
    // Frees MainForm as the program's end does (FormDestroy runs).
    void DestroyForm();
    // Lines "caption<TAB>text" of the message boxes shown so far; clears the log.
    std::vector<std::string> TakeBoxes();
    // Runs Action once from the message loop (of a modal dialog) soon.
    void Soon(std::function<void()> Action);

    // The skin shows Source's SourceLeft/Top rectangle at Dest.
    ::testing::AssertionResult SkinShows(const vcl::TRect& Dest, vcl::TImage* Source, int SourceLeft, int SourceTop);
    ::testing::AssertionResult SkinShowsButton(int Button, vcl::TImage* Source);

    static std::string Root;
    std::string Folder;
    TMainForm* Form = nullptr;
    std::vector<std::unique_ptr<vcl::TTimer>> Timers;
};
