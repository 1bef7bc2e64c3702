// The end of a program: the application object frees its forms from its exit
// handler, after the statics the program made while it ran are gone; other
// processes' messages that arrive meanwhile reach nothing torn down. A child
// copy of this binary does what a program does and returns from main; under
// AddressSanitizer a teardown that reaches freed state fails it.
#include "session/Session.h"
#include "tests/support/TestWorld.h"
#include "tests/support/Wait.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "win32/driver/Driver.h"
#include "win32/window.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace vcl;
using namespace pellumo::win32;

namespace {

constexpr UINT WM_TEST = WM_USER + 7;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string world;  // the child's private folder

// A form with a running timer whose OnDestroy leaves a mark in the world
// and then fails.
class TExitForm : public TForm {
public:
    explicit TExitForm(TComponent* AOwner) : TForm(AOwner) {
        Timer = new TTimer(this);
        Timer->SetInterval(60000);
        Timer->SetOnTimer([](TObject*) {});
        OnDestroy = [](TObject*) {
            std::ofstream(world + "/destroyed") << "destroyed\n";
            throw Exception("Cannot write the settings");
        };
    }
    TTimer* Timer;
};

TExitForm* ExitForm = nullptr;

// The program: messages pumped, a window made and destroyed, and the main
// form left for the exit handler with a message still queued for it.
int RunProgram() {
    InstallDriver(MakeNullDriver());
    Application->Initialize();
    Application->SetTitle("Exit Test");
    Application->CreateForm(ExitForm);
    ExitForm->Show();
    auto* other = Create<TForm>(nullptr);
    other->Show();
    PostMessageA(other->Handle(), WM_TEST, 0, 0);
    PostMessageA(ExitForm->Handle(), WM_TEST, 0, 0);
    int handled = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_TEST) ++handled;
        DispatchMessageA(&msg);
    }
    TObject::Free(other);
    PostMessageA(ExitForm->Handle(), WM_TEST, 0, 0);
    return handled == 2 ? 0 : 3;
}

// A form nobody frees, as a demo's backdrop: its window lives to the end.
TForm* Stray = nullptr;

// A program on the display: the stray form and the main form, ended by
// WM_CLOSE from another process.
int RunFloodedProgram() {
    InstallDriver(MakeQtDriver());
    Application->Initialize();
    Stray = new TForm(nullptr);
    Stray->SetCaption("Stray");
    Stray->Show();
    TForm* main = nullptr;
    Application->CreateForm(main);
    main->SetCaption("Flooded");
    main->Show();
    Application->Run();
    return 0;
}

// The session of the tests whose children meet this process in it: a
// process joins one session for its life, so they share it.
void JoinTheTestSession() {
    static const pellumo::testing::TestWorld world("vcl-exit-session");
}

