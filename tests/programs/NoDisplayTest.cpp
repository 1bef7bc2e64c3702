// Every program started where no display can be opened says so in one line
// naming the display and ends with its documented status, instead of
// aborting with the toolkit's own words.
#include "tests/support/ProgramHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace pellumo::programs;

namespace {

constexpr int kNoDisplay = 1;

struct Started {
    int status;
    std::string output;  // standard output and error
};

// The program with DISPLAY as given ("" unset) and no other display, in folder.
Started StartWithDisplay(const std::string& program, const std::string& display, const std::string& folder,
                         const std::string& argument = "shot.png") {
    std::vector<std::string> argv{"env", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", "-u", "DISPLAY"};
    if (!display.empty()) argv.push_back("DISPLAY=" + display);
    argv.insert(argv.end(), {"sh", "-c", "cd \"$0\" && exec \"$1\" \"$2\" 2>&1", folder, program, argument});
    Started s;
    s.status = RunCommand(argv, &s.output);
    return s;
}

class NoDisplay : public ::testing::Test {
protected:
    PrivateWorld world;
};

TEST_F(NoDisplay, EveryProgramNamesTheDisplayAndEndsWithItsStatus) {
    // A display number with no server behind it.
    const std::string unreachable = ":64999";
    ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X64999"));
    // The programs ./run starts also say how to start them on a private screen.
    const struct {
        const char* path;
        const char* name;
        bool byRun;
    } programs[] = {{FM_PROGRAM, "fm", true}, {KEYMENTOR_PROGRAM, "keymentor", true}, {SKYLID_PROGRAM, "skylid", true},
                    {PELLUMO_SHOT, "pellumo-shot", false}};
    for (const auto& p : programs) {
        for (const std::string& display : {std::string(), unreachable}) {
            const Started s = StartWithDisplay(p.path, display, world.Folder());
            const std::string named = display.empty() ? "DISPLAY is not set" : "DISPLAY is \"" + display + "\"";
            std::string remedy;
            if (p.byRun) remedy = std::string("; ") + (display.empty() ? "" : "DISPLAY= ") + "./run " + p.name +
                                  " starts it on a private screen";
            EXPECT_EQ(s.status, kNoDisplay) << p.name << " " << display;
            EXPECT_EQ(s.output, std::string(p.name) + ": no display could be opened (" + named + ")" + remedy + "\n")
                << p.name << " " << display;
        }
    }
}

// The registration tool needs a display only for its message box: where the
// display named cannot be opened, it says so in the same one line, in place
// of the toolkit's words, gives the box's text on its error output and ends
// as it always does, with 0.
TEST_F(NoDisplay, TheRegistrationToolNamesTheDisplayAndGivesItsMessage) {
    const std::string unreachable = ":64999";
    ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X64999"));
    for (const std::string& display : {std::string(), unreachable}) {
        SCOPED_TRACE(display.empty() ? "DISPLAY unset" : display);
        // No regsvr32 on that path: the first library is reported missing.
        std::vector<std::string> argv{"env", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                                      "-u", "PELLUMO_MESSAGEBOX_LOG", "-u", "DISPLAY", "PATH=/usr/bin:/bin"};
        if (!display.empty()) argv.push_back("DISPLAY=" + display);
        argv.insert(argv.end(), {"sh", "-c", "exec \"$0\" 2>&1", WEXMORE_PROGRAM});
        const std::string named = display.empty() ? "DISPLAY is not set" : "DISPLAY is \"" + display + "\"";
        std::string output;
        EXPECT_EQ(RunCommand(argv, &output), 0);
        EXPECT_EQ(output, "wexmore: no display could be opened (" + named +
                              ")\n"
                              "Norvik Malvora Register Tool: Can't find Orbisk.dll file.\n\n"
                              "Please check whether the file exists or not.\n");
    }
}

// An option, or an empty name, is a usage error before any display is tried.
TEST_F(NoDisplay, TheScreenshotToolTakesNoOptions) {
    for (const char* option : {"--help", "-h", "--output", ""}) {
        const Started s = StartWithDisplay(PELLUMO_SHOT, "", world.Folder(), option);
        EXPECT_EQ(s.status, 2) << option;
        EXPECT_EQ(s.output, "usage: pellumo-shot FILE.png\n") << option;
        if (*option) {
            EXPECT_FALSE(std::filesystem::exists(world.Folder() + "/" + option)) << option;
        }
    }
}

}  // namespace
