// Named mutexes: every open handle of a name holds a shared lock on the
// name's lock file. Whether others hold it is asked with an exclusive
// try-lock, under a session-wide guard so that two first openers cannot both
// see the name free while one of them turns its test lock into a shared one.
#include "session/Internal.h"
#include "session/Session.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace pellumo::session {
namespace {

// Windows limits object names to MAX_PATH; the hex file name must also fit
// the file system's name limit.
constexpr size_t kMaxName = 120;

class Guard {
public:
    explicit Guard(int dir) {
        FFd = ::openat(dir, "mutex.guard", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (FFd >= 0 && !lockWithin(FFd)) {
            ::close(FFd);
            FFd = -1;
        }
    }
    ~Guard() {
        if (FFd >= 0) ::close(FFd);
    }
    bool held() const { return FFd >= 0; }

private:
    int FFd = -1;
};

// The lock files this process's handles hold, by descriptor, so that a
// folder that takes the old one's place gets them again.
struct Held {
    std::mutex lock;
    std::map<int, std::string> files;
};

Held& held() {
    static Held* h = new Held;  // never destroyed: handles close at exit
    return *h;
}

}  // namespace

bool openMutex(const std::string& name, MutexToken& token, bool& existed) {
    existed = false;
    if (name.empty() || name.size() > kMaxName) return false;
    const int dir = detail::folderFd();
    const std::string file = "mutex-" + detail::hexEncode(name) + ".lock";
    Guard guard(dir);
    if (!guard.held()) return false;
    const int fd = ::openat(dir, file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            ::close(fd);
            return false;
        }
        existed = true;
    }
    if (::flock(fd, LOCK_SH) != 0) {
        ::close(fd);
        existed = false;
        return false;
    }
    token.fd = fd;
    token.path = folder() + "/" + file;
    Held& h = held();
    std::lock_guard<std::mutex> lock(h.lock);
    h.files[fd] = file;
    return true;
}

void closeMutex(MutexToken& token) {
    Held& h = held();
    std::lock_guard<std::mutex> lock(h.lock);
    // Closing the file's only descriptor drops its lock.
    if (token.fd >= 0) {
        h.files.erase(token.fd);
        ::close(token.fd);
    }
    token.fd = -1;
    token.path.clear();
}

namespace detail {

void retakeMutexes() {
    Held& h = held();
    std::lock_guard<std::mutex> lock(h.lock);
    if (h.files.empty()) return;
    const int dir = folderFd();
    Guard guard(dir);
    if (!guard.held()) return;
    for (const auto& [fd, file] : h.files) {
        if (sameFile(dir, file, fd)) continue;
        const int fresh = ::openat(dir, file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fresh < 0) continue;
        // The handle keeps its descriptor; the lock on the old file goes with it.
        if (::flock(fresh, LOCK_SH) == 0) ::dup3(fresh, fd, O_CLOEXEC);
        ::close(fresh);
    }
}

}  // namespace detail

}  // namespace pellumo::session
