// WinExec starts a program without a shell: the command line is split into
// words (blanks separate, double quotes group) and handed to posix_spawnp, so
// nothing in the text can become a shell command. The child is not waited
// for; a detached thread reaps it so no zombie remains.
#include "win32/Windows.h"

#include <cerrno>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// What WinExec returns on success: any value above 31.
constexpr UINT kStarted = 33;
constexpr UINT kOutOfResources = 0;

std::vector<std::string> splitCommandLine(const char* text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The error codes Windows gives for a program that cannot be started.
UINT resultFor(int error, const std::string& program) {
    switch (error) {
    case ENOENT: {
        const size_t slash = program.rfind('/');
        if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
        return isFolder(slash == 0 ? "/" : program.substr(0, slash)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return ERROR_PATH_NOT_FOUND;
    case ENOEXEC:
    case EACCES:  // no execute permission: not a program Linux can run
        return ERROR_BAD_FORMAT;
    default:
        return kOutOfResources;
    }
}

void reapLater(pid_t pid) {
    try {
        std::thread([pid] {
            int status;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child stays a zombie until we exit.
    }
}

}  // namespace

UINT WinExec(LPCSTR cmdLine, UINT) {
    const std::vector<std::string> words = splitCommandLine(cmdLine ? cmdLine : "");
    if (words.empty() || words[0].empty()) return ERROR_FILE_NOT_FOUND;

    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);

    // The child starts with no signal blocked or ignored, whatever this
    // process has set up for itself.
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return kOutOfResources;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (error != 0) return resultFor(error, words[0]);
    reapLater(pid);
    return kStarted;
}
