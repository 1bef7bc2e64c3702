// What the writers of the session's files and of the registry file share:
// the one wait for an flock, bounded, so that a program stopped or hung while
// it holds a lock costs the others a few seconds, not their end; and the
// write that takes all of its bytes or says why not.
#include "session/Session.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace pellumo::session {

// The wait runs on a thread of its own, on a second descriptor of the same
// open file: abandoned, it may still take the lock later, which then goes
// with the last descriptor.
bool lockWithin(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK) return false;
    struct Wait {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
        int error = 0;
    };
    auto wait = std::make_shared<Wait>();
    const int second = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (second < 0) return false;
    try {
        std::thread([wait, second] {
            int result = 0;
            while ((result = ::flock(second, LOCK_EX)) != 0 && errno == EINTR) {
            }
            const int failure = result == 0 ? 0 : errno;
            ::close(second);
            std::lock_guard<std::mutex> guard(wait->lock);
            wait->done = true;
            wait->error = failure;
            wait->changed.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        ::close(second);
        errno = EAGAIN;
        return false;
    }
    std::unique_lock<std::mutex> guard(wait->lock);
    if (!wait->changed.wait_for(guard, kLockWait, [&] { return wait->done; })) {
        errno = EWOULDBLOCK;
        return false;
    }
    errno = wait->error;
    return wait->error == 0;
}

bool writeWhole(int fd, std::string_view bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace pellumo::session
