// The session mixer: folder/mixer holds "left=N", "right=N" and "mute=N",
// one a line. Writers take folder/mixer.lock, read, change and replace the
// file by rename, so a reader never sees half a file. Every program watches
// the folder with inotify and reports the controls whose values moved.
#include "amixer/MixerDevice.h"
#include "session/Session.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellumo::amixer {
namespace {

const char* const kStateName = "mixer";
const LineValues kDefaults{kVolumeMax, kVolumeMax, 0};

enum class ReadResult { Ok, Missing, Damaged };

bool parseValue(const std::string& text, int maxValue, int& value) {
    if (text.empty() || text.size() > 6) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > maxValue) return false;
    value = v;
    return true;
}

// A state file with a line missing, repeated, unknown or out of range is damaged.
// Anything but a regular file (a pipe put in its place) is damaged too: opened
// without waiting, so no program hangs at its start on it.
ReadResult readState(const std::string& path, LineValues& values) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Damaged;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadResult::Damaged;
    }
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n < 0 || n == static_cast<ssize_t>(sizeof buffer)) return ReadResult::Damaged;
    std::istringstream in(std::string(buffer, static_cast<size_t>(n)));
    LineValues read;
    bool seenLeft = false, seenRight = false, seenMute = false;
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) return ReadResult::Damaged;
        const std::string key = line.substr(0, eq);
        const std::string text = line.substr(eq + 1);
        bool* seen = nullptr;
        int* target = nullptr;
        int maxValue = kVolumeMax;
        if (key == "left") seen = &seenLeft, target = &read.left;
        else if (key == "right") seen = &seenRight, target = &read.right;
        else if (key == "mute") seen = &seenMute, target = &read.mute, maxValue = 1;
        else return ReadResult::Damaged;
        if (*seen || !parseValue(text, maxValue, *target)) return ReadResult::Damaged;
        *seen = true;
    }
    if (!(seenLeft && seenRight && seenMute)) return ReadResult::Damaged;
    values = read;
    return ReadResult::Ok;
}

// Takes an unfinished state file away; errno stays why it is unfinished.
bool dropped(const std::string& tmp) {
    const int why = errno;
    ::unlink(tmp.c_str());
    errno = why;
    return false;
}

// Written whole under another name and renamed into place, or not at all:
// false with errno set, the state as it was.
bool writeState(const std::string& folder, const LineValues& values) {
    const std::string tmp = folder + "/" + kStateName + ".tmp." + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::ostringstream out;
    out << "left=" << values.left << "\nright=" << values.right << "\nmute=" << values.mute << "\n";
    if (!session::writeWhole(fd, out.str())) {
        const int why = errno;
        ::close(fd);
        errno = why;
        return dropped(tmp);
    }
    // A file system that writes late (NFS) reports a full disk at close.
    if (::close(fd) != 0) return dropped(tmp);
    if (::rename(tmp.c_str(), (folder + "/" + kStateName).c_str()) != 0) return dropped(tmp);
    return true;
}

class FileLock {
public:
    // Where it is not held, errno says why.
    explicit FileLock(const std::string& path) : FFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (FFd >= 0 && !session::lockWithin(FFd)) {
            const int why = errno;
            ::close(FFd);
            FFd = -1;
            errno = why;
        }
    }
    // Closing releases the lock; errno stays what the work under it left.
    ~FileLock() {
        const int why = errno;
        if (FFd >= 0) ::close(FFd);
        errno = why;
    }
    bool held() const { return FFd >= 0; }

private:
    int FFd;
};

int clampVolume(int v) { return std::clamp(v, 0, kVolumeMax); }

class SessionMixer : public MixerDevice {
public:
    explicit SessionMixer(std::string folder) : FFolder(std::move(folder)) {}

    ~SessionMixer() override {
        if (FWatcher.joinable()) {
            const uint64_t one = 1;
            (void)::write(FStopFd, &one, sizeof one);
            FWatcher.join();
        }
        if (FStopFd >= 0) ::close(FStopFd);
        if (FInotifyFd >= 0) ::close(FInotifyFd);
    }

    std::string name() const override { return "session"; }

    bool read(LineValues& values) override {
        switch (readState(statePath(), values)) {
        case ReadResult::Ok: return true;
        case ReadResult::Missing: values = kDefaults; return true;
        case ReadResult::Damaged: return false;
        }
        return false;
    }

    bool write(int left, int right, int mute) override {
        FileLock lock(FFolder + "/" + kStateName + ".lock");
        if (!lock.held()) return false;
        LineValues values;
        // A damaged state is replaced: the line starts again from the defaults.
        if (readState(statePath(), values) != ReadResult::Ok) values = kDefaults;
        if (left != -1) values.left = clampVolume(left);
        if (right != -1) values.right = clampVolume(right);
        if (mute != -1) values.mute = mute != 0 ? 1 : 0;
        return writeState(FFolder, values);
    }

    bool watch(Listener listener) override {
        if (FWatcher.joinable()) return false;
        FInotifyFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        FStopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (FInotifyFd < 0 || FStopFd < 0) return false;
        if (::inotify_add_watch(FInotifyFd, FFolder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) return false;
        if (!read(FLast)) FLast = kDefaults;
        FListener = std::move(listener);
        FWatcher = std::thread([this] { watchLoop(); });
        return true;
    }

private:
    std::string statePath() const { return FFolder + "/" + kStateName; }

    void watchLoop() {
        pollfd fds[2] = {{FInotifyFd, POLLIN, 0}, {FStopFd, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            if (fds[0].revents & POLLIN && stateFileTouched()) reportChanges();
        }
    }

    bool stateFileTouched() {
        alignas(inotify_event) char buffer[4096];
        bool touched = false;
        for (;;) {
            const ssize_t n = ::read(FInotifyFd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t offset = 0; offset < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                if (event->len > 0 && std::strcmp(event->name, kStateName) == 0) touched = true;
                offset += sizeof(inotify_event) + event->len;
            }
        }
        return touched;
    }

    void reportChanges() {
        LineValues now;
        if (!read(now)) return;
        const bool volume = now.left != FLast.left || now.right != FLast.right;
        const bool mute = now.mute != FLast.mute;
        FLast = now;
        if (volume) FListener(Change::Volume);
        if (mute) FListener(Change::Mute);
    }

    const std::string FFolder;
    int FInotifyFd = -1;
    int FStopFd = -1;
    LineValues FLast;
    Listener FListener;
    std::thread FWatcher;
};

}  // namespace

std::unique_ptr<MixerDevice> openSessionMixer(const std::string& folder) {
    return std::make_unique<SessionMixer>(folder);
}

}  // namespace pellumo::amixer