// A copy of this binary running mode in the folder; its stderr goes to a file there.
pid_t SpawnChild(const char* mode, const std::string& folder) {
    std::string self = "/proc/self/exe", flag = mode, path = folder;
    char* argv[] = {self.data(), flag.data(), path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (folder + "/stderr").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Waits for the child's end: its wait status, or -1 when it still ran at
// the deadline (it is killed then).
int WaitForChild(pid_t child) {
    int status = 0;
    if (pellumo::testing::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; })) return status;
    ::kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

// The top-level windows of one process of the session, once it shows a
// window with that text.
std::vector<pellumo::session::WindowInfo> WindowsOf(pid_t pid, const std::string& text) {
    std::vector<pellumo::session::WindowInfo> own;
    const bool shown = pellumo::testing::WaitUntil([&] {
        own.clear();
        bool found = false;
        for (auto& w : pellumo::session::listWindows()) {
            if (w.pid != pid) continue;
            found = found || (w.text == text && w.visible);
            own.push_back(w);
        }
        return found;
    });
    return shown ? own : std::vector<pellumo::session::WindowInfo>{};
}

TEST(ProgramExit, AProgramEndsCleanlyWhileAFloodOfMessagesArrives) {
    const pellumo::testing::TempFolder temp("vcl-flood");
    const std::string& folder = temp.Path();
    JoinTheTestSession();
    constexpr int kRounds = 50;
    constexpr int kFlooders = 4;
    for (int round = 0; round < kRounds; ++round) {
        const pid_t child = SpawnChild("--flooded", folder);
        ASSERT_GT(child, 0);
        const auto windows = WindowsOf(child, "Flooded");
        ASSERT_FALSE(windows.empty()) << "round " << round;
        std::atomic<bool> ended{false};
        std::atomic<int> taken{0};
        std::vector<std::thread> flooders;
        for (int i = 0; i < kFlooders; ++i) {
            flooders.emplace_back([&] {
                while (!ended)
                    for (const auto& w : windows)
                        if (pellumo::session::postRemote(w.hwnd, WM_TEST, 0, 0)) ++taken;
            });
        }
        EXPECT_TRUE(pellumo::testing::WaitUntil([&] { return taken >= 50; }, std::chrono::seconds(30), pellumo::testing::Yield))
            << "round " << round << ": no flood";
        // The flood may fill the queue for a moment: the close is posted once it goes in.
        for (const auto& w : windows) {
            if (w.text != "Flooded") continue;
            EXPECT_TRUE(pellumo::testing::WaitUntil([&] { return pellumo::session::postRemote(w.hwnd, WM_CLOSE, 0, 0); }))
                << "round " << round << ": the close never went in";
        }
        int status = 0;
        const bool waited = waitpid(child, &status, 0) == child;
        ended = true;
        for (auto& t : flooders) t.join();
        ASSERT_TRUE(waited);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "round " << round << ": status " << status << "\n" << ReadFile(folder + "/stderr");
    }
}

// ---- a quit taken by a nested loop ----------------------------------------------

constexpr UINT WM_WAIT = WM_USER + 8;
WNDPROC OldProc = nullptr;
bool PostedQuit = false;  // a WM_QUIT posted into the queue instead of PostQuitMessage

// A handler that waits while pumping messages, as the assistant's waits do:
// its loop takes the quit (here one posted just before) and returns.
LRESULT WaitingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_WAIT) return CallWindowProcA(OldProc, hwnd, msg, wParam, lParam);
    if (PostedQuit) PostMessageA(hwnd, WM_QUIT, 0, 0);
    else PostQuitMessage(0);
    MSG m;
    for (;;) {
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) continue;
        if (m.message == WM_QUIT) return 0;
        DispatchMessageA(&m);
    }
}

// The waiting handler runs for a message that reaches the program in one of
// the ways of where: posted to the main loop or to a modal dialog's, sent
// from this thread or from another, or sent from another process (the test,
// which finds the window "Nested"); the quit comes from PostQuitMessage or
// as a posted WM_QUIT. The program must end all the same.
int RunNestedQuitProgram(const std::string& where) {
    InstallDriver(MakeNullDriver());
    Application->Initialize();
    TForm* main = nullptr;
    Application->CreateForm(main);
    main->SetCaption("Nested");
    main->Show();
    HWND waiting = main->Handle();
    TForm* dialog = nullptr;
    if (where == "modal") {
        dialog = Create<TForm>(Application);
        waiting = dialog->Handle();
    }
    PostedQuit = where == "posted quit";
    OldProc = reinterpret_cast<WNDPROC>(SetWindowLongA(waiting, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(WaitingProc)));
    std::thread sender;
    if (where == "main" || where == "modal" || where == "posted quit") PostMessageA(waiting, WM_WAIT, 0, 0);
    else if (where == "sent here") SendMessageA(waiting, WM_WAIT, 0, 0);
    else if (where == "sent from a thread") sender = std::thread([waiting] { SendMessageA(waiting, WM_WAIT, 0, 0); });
    if (dialog && dialog->ShowModal() != mrCancel) return 4;
    Application->Run();
    if (sender.joinable()) sender.join();
    return 0;
}

