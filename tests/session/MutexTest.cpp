// CreateMutexA between processes of the session. The test binary starts
// copies of itself to hold a mutex: "<self> --hold-mutex NAME" prints "new"
// or "existed" and waits to be killed.
#include "TestSession.h"
#include "session/Session.h"
#include "win32/Windows.h"

#include <dirent.h>
#include <set>
#include <unistd.h>

using namespace sessiontest;

namespace {

// Children must run this same test binary, so its path comes from /proc/self/exe; readlink writes
// no terminating NUL, hence the explicit length, and a failure yields an empty path.
std::string self() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// Reads the last error, so it must be called straight after the CreateMutexA that made h.
const char* created(HANDLE h) {
    if (!h) return "failed";
    return GetLastError() == ERROR_ALREADY_EXISTS ? "existed" : "new";
}

// The flush lets the parent's readLine get the answer through the pipe before the child blocks;
// pause never returns, so the handle stays open until the process is killed.
int holdMutex(const char* name) {
    std::printf("%s\n", created(CreateMutexA(nullptr, FALSE, name)));
    std::fflush(stdout);
    for (;;) ::pause();
}

// The names include . and ..; a folder that cannot be opened gives an empty set.
std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

}  // namespace

TEST(NamedMutex, SecondHandleSeesTheNameTakenUntilTheFirstProcessDies) {
    Child first({self(), "--hold-mutex", "NorvikWatcher"});
    ASSERT_EQ(first.readLine(), "new");

    HANDLE second = CreateMutexA(nullptr, FALSE, "NorvikWatcher");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(second));
    {
        Child third({self(), "--hold-mutex", "NorvikWatcher"});
        EXPECT_EQ(third.readLine(), "existed");
    }

    first.kill();  // SIGKILL: no chance to let go by itself
    // The holder died without closing, yet the name is free again: no claim of a killed process
    // lingers.
    HANDLE after = CreateMutexA(nullptr, FALSE, "NorvikWatcher");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Now this process holds the name, so a new child sees it taken.
    Child fourth({self(), "--hold-mutex", "NorvikWatcher"});
    EXPECT_EQ(fourth.readLine(), "existed");
    EXPECT_TRUE(CloseHandle(after));
}

TEST(NamedMutex, HandlesOfOneProcessCountAndCloseHandleGivesTheNameUp) {
    // Setting the error first proves that a new name resets it to ERROR_SUCCESS rather than
    // leaving it as it was.
    SetLastError(ERROR_ALREADY_EXISTS);
    HANDLE a = CreateMutexA(nullptr, FALSE, "NorvikKeymentor");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE b = CreateMutexA(nullptr, FALSE, "NorvikKeymentor");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE other = CreateMutexA(nullptr, FALSE, "norvikkeymentor");  // names keep their case
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    // The name stays taken while any handle to it is open: after closing a, b still holds it, and
    // d is new only once b and c are closed.
    EXPECT_TRUE(CloseHandle(a));
    HANDLE c = CreateMutexA(nullptr, FALSE, "NorvikKeymentor");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << "b still holds the name";
    EXPECT_TRUE(CloseHandle(b));
    EXPECT_TRUE(CloseHandle(c));
    EXPECT_FALSE(CloseHandle(c));
    HANDLE d = CreateMutexA(nullptr, FALSE, "NorvikKeymentor");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(d);
    CloseHandle(other);

    // A null and an empty name both give unnamed mutexes, which never collide, so the last error
    // is ERROR_SUCCESS.
    HANDLE unnamed1 = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE unnamed2 = CreateMutexA(nullptr, FALSE, "");
    EXPECT_NE(unnamed1, nullptr);
    EXPECT_NE(unnamed2, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(unnamed1);
    CloseHandle(unnamed2);
}

TEST(NamedMutex, NamesCannotReachOutsideTheSessionFolder) {
    // Snapshot the folder's parent so that any entry a name creates outside the folder would show
    // up as a difference.
    const std::string folder = pellumo::session::folder();
    const std::string parent = folder.substr(0, folder.rfind('/'));
    const std::set<std::string> parentBefore = entries(parent);
    // Each name, however it looks as a path, must map to one entry inside the folder: creating it
    // twice reports ERROR_ALREADY_EXISTS.
    for (const char* name : {"../escape", "../../tmp/x", "/etc/passwd", "Global\\Norvik", "a/b/c", "..", ".", "\n"}) {
        SCOPED_TRACE(name);
        HANDLE h = CreateMutexA(nullptr, FALSE, name);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        HANDLE again = CreateMutexA(nullptr, FALSE, name);
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        CloseHandle(again);
        CloseHandle(h);
    }
    EXPECT_EQ(entries(parent), parentBefore);
    for (const std::string& e : entries(folder)) {
        EXPECT_EQ(e.find('/'), std::string::npos);
    }
    // Names too long for the folder fail instead of being cut.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, std::string(121, 'm').c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

int main(int argc, char** argv) {
    // A child copy is sent to holdMutex before Google Test starts, so it runs no tests.
    if (argc == 3 && std::string(argv[1]) == "--hold-mutex") return holdMutex(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PrivateWorld);
    return RUN_ALL_TESTS();
}
