// The session folder and this process's slot in it.
#include "session/Internal.h"
#include "session/Session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pellumo::session {
namespace {

struct FolderState {
    std::string path;
    int fd = -1;
    std::string error;
};

std::string chosenPath() {
    const char* desktop = std::getenv("PELLUMO_DESKTOP");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (desktop && *desktop) return desktop;
    if (runtime && *runtime) return std::string(runtime) + "/pellumo-desktop";
    return "/tmp/pellumo-desktop-" + std::to_string(::getuid());
}

// The folder that holds the session folder, and the session folder's own
// name in it. Trailing "/" and "/." name the same folder but would make a
// check of the path follow a symbolic link, so they go first; a name of "."
// or ".." is never a link itself, so the path is then resolved whole.
// False with why set when the path names no folder that could be ours.
bool splitPath(std::string& path, std::string& parent, std::string& name, std::string& why) {
    for (;;) {
        if (path.size() > 1 && path.back() == '/') path.pop_back();
        else if (path.size() > 2 && path.ends_with("/.")) path.resize(path.size() - 2);
        else break;
    }
    const size_t slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (name.empty() || name == "." || name == "..") {
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) {
            why = std::string("cannot create it: ") + std::strerror(errno);
            return false;
        }
        const std::string resolved = real;
        std::free(real);
        if (resolved == "/") {
            why = "it is the root folder, which is nobody's private folder";
            return false;
        }
        const size_t last = resolved.rfind('/');
        name = resolved.substr(last + 1);
        dir = last == 0 ? "/" : resolved.substr(0, last);
    }
    char* real = ::realpath(dir.c_str(), nullptr);
    if (!real) {
        why = std::string("cannot create it: ") + std::strerror(errno);
        return false;
    }
    parent = real;
    std::free(real);
    return true;
}

std::string refusal(const std::string& path, const std::string& reason) {
    return "session folder \"" + path + "\" refused: " + reason;
}

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Why a folder of ours with another mode than 0700 is refused.
std::string modeReason(mode_t mode) {
    std::string why;
    if (mode & 077) {
        why = ", so other users can reach it";
    } else if (mode & 07000) {
        why = ", which sets the setuid, setgid or sticky bit";
    } else {
        // Nobody else can reach it, but it is of no use to its owner either.
        std::vector<std::string> cannot;
        if (!(mode & S_IRUSR)) cannot.push_back("read");
        if (!(mode & S_IWUSR)) cannot.push_back("write in");
        if (!(mode & S_IXUSR)) cannot.push_back("enter");
        why = ", so you cannot ";
        for (size_t i = 0; i < cannot.size(); ++i) {
            if (i > 0) why += i + 1 == cannot.size() ? " or " : ", ";
            why += cannot[i];
        }
        why += " it";
    }
    return "its mode is " + modeText(mode) + why + "; it must be 0700";
}

// Creates the folder when missing and accepts it only when it is a real
// folder of ours that nobody else can enter.
FolderState openFolder() {
    FolderState s;
    s.path = chosenPath();
    std::string parentPath, name, why;
    if (!splitPath(s.path, parentPath, name, why)) {
        s.error = refusal(s.path, why);
        return s;
    }
    // Everything below goes through the parent's descriptor: what is checked
    // is what is opened.
    const int parent = ::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        s.error = refusal(s.path, std::string("cannot create it: ") + std::strerror(errno));
        return s;
    }
    s.path = (parentPath == "/" ? "" : parentPath) + "/" + name;
    const bool created = ::mkdirat(parent, name.c_str(), 0700) == 0;
    if (!created && errno != EEXIST) {
        s.error = refusal(s.path, std::string("cannot create it: ") + std::strerror(errno));
        ::close(parent);
        return s;
    }
    struct stat link {};
    if (::fstatat(parent, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
        s.error = refusal(s.path, std::string("cannot inspect it: ") + std::strerror(errno));
        ::close(parent);
        return s;
    }
    if (S_ISLNK(link.st_mode)) {
        s.error = refusal(s.path, "it is a symbolic link");
        ::close(parent);
        return s;
    }
    if (!S_ISDIR(link.st_mode)) {
        s.error = refusal(s.path, "it is not a folder");
        ::close(parent);
        return s;
    }
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(parent);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        s.error = refusal(s.path, std::string("cannot open it: ") + std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return s;
    }
    if (st.st_uid != ::geteuid()) {
        s.error = refusal(s.path, "it belongs to another user (uid " + std::to_string(st.st_uid) + ")");
        ::close(fd);
        return s;
    }
    // A folder we just made may have lost bits to the umask; set it exactly.
    if (created && ::fchmod(fd, 0700) == 0) ::fstat(fd, &st);
    if ((st.st_mode & 07777) != 0700) {
        s.error = refusal(s.path, modeReason(st.st_mode));
        ::close(fd);
        return s;
    }
    s.fd = fd;
    return s;
}

// Never destroyed: the service threads may still use it while the process exits.
const FolderState& state() {
    static const FolderState* s = new FolderState(openFolder());
    return *s;
}

// The slot this process holds, for its exit; 0 before it holds one.
uint32_t heldSlot = 0;
// Who holds it: a child forked from the holder inherits the exit hook, not the slot.
pid_t heldBy = 0;
// The descriptor whose lock holds the slot. A claim in a folder that took
// the old one's place comes in under the same number.
int heldFd = -1;