TEST(ProgramExit, AQuitTakenByAWaitInsideAHandlerEndsTheProgram) {
    const pellumo::testing::TempFolder temp("vcl-quit");
    const std::string& folder = temp.Path();
    JoinTheTestSession();
    for (const char* where : {"main", "modal", "posted quit", "sent here", "sent from a thread", "remote"}) {
        const pid_t child = SpawnChild((std::string("--nested-quit-") + where).c_str(), folder);
        ASSERT_GT(child, 0);
        if (std::string(where) == "remote") {
            for (const auto& w : WindowsOf(child, "Nested"))
                if (w.text == "Nested") pellumo::session::sendRemote(w.hwnd, WM_WAIT, 0, 0, nullptr, 5000);
        }
        const int status = WaitForChild(child);
        if (status < 0) {
            ADD_FAILURE() << where << ": still running";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << where << ": status " << status << "\n"
                                                                   << ReadFile(folder + "/stderr");
    }
}

// ---- what was posted before the quit ---------------------------------------------

// The program posts a close to a second form and then ends, as code that
// closes a window and terminates does: the close is handled before the
// quit, as on Windows, and the form's OnClose leaves its mark.
int RunPostedThenTerminatedProgram(const std::string& folder) {
    InstallDriver(MakeNullDriver());
    Application->Initialize();
    TForm* main = nullptr;
    Application->CreateForm(main);
    main->Show();
    auto* other = Create<TForm>(Application);
    other->Show();
    other->OnClose = [folder](TObject*, TCloseAction&) { std::ofstream(folder + "/closed") << "closed\n"; };
    PostMessageA(other->Handle(), WM_CLOSE, 0, 0);
    Application->Terminate();
    Application->Run();
    return 0;
}

TEST(ProgramExit, WhatWasPostedBeforeTheQuitIsHandled) {
    const pellumo::testing::TempFolder folder("vcl-posted");
    const pid_t child = SpawnChild("--posted-then-terminated", folder.Path());
    ASSERT_GT(child, 0);
    const int status = WaitForChild(child);
    ASSERT_GE(status, 0) << "still running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(ReadFile(folder.Path() + "/closed"), "closed\n");
}

// ---- the end of the session -------------------------------------------------------

// A flood of messages waits when the session ends (SIGTERM, on the display's
// driver): the program ends without handling them, and tells how many it
// handled.
int RunEndedSessionProgram(const std::string& folder) {
    InstallDriver(MakeQtDriver());
    Application->Initialize();
    TForm* main = nullptr;
    Application->CreateForm(main);
    main->Show();
    static int handled = 0;
    OldProc = reinterpret_cast<WNDPROC>(SetWindowLongA(
        main->Handle(), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == WM_TEST) ++handled;
            return CallWindowProcA(OldProc, hwnd, msg, w, l);
        })));
    for (int i = 0; i < 1000; ++i) PostMessageA(main->Handle(), WM_TEST, 0, 0);
    std::raise(SIGTERM);
    Application->Run();
    std::ofstream(folder + "/handled") << handled << "\n";
    return 0;
}

TEST(ProgramExit, WhatIsQueuedWhenTheSessionEndsIsNotHandled) {
    const pellumo::testing::TempFolder folder("vcl-session-end");
    const pid_t child = SpawnChild("--ended-session", folder.Path());
    ASSERT_GT(child, 0);
    const int status = WaitForChild(child);
    ASSERT_GE(status, 0) << "still running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // At most the one taken with the signal, before the loop looked again.
    const std::string handled = ReadFile(folder.Path() + "/handled");
    EXPECT_TRUE(handled == "0\n" || handled == "1\n") << handled;
}

// ---- a thread that sends to the GUI thread while the program ends ----------------

std::atomic<bool> StopSending{false};
std::thread Sender;

