// The session folder is accepted only when it is a private folder of ours.
#include "TestSession.h"

#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sessiontest;

namespace {

// Each case sets up a fresh base folder and says whether the peer must accept base/s; a refused
// case must also name that folder in quotes and contain reason.
struct FolderCase {
    const char* name;
    // Gets the temporary folder's path; the folder under test is always base + "/s", so a prepare
    // that does nothing leaves it missing.
    std::function<void(const std::string& base)> prepare;
    bool accepted;
    const char* reason;  // part of the refusal's text
};

// The chmod after mkdir is needed because mkdir's mode is cut by the umask: with umask 022, 0770
// would become 0750 and the case would test the wrong mode.
void makeDir(const std::string& path, mode_t mode) {
    ASSERT_EQ(::mkdir(path.c_str(), mode), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

}  // namespace

TEST(SessionFolder, AcceptsOnlyAPrivateFolderOfOurOwn) {
    const std::vector<FolderCase> cases = {
        {"missing folder is made", [](const std::string&) {}, true, ""},
        {"private folder", [](const std::string& b) { makeDir(b + "/s", 0700); }, true, ""},
        {"open to others", [](const std::string& b) { makeDir(b + "/s", 0755); }, false,
         "its mode is 0755, so other users can reach it; it must be 0700"},
        {"open to the group", [](const std::string& b) { makeDir(b + "/s", 0770); }, false, "mode is 0770"},
        // Private, but not a folder its owner can use: the reason says so.
        {"not writable", [](const std::string& b) { makeDir(b + "/s", 0500); }, false,
         "its mode is 0500, so you cannot write in it; it must be 0700"},
        {"sticky", [](const std::string& b) { makeDir(b + "/s", 01700); }, false,
         "its mode is 1700, which sets the setuid, setgid or sticky bit; it must be 0700"},
        {"symbolic link to a private folder",
         [](const std::string& b) {
             // The link's target is itself private, so the refusal can only come from the link.
             makeDir(b + "/real", 0700);
             ASSERT_EQ(::symlink((b + "/real").c_str(), (b + "/s").c_str()), 0);
         },
         false, "symbolic link"},
        {"a plain file", [](const std::string& b) { ASSERT_EQ(::close(::creat((b + "/s").c_str(), 0600)), 0); },
         false, "not a folder"},
        {"parent missing", [](const std::string& b) { ASSERT_EQ(::rmdir(b.c_str()), 0); }, false, "cannot create"},
    };
    // Each case gets its own TempDir, so no folder made or refused in one case is seen by the
    // next.
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.prepare(dir.path());
        const std::string folder = dir.path() + "/s";
        // Trailing "/" and "/." name the same folder and must not hide a link.
        for (const std::string& given : std::vector<std::string>{folder, folder + "/", folder + "/.", folder + "/.//./"}) {
            SCOPED_TRACE(given);
            // The peer's folder command reads the folder from PELLUMO_DESKTOP, given here as one
            // of four spellings of the same path.
            const Result r = run({SESSION_PEER, "folder"}, {"PELLUMO_DESKTOP=" + given});
            if (c.accepted) {
                EXPECT_EQ(r.code, 0) << r.out;
                // The printed path is the plain one whatever the spelling: for folder + "/.//./"
                // it is still folder followed by a newline.
                EXPECT_EQ(r.out, folder + "\n");
                struct stat st {};
                // lstat, not stat, so a link to a directory cannot pass; for the missing-folder
                // case this also checks that the folder was made with 0700.
                ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
                EXPECT_TRUE(S_ISDIR(st.st_mode));
                // Masking with 07777 keeps the setuid, setgid and sticky bits, so 01700 would not
                // equal 0700.
                EXPECT_EQ(st.st_mode & 07777, 0700u);
            } else {
                // Status 3 marks a refusal, and the quoted name is the plain folder, not the
                // spelling given.
                EXPECT_EQ(r.code, 3) << r.out;
                EXPECT_NE(r.out.find("\"" + folder + "\""), std::string::npos) << r.out;
                EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
            }
        }
    }
}

TEST(SessionFolder, TheRootFolderIsRefusedAsSuch) {
    // Each of these spellings resolves to /, which is refused with its own reason.
    for (const std::string given : {"/", "/..", "//.", "/tmp/.."}) {
        SCOPED_TRACE(given);
        const Result r = run({SESSION_PEER, "folder"}, {"PELLUMO_DESKTOP=" + given});
        EXPECT_EQ(r.code, 3) << r.out;
        EXPECT_NE(r.out.find("refused: it is the root folder"), std::string::npos) << r.out;
    }
}

TEST(SessionFolder, RefusesAFolderOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempDir dir;
    const std::string folder = dir.path() + "/s";
    makeDir(folder, 0700);
    // The mode stays 0700, so only the owner differs from the accepted private case.
    ASSERT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const Result r = run({SESSION_PEER, "folder"}, {"PELLUMO_DESKTOP=" + folder});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.out.find("\"" + folder + "\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("another user"), std::string::npos) << r.out;
}

TEST(SessionFolder, WithoutPellumoDesktopLivesInTheRuntimeFolder) {
    TempDir runtime;
    const Result r = run({SESSION_PEER, "folder"}, {"-PELLUMO_DESKTOP", "XDG_RUNTIME_DIR=" + runtime.path()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, runtime.path() + "/pellumo-desktop\n");
}