// A clean end takes the slot's lock file away (the socket went before it),
// so the folder does not grow with every program run; only while it is
// still ours, since a folder that replaced ours may hold another's.
void removeSlotLockAtExit() {
    if (heldSlot == 0 || heldBy != ::getpid()) return;
    const std::string name = detail::slotLockName(heldSlot);
    if (detail::sameFile(state().fd, name, heldFd)) ::unlinkat(state().fd, name.c_str(), 0);
}

// Lock files of slots no live process holds, left by killed processes.
void removeStaleSlotLocks(int dir, uint32_t ownSlot) {
    const int copy = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!d) {
        if (copy >= 0) ::close(copy);
        return;
    }
    std::vector<uint32_t> slots;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!name.starts_with("slot-") || !name.ends_with(".lock") || name.size() > 15) continue;
        const std::string digits = name.substr(5, name.size() - 10);
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const uint32_t slot = static_cast<uint32_t>(std::stoul(digits));
        if (slot != ownSlot && detail::slotLockName(slot) == name) slots.push_back(slot);
    }
    ::closedir(d);
    for (uint32_t slot : slots) detail::removeFreeSlot(dir, slot, false);
}

uint32_t claimSlot() {
    const int dir = detail::folderFd();
    // Start where the process id points, so that a slot (and the handles it
    // names) is not reused by the very next process.
    const uint32_t first = static_cast<uint32_t>(::getpid()) % detail::kMaxSlot + 1;
    for (uint32_t i = 0; i < detail::kMaxSlot; ++i) {
        const uint32_t slot = (first - 1 + i) % detail::kMaxSlot + 1;
        const std::string name = detail::slotLockName(slot);
        const int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) continue;
        // Held until the process ends; the kernel drops it even on SIGKILL.
        // The file must still be the one of that name: a process that ended
        // meanwhile may have removed the one this opened.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && detail::sameFile(dir, name, fd)) {
            heldSlot = slot;
            heldBy = ::getpid();
            heldFd = fd;
            std::atexit(removeSlotLockAtExit);
            removeStaleSlotLocks(dir, slot);
            return slot;
        }
        ::close(fd);
    }
    throw SessionError(refusal(state().path, "all process slots are taken"));
}

}  // namespace

const std::string& folder() {
    const FolderState& s = state();
    if (s.fd < 0) throw SessionError(s.error);
    return s.path;
}

uint32_t processSlot() {
    static const uint32_t slot = claimSlot();
    return slot;
}

namespace detail {

int folderFd() {
    const FolderState& s = state();
    if (s.fd < 0) throw SessionError(s.error);
    return s.fd;
}

std::string hexEncode(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

bool hexDecode(const std::string& hex, std::string& bytes) {
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = value(hex[i]), lo = value(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

std::string socketName(uint32_t slot) { return "slot-" + std::to_string(slot) + ".sock"; }

std::string slotLockName(uint32_t slot) { return "slot-" + std::to_string(slot) + ".lock"; }

std::string windowsName(uint32_t slot) { return "slot-" + std::to_string(slot) + ".windows"; }

bool sameFile(int dir, const std::string& name, int fd) {
    struct stat named {}, held {};
    return ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

void removeFreeSlot(int dir, uint32_t slot, bool withSocket) {
    const std::string name = slotLockName(slot);
    // The socket's slot gets a lock file to hold while its socket goes, so
    // that no process starts on the slot meanwhile.
    const int fd = ::openat(dir, name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (withSocket ? O_CREAT : 0), 0600);
    if (fd < 0) return;
    // Removed only while locked, and only the very file that is locked.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(dir, name, fd)) {
        if (withSocket) ::unlinkat(dir, socketName(slot).c_str(), 0);
        ::unlinkat(dir, windowsName(slot).c_str(), 0);
        ::unlinkat(dir, (windowsName(slot) + ".new").c_str(), 0);
        ::unlinkat(dir, name.c_str(), 0);
    }
    ::close(fd);
}

int reopenFolder(std::string& why) {
    FolderState fresh = openFolder();
    why = fresh.error;
    return fresh.fd;
}

bool sameFolder(int a, int b) {
    struct stat sa {}, sb {};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool holdsSlotLock() { return heldSlot != 0 && sameFile(state().fd, slotLockName(heldSlot), heldFd); }

bool reclaimSlot(int dir, std::string& why) {
    const std::string name = slotLockName(heldSlot);
    const int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(dir, name, fd)) {
        why = "slot " + std::to_string(heldSlot) + " of session folder \"" + state().path +
              "\" is held by another process";
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (sameFile(state().fd, name, heldFd)) ::unlinkat(state().fd, name.c_str(), 0);
    // The old lock goes with the descriptor it was taken on.
    ::dup3(fd, heldFd, O_CLOEXEC);
    ::close(fd);
    return true;
}

void moveFolder(int dir) {
    ::dup3(dir, state().fd, O_CLOEXEC);
    ::close(dir);
}

bool socketAddress(uint32_t slot, sockaddr_un& address, socklen_t& length) {
    const FolderState& s = state();
    if (s.fd < 0) return false;
    std::string path = s.path + "/" + socketName(slot);
    // A deep folder can exceed the socket address limit; the folder's open
    // descriptor names the same place in a few bytes.
    if (path.size() >= sizeof address.sun_path) {
        path = "/proc/self/fd/" + std::to_string(s.fd) + "/" + socketName(slot);
    }
    if (path.size() >= sizeof address.sun_path) return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

long peerUid(int fd, int* pid) {
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return -1;
    if (pid) *pid = cred.pid;
    return static_cast<long>(cred.uid);
}

}  // namespace detail
}  // namespace pellumo::session
