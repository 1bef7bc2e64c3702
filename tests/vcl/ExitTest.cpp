// The end of a program: the application object frees its forms from its exit
// handler, after the statics the program made while it ran are gone. A
// child copy of this binary does what a program does and returns from main;
// under AddressSanitizer a teardown that reaches freed state fails it.
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "win32/driver/Driver.h"
#include "win32/window.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(ProgramExit, TheApplicationFreesItsFormsAtExitWithItsErrorBoxOverALiveWindowCore) {
    char pattern[] = "/tmp/pellumo-vcl-exit-XXXXXX";
    world = ::mkdtemp(pattern);
    std::string self = "/proc/self/exe", flag = "--program", folder = world;
    char* argv[] = {self.data(), flag.data(), folder.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (world + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                               << ReadFile(world + "/stderr");
    EXPECT_EQ(ReadFile(world + "/destroyed"), "destroyed\n");
    EXPECT_EQ(ReadFile(world + "/messagebox.log"), "Exit Test\tCannot write the settings.\n");
    std::system(("rm -rf '" + world + "'").c_str());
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
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
