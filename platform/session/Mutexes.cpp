// Named mutexes: every open handle of a name holds a shared lock on the
// name's lock file. Whether others hold it is asked with an exclusive
// try-lock, under a session-wide guard so that two first openers cannot both
// see the name free while one of them turns its test lock into a shared one.
#include "session/Internal.h"
#include "session/Session.h"

#include <cerrno>
#include <fcntl.h>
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
        if (FFd >= 0 && ::flock(FFd, LOCK_EX) != 0) {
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
    return true;
}

void closeMutex(MutexToken& token) {
    // Closing the file's only descriptor drops its lock.
    if (token.fd >= 0) ::close(token.fd);
    token.fd = -1;
    token.path.clear();
}

}  // namespace pellumo::session
