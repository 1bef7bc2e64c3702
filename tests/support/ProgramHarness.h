// Whole-program tests: a private Xvfb screen, a private world (desktop
// session, registry, message-box log, card), the programs as real
// processes, and the session's view of their windows.
#pragma once

#include "session/Session.h"
#include "tests/support/TestWorld.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pellumo::programs {

using pellumo::testing::WaitUntil;
using namespace std::chrono_literals;

// An X server of our own on a free display number; DISPLAY is set for the
// test process and the programs it starts.
class XvfbScreen {
public:
    explicit XvfbScreen(const std::string& geometry = "1280x800x24");
    ~XvfbScreen();
    bool Ready() const { return FPid > 0; }
    const std::string& Display() const { return FDisplay; }

private:
    int FPid = -1;
    std::string FDisplay;
};

// The test world, set in the environment of this process and every program
// it starts, with the session folder made and no card; removed at the end.
class PrivateWorld : public pellumo::testing::TestWorld {
public:
    PrivateWorld();
    std::string ReadMessageBoxLog() const;
};

// A suite of whole-program tests: one screen and one session for the suite
// (this process joins the session once); each test names its own folder.
class ProgramSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        screen = new XvfbScreen;
        world = new PrivateWorld;
    }
    static void TearDownTestSuite() {
        delete world;
        delete screen;
        world = nullptr;
        screen = nullptr;
    }
    // The running test's folder in the session's, not yet made.
    static std::string TestFolder() {
        return world->Folder() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    // Makes the running test's folder (with Music/, the recorder's) and
    // points the programs started next at it: HOME and the desktop's
    // configuration there, the session mixer, message boxes logged to
    // boxes.log.
    static std::string MakeTestFolder();
    // The radio's own files in the folder as well: the card file card.txt
    // holding cardText, the registry file registry.reg, and a notification area.
    static void UseRadioFiles(const std::string& folder, const std::string& cardText);
    static inline XvfbScreen* screen = nullptr;
    static inline PrivateWorld* world = nullptr;
};

class Program {
public:
    // errorFile: where the program's stderr goes ("": this process's).
    Program(const std::string& path, const std::vector<std::string>& args = {}, const std::string& errorFile = "");
    ~Program();  // kills the program if it still runs
    bool Running();
    // Waits up to the deadline for the end; the exit code, or -1 while it
    // runs, -2 when it died by a signal.
    int WaitForExit(std::chrono::milliseconds deadline);
    void Kill();
    int Pid() const { return FPid; }

private:
    int FPid = -1;
    int FStatus = -1;
    bool FEnded = false;
};

// The session's view of a window, found by class name (nullptr-like 0 when none).
bool FindSessionWindow(const std::string& className, session::WindowInfo* info);

// Runs a command (argv[0] found on PATH); its exit code, and its output in out.
int RunCommand(const std::vector<std::string>& argv, std::string* out = nullptr);

// pellumo-send (the tool at sendTool) with message to the first window of
// className: the tool's exit code, and in printed its output without the
// line end.
int SendToWindow(const std::string& sendTool, const std::string& className,
                 const std::vector<std::string>& message, std::string* printed = nullptr);

// xdotool: a click at a screen point.
void ClickAt(int x, int y);

// The X window's geometry by its title (xdotool), or false.
bool XWindowGeometry(const std::string& title, int* x, int* y, int* w, int* h, std::string* xid = nullptr);

// An X window's WM_CLASS as xprop prints it ("fm", "Fm"), or "" when it has none.
std::string XWindowClass(const std::string& xid);

// A figure of /proc/PID/status in KiB ("VmRSS:", "VmHWM:"), or -1.
long ProcStatusKiB(int pid, const std::string& field);

// Whether sig, sent to the process, still waits to be taken: a second
// signal of the same kind sent meanwhile would merge with it.
bool SignalPending(int pid, int sig);

}  // namespace pellumo::programs