// The main form's OnDestroy waits for a thread that keeps sending to it
// without a time limit: the GUI thread no longer takes messages then, so
// each send must fail at once instead of waiting for ever.
int RunSendingAtExitProgram() {
    InstallDriver(MakeNullDriver());
    Application->Initialize();
    TForm* main = nullptr;
    Application->CreateForm(main);
    main->Show();
    const HWND target = main->Handle();
    main->OnDestroy = [](TObject*) {
        StopSending = true;
        Sender.join();
    };
    Sender = std::thread([target] {
        while (!StopSending) SendMessageA(target, WM_TEST, 0, 0);
    });
    PostMessageA(target, WM_CLOSE, 0, 0);
    Application->Run();
    return 0;
}

TEST(ProgramExit, AThreadThatSendsWithoutALimitDoesNotHoldUpTheEnd) {
    const pellumo::testing::TempFolder temp("vcl-sending");
    const std::string& folder = temp.Path();
    for (int round = 0; round < 20; ++round) {
        const pid_t child = SpawnChild("--sending-at-exit", folder);
        ASSERT_GT(child, 0);
        const int status = WaitForChild(child);
        if (status < 0) {
            ADD_FAILURE() << "round " << round << ": still running";
            break;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ": status " << status;
    }
}

TEST(ProgramExit, TheApplicationFreesItsFormsAtExitWithItsErrorBoxOverALiveWindowCore) {
    const pellumo::testing::TempFolder temp("vcl-exit");
    world = temp.Path();
    const pid_t child = SpawnChild("--program", world);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                               << ReadFile(world + "/stderr");
    EXPECT_EQ(ReadFile(world + "/destroyed"), "destroyed\n");
    EXPECT_EQ(ReadFile(world + "/messagebox.log"), "Exit Test\tCannot write the settings.\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--program") {
        world = argv[2];
        ::setenv("PELLUMO_DESKTOP", (world + "/desktop").c_str(), 1);
        ::setenv("PELLUMO_REGISTRY", (world + "/registry.reg").c_str(), 1);
        ::setenv("PELLUMO_MESSAGEBOX_LOG", (world + "/messagebox.log").c_str(), 1);
        return RunProgram();
    }
    // The nested quit's and the flood's programs join the test's session.
    if (argc == 3 && std::string(argv[1]).starts_with("--nested-quit-")) {
        ::setenv("PELLUMO_REGISTRY", (std::string(argv[2]) + "/registry.reg").c_str(), 1);
        return RunNestedQuitProgram(std::string(argv[1]).substr(14));
    }
    if (argc == 3 && std::string(argv[1]) == "--sending-at-exit") {
        ::setenv("PELLUMO_DESKTOP", (std::string(argv[2]) + "/desktop").c_str(), 1);
        ::setenv("PELLUMO_REGISTRY", (std::string(argv[2]) + "/registry.reg").c_str(), 1);
        return RunSendingAtExitProgram();
    }
    if (argc == 3 && std::string(argv[1]) == "--posted-then-terminated") {
        ::setenv("PELLUMO_DESKTOP", (std::string(argv[2]) + "/desktop").c_str(), 1);
        ::setenv("PELLUMO_REGISTRY", (std::string(argv[2]) + "/registry.reg").c_str(), 1);
        return RunPostedThenTerminatedProgram(argv[2]);
    }
    if (argc == 3 && std::string(argv[1]) == "--ended-session") {
        ::setenv("PELLUMO_DESKTOP", (std::string(argv[2]) + "/desktop").c_str(), 1);
        ::setenv("PELLUMO_REGISTRY", (std::string(argv[2]) + "/registry.reg").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return RunEndedSessionProgram(argv[2]);
    }
    if (argc == 3 && std::string(argv[1]) == "--flooded") {
        ::setenv("PELLUMO_REGISTRY", (std::string(argv[2]) + "/registry.reg").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return RunFloodedProgram();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
