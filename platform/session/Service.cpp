// Each process serves its top-level windows on the socket of its slot; other
// processes of the session list them and call them through it. Peers are
// accepted only when they run as the same user. The serving process also
// publishes its windows for the time it cannot answer, and keeps itself
// registered when the session folder changes under it.
#include "session/Internal.h"
#include "session/Session.h"
#include "session/Wire.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <set>
#include <system_error>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pellumo::session {
namespace {

using detail::Clock;

// A request must arrive at once; a peer that dawdles is dropped.
constexpr int kRequestTimeoutMs = 1000;
constexpr int kReplyTimeoutMs = 1000;
constexpr int kListTimeoutMs = 1000;
// Peers served at once, each on a thread of its own, so that one that stalls
// or waits for a long message holds up nobody else; more wait in the backlog.
constexpr int kMaxWorkers = 32;
// What of the session folder is watched: the folder itself removed, moved
// or its mode changed; a file in it removed or moved away (only this
// process's socket and slot file matter).
constexpr uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;
// A change is looked at once the changes around it are over: a folder that
// is being removed loses its files one by one before it goes.
constexpr auto kSettle = std::chrono::milliseconds(100);
// While the process cannot be reached, how often it looks again: a path
// that led to a link, a file or nothing sends no event when a folder takes
// its place, since the watch is on the folder that went.
constexpr auto kLostRetry = std::chrono::seconds(1);

struct Service {
    std::mutex lock;
    std::condition_variable changed;
    std::shared_ptr<const LocalHost> host;
    std::thread thread;
    int listenFd = -1;
    int wakeFd = -1;
    uint32_t slot = 0;
    int workers = 0;
    bool stopping = false;
    // For the exit handler, which must not take the lock: the socket to remove.
    std::atomic<uint32_t> servedSlot{0};
    // The serving process: a forked child inherits the exit hook, not the socket.
    pid_t servedBy = 0;
    int dirFd = -1;
    // The socket file as bound, told from one that took its name since.
    std::atomic<uint64_t> socketDev{0}, socketIno{0};
    // The window list changed since it was last published.
    std::atomic<bool> publishPending{false};
    // The service thread's own: the watch on the session folder (-1 where
    // no watch could be had), and whether it said that the process can no
    // longer be reached.
    int notifyFd = -1;
    int watch = -1;
    bool lost = false;
};

// Never destroyed: service threads may still run while the process exits.
Service& service() {
    static Service* s = new Service;
    return *s;
}

// The host and slot while this process serves; slot 0 otherwise.
std::shared_ptr<const LocalHost> localHost(uint32_t& slot) {
    Service& s = service();
    std::lock_guard<std::mutex> guard(s.lock);
    slot = s.host ? s.slot : 0;
    return s.host;
}

// Runs a hook of this process's LocalHost for a call on one of its windows:
// what the hook throws becomes what the caller learns.
template <typename Hook>
CallFailure runHook(Hook&& hook) {
    try {
        hook();
        return CallFailure::None;
    } catch (const NoAnswer&) {
        return CallFailure::NoAnswer;
    } catch (const Ending&) {
        return CallFailure::Ending;
    } catch (const QueueFull&) {
        return CallFailure::QueueFull;
    } catch (...) {
        return CallFailure::NoWindow;
    }
}

bool sameUser(int fd, int* pid = nullptr) {
    return detail::peerUid(fd, pid) == static_cast<long>(::geteuid());
}

// ---- the serving side -------------------------------------------------------

std::vector<WindowInfo> ownWindows(const LocalHost& host, uint32_t slot) {
    std::vector<WindowInfo> windows;
    if (!host.listTopLevel) return windows;
    try {
        windows = host.listTopLevel();
    } catch (...) {
        return {};
    }
    // Only windows of this process can be reached through its socket.
    std::erase_if(windows, [slot](const WindowInfo& w) { return slotOfHandle(w.hwnd) != slot; });
    for (WindowInfo& w : windows) w.pid = static_cast<int>(::getpid());
    return windows;
}

// Builds the answer to one request; false drops the connection unanswered.
bool answer(const std::string& request, uint32_t slot, std::string& reply) {
    const uint8_t type = detail::requestType(request);
    uint32_t ignored = 0;
    const std::shared_ptr<const LocalHost> host = localHost(ignored);
    if (type == detail::kList) {
        if (!detail::decodeList(request)) return false;
        reply = detail::encodeWindows(host ? ownWindows(*host, slot) : std::vector<WindowInfo>{});
        return true;
    }
    if (type == detail::kSend || type == detail::kPost || type == detail::kSendData) {
        RemoteMessage message;
        if (!detail::decodeCall(request, message)) return false;
        uint8_t status = detail::kRefused;
        intptr_t result = 0;
        std::string back;
        if (host && slotOfHandle(message.hwnd) == slot) {
            bool done = false;
            const CallFailure failure = runHook([&] {
                if (type != detail::kPost && host->send) {
                    result = host->send(message, back);
                    done = true;
                } else if (type == detail::kPost && host->post) {
                    done = host->post(message);
                }
            });
            status = failure == CallFailure::NoAnswer    ? detail::kUnanswered
                     : failure == CallFailure::Ending    ? detail::kEnding
                     : failure == CallFailure::QueueFull ? detail::kQueueFull
                     : failure == CallFailure::None && done ? detail::kDone
                                                            : detail::kRefused;
        }
        if (status != detail::kDone || back.size() > kMaxMessageData) back.clear();
        reply = detail::encodeCallAnswer(type, detail::CallAnswer{status, result, std::move(back)});
        return true;
    }
    if (type == detail::kShow) {
        uint32_t hwnd = 0;
        int32_t cmd = 0;
        if (!detail::decodeShow(request, hwnd, cmd)) return false;
        bool ok = false;
        if (host && host->showWindow && slotOfHandle(hwnd) == slot) {
            try {
                ok = host->showWindow(hwnd, cmd);
            } catch (...) {
                ok = false;
            }
        }
        reply = detail::encodeShowAnswer(ok);
        return true;
    }
    return false;
}

// Whether the peer has closed its socket: it gave up waiting (this process
// was stopped, say) and was told that its message did not arrive. A peer
// that only shut down its sending side still waits for the answer.
bool peerGone(int fd) {
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

void handleConnection(int fd, uint32_t slot) {
    if (!sameUser(fd)) return;
    std::string request, reply;
    if (!detail::readFrame(fd, request, detail::kMaxRequest, detail::deadlineIn(kRequestTimeoutMs))) return;
    // Its message is not carried out behind its back once the process goes
    // on; a show still is: the window's state is what its caller wants.
    if (detail::requestType(request) != detail::kShow && peerGone(fd)) return;
    if (!answer(request, slot, reply)) return;
    detail::writeFrame(fd, reply, detail::deadlineIn(kReplyTimeoutMs));
}

// Whether the slot's socket file in dir is the one this process bound.
bool ownsSocket(int dir, uint32_t slot) {
    Service& s = service();
    struct stat st {};
    return ::fstatat(dir, detail::socketName(slot).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode) &&
           st.st_dev == s.socketDev && st.st_ino == s.socketIno;
}

// A listening socket under the slot's name in the session folder; -1 with
// errno set.
int bindSocket(uint32_t slot) {
    Service& s = service();
    const int dir = detail::folderFd();
    const std::string name = detail::socketName(slot);
    sockaddr_un address{};
    socklen_t length = 0;
    if (!detail::socketAddress(slot, address, length)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // Our slot is ours alone, so a socket of that name was left by a dead process.
    ::unlinkat(dir, name.c_str(), 0);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    struct stat st {};
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 64) != 0 ||
        ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    s.socketDev = st.st_dev;
    s.socketIno = st.st_ino;
    return fd;
}

// Publishes this process's windows for the time it cannot answer a look-up
// (stopped, or hung). Written whole under another name and renamed, so a
// reader never sees half of it.
void publishWindows(uint32_t slot, const LocalHost& host) {
    const int dir = detail::folderFd();
    const std::string body = detail::encodePublished(static_cast<int>(::getpid()), ownWindows(host, slot));
    const std::string name = detail::windowsName(slot), written = name + ".new";
    const int fd = ::openat(dir, written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    const bool whole = fd >= 0 && writeWhole(fd, body);
    if (fd >= 0) ::close(fd);
    if (!whole || ::renameat(dir, written.c_str(), dir, name.c_str()) != 0) {
        // No list rather than one that is no longer true.
        ::unlinkat(dir, written.c_str(), 0);
        ::unlinkat(dir, name.c_str(), 0);
    }
}

void publishWindows(uint32_t slot) {
    uint32_t ignored = 0;
    const std::shared_ptr<const LocalHost> host = localHost(ignored);
    if (host) publishWindows(slot, *host);
}

// Watches the folder the session folder's descriptor names now.
void watchFolder() {
    Service& s = service();
    if (s.notifyFd < 0) return;
    const std::string path = "/proc/self/fd/" + std::to_string(detail::folderFd());
    const int watch = ::inotify_add_watch(s.notifyFd, path.c_str(), kFolderEvents);
    if (s.watch >= 0 && s.watch != watch) ::inotify_rm_watch(s.notifyFd, s.watch);
    s.watch = watch;
}

// Whether the events that wait on the watch concern this process's entry
// in the session folder: the folder itself, its socket or its slot file.
bool concernsUs(uint32_t slot) {
    Service& s = service();
    alignas(inotify_event) char buffer[4096];
    bool concerns = false;
    for (;;) {
        const ssize_t n = ::read(s.notifyFd, buffer, sizeof buffer);
        if (n <= 0) return concerns;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                concerns = true;
            } else if (event->wd == s.watch) {
                const std::string name = event->len > 0 ? event->name : "";
                concerns |= name.empty() || name == detail::socketName(slot) || name == detail::slotLockName(slot);
            }
        }
    }
}

// Said once, until the process is registered again.
void lose(const std::string& why) {
    Service& s = service();
    if (s.lost) return;
    s.lost = true;
    std::fprintf(stderr, "pellumo: other programs can no longer reach this one's windows (%s)\n", why.c_str());
}

// The session folder, or this process's entry in it, changed: it registers
// again where the folder's path now leads, on the same slot, since the
// handles of its windows carry it.
void renewRegistration(uint32_t slot) {
    Service& s = service();
    // The process is ending and took its entries away itself.
    if (s.servedSlot == 0) return;
    std::string why;
    const int fresh = detail::reopenFolder(why);
    if (fresh < 0) return lose(why);
    const int dir = detail::folderFd();
    const bool sameFolder = detail::sameFolder(fresh, dir);
    const bool slotHeld = sameFolder && detail::holdsSlotLock();
    if (slotHeld && ownsSocket(dir, slot)) {
        ::close(fresh);
        s.lost = false;
        return;
    }
    if (!sameFolder && ownsSocket(dir, slot)) {
        // What was ours in the old folder goes with it.
        ::unlinkat(dir, detail::windowsName(slot).c_str(), 0);
        ::unlinkat(dir, detail::socketName(slot).c_str(), 0);
    }
    if (!slotHeld && !detail::reclaimSlot(fresh, why)) {
        ::close(fresh);
        return lose(why);
    }
    if (sameFolder) ::close(fresh);
    else detail::moveFolder(fresh);
    // A socket still in its place keeps the peers that wait on it.
    if (!ownsSocket(dir, slot)) {
        int fd = bindSocket(slot);
        if (fd < 0) {
            return lose("cannot serve windows in session folder \"" + folder() + "\": " + detail::socketName(slot) +
                        ": " + std::strerror(errno));
        }
        {
            std::lock_guard<std::mutex> guard(s.lock);
            std::swap(s.listenFd, fd);
        }
        ::close(fd);
    }
    publishWindows(slot);
    detail::republishAtoms();
    detail::retakeMutexes();
    watchFolder();
    s.lost = false;
}

void serveConnection(int fd, uint32_t slot) {
    handleConnection(fd, slot);
    ::close(fd);
    Service& s = service();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        --s.workers;
    }
    s.changed.notify_all();
}

// The service thread: accepts peers, publishes the windows when they
// change, and looks at the folder when it changed. Idle, it sleeps.
void runService(uint32_t slot) {
    Service& s = service();
    // When a change to the folder is looked at; max while none waits.
    Clock::time_point settled = Clock::time_point::max();
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(s.lock);
            s.changed.wait(guard, [&] { return s.stopping || s.workers < kMaxWorkers; });
            if (s.stopping) return;
        }
        int timeout = -1;
        if (settled != Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(settled - Clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(left, 0));
        }
        pollfd fds[3] = {{s.listenFd, POLLIN, 0}, {s.wakeFd, POLLIN, 0}, {s.notifyFd, POLLIN, 0}};
        if (::poll(fds, 3, timeout) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) {
            uint64_t count = 0;
            (void)!::read(s.wakeFd, &count, sizeof count);
            {
                std::lock_guard<std::mutex> guard(s.lock);
                if (s.stopping) return;
            }
            if (s.publishPending.exchange(false)) publishWindows(slot);
        }
        if (fds[2].revents != 0 && concernsUs(slot)) settled = Clock::now() + kSettle;
        if (Clock::now() >= settled) {
            settled = Clock::time_point::max();
            renewRegistration(slot);
            if (s.lost) settled = Clock::now() + kLostRetry;
            continue;
        }
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(s.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) continue;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            ++s.workers;
        }
        try {
            std::thread(serveConnection, fd, slot).detach();
        } catch (const std::system_error&) {
            // No thread to be had: this peer is not answered.
            ::close(fd);
            std::lock_guard<std::mutex> guard(s.lock);
            --s.workers;
        }
    }
}

// Sockets of slots that no live process holds were left by processes that
// ended without removing them (killed ones). A process binds its socket only
// after it holds its slot's lock file, and removes the socket before that
// file, so a slot without a locked file has no socket in use.
void removeStaleSockets(int dir, const std::set<uint32_t>& slots, uint32_t ownSlot) {
    for (uint32_t slot : slots)
        if (slot != ownSlot) detail::removeFreeSlot(dir, slot, true);
}

// A clean exit takes the socket away; other processes then find no stale one.
void removeSocketAtExit() {
    Service& s = service();
    if (s.servedBy != ::getpid()) return;
    const uint32_t slot = s.servedSlot.exchange(0);
    if (slot != 0 && ownsSocket(s.dirFd, slot)) {
        ::unlinkat(s.dirFd, detail::windowsName(slot).c_str(), 0);
        ::unlinkat(s.dirFd, detail::socketName(slot).c_str(), 0);
    }
}

[[noreturn]] void failServing(const std::string& what) {
    throw SessionError("cannot serve windows in session folder \"" + folder() + "\": " + what + ": " +
                       std::strerror(errno));
}

// ---- the calling side -------------------------------------------------------

// One attempt to reach the process on the slot: the connected descriptor,
// or -1, with busy set when its backlog is full and a later attempt may
// get in. A socket left by a dead process refuses at once.
int connectOnce(uint32_t slot, int* pid, bool& busy) {
    busy = false;
    sockaddr_un address{};
    socklen_t length = 0;
    if (!detail::socketAddress(slot, address, length)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        busy = errno == EAGAIN;
        ::close(fd);
        return -1;
    }
    if (!sameUser(fd, pid)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A full backlog is tried again this often until the deadline.
constexpr auto kBusyRetry = std::chrono::milliseconds(5);

// busy is left set when the backlog was still full at the deadline.
int connectTo(uint32_t slot, Clock::time_point deadline, int* pid, bool& busy) {
    for (;;) {
        const int fd = connectOnce(slot, pid, busy);
        if (fd >= 0 || !busy || Clock::now() >= deadline) return fd;
        std::this_thread::sleep_for(kBusyRetry);
    }
}

// unanswered, where given, is set when the process took the request but
// gave no answer by the deadline, or let nobody in by then (a program
// stopped long enough has a full backlog).
bool exchange(uint32_t slot, const std::string& request, std::string& reply, int timeoutMs, int* pid = nullptr,
              bool* unanswered = nullptr) {
    const Clock::time_point deadline = detail::deadlineIn(timeoutMs);
    if (unanswered) *unanswered = false;
    int fd = -1;
    bool busy = false;
    try {
        fd = connectTo(slot, deadline, pid, busy);
    } catch (const SessionError&) {
        return false;
    }
    if (fd < 0) {
        if (unanswered && busy) *unanswered = true;
        return false;
    }
    const bool ok = detail::writeFrame(fd, request, deadline) &&
                    detail::readFrame(fd, reply, detail::kMaxReply, deadline);
    if (!ok && unanswered && timeoutMs >= 0 && Clock::now() >= deadline) *unanswered = true;
    ::close(fd);
    return ok;
}

// The outcome of a call from its answer's status byte.
bool callDone(uint8_t status, bool whole, CallFailure* failure) {
    if (failure) {
        *failure = status == detail::kDone && whole ? CallFailure::None
                   : status == detail::kUnanswered  ? CallFailure::NoAnswer
                   : status == detail::kEnding      ? CallFailure::Ending
                   : status == detail::kQueueFull   ? CallFailure::QueueFull
                                                    : CallFailure::NoWindow;
    }
    return status == detail::kDone && whole;
}

bool exchangeFailed(bool unanswered, CallFailure* failure) {
    if (failure) *failure = unanswered ? CallFailure::NoAnswer : CallFailure::NoWindow;
    return false;
}

// Slots whose socket exists in the folder, in ascending order.
std::set<uint32_t> socketSlots() {
    std::set<uint32_t> slots;
    int dir = -1;
    try {
        // A descriptor of its own: a shared one would share the read position.
        dir = ::openat(detail::folderFd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } catch (const SessionError&) {
        return slots;
    }
    DIR* d = dir >= 0 ? ::fdopendir(dir) : nullptr;
    if (!d) {
        if (dir >= 0) ::close(dir);
        return slots;
    }
    while (dirent* e = ::readdir(d)) {
        // Only names we make ourselves count: "slot-<n>.sock".
        const std::string name = e->d_name;
        if (name.size() <= 10 || name.size() > 14 || !name.starts_with("slot-") || !name.ends_with(".sock")) continue;
        const std::string digits = name.substr(5, name.size() - 10);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        const uint32_t slot = static_cast<uint32_t>(std::stoul(digits));
        if (slot >= 1 && slot <= detail::kMaxSlot && detail::socketName(slot) == name) slots.insert(slot);
    }
    ::closedir(d);
    return slots;
}

constexpr size_t kMaxAsksAtOnce = 256;

// One peer asked for its windows by askAll.
struct Ask {
    uint32_t slot = 0;
    int fd = -1;
    int pid = 0;
    bool finished = false;  // answered, refused or given up
    bool answered = false;
    bool stalled = false;   // took the request, or kept its backlog full, past the deadline
    detail::FrameReader reply{detail::kMaxReply};
};

// Sends the request to the peer when it lets us in; false when it is
// finished with: refused, gone, or not taking the request.
bool startAsk(Ask& ask, const std::string& request, Clock::time_point deadline) {
    bool busy = false;
    ask.fd = connectOnce(ask.slot, &ask.pid, busy);
    if (ask.fd >= 0 && !detail::writeFrame(ask.fd, request, deadline)) {
        ::close(ask.fd);
        ask.fd = -1;
    }
    ask.finished = ask.fd < 0 && !busy;
    return ask.fd >= 0 || busy;
}

void finishAsk(Ask& ask, bool answered) {
    ask.finished = true;
    ask.answered = answered;
    ::close(ask.fd);
    ask.fd = -1;
}

// Asks every peer side by side and reads their answers as they come, until
// all have answered or the one deadline for all has passed: a peer that
// stalls (a stopped program's socket still takes connections) holds up the
// look-up by that deadline once, however many there are.
std::vector<Ask> askAll(const std::set<uint32_t>& slots, const std::string& request, int timeoutMs) {
    const Clock::time_point deadline = detail::deadlineIn(timeoutMs);
    std::vector<Ask> asks(slots.size());
    size_t next = 0;
    for (uint32_t slot : slots) asks[next++].slot = slot;
    std::vector<pollfd> fds;
    std::vector<Ask*> polled;
    for (;;) {
        fds.clear();
        polled.clear();
        bool busy = false;
        // Connections open at once stay well below the descriptor limit; the
        // rest wait for a turn.
        size_t open = std::count_if(asks.begin(), asks.end(), [](const Ask& ask) { return ask.fd >= 0; });
        for (Ask& ask : asks) {
            if (ask.finished) continue;
            if (ask.fd < 0 && open < kMaxAsksAtOnce) {
                if (!startAsk(ask, request, deadline)) continue;
                if (ask.fd >= 0) ++open;
            }
            if (ask.fd < 0) {
                busy = true;
                continue;
            }
            fds.push_back({ask.fd, POLLIN, 0});
            polled.push_back(&ask);
        }
        if ((fds.empty() && !busy) || Clock::now() >= deadline) break;
        // A full backlog, or a peer waiting for its turn, is looked at again
        // soon; otherwise the answers wake us.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const auto wait = std::min(left, busy ? kBusyRetry : std::chrono::milliseconds(1 << 30));
        const int n = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
        if (n < 0 && errno != EINTR) break;
        for (size_t i = 0; n > 0 && i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            const detail::FrameReader::Progress progress = polled[i]->reply.feed(fds[i].fd);
            if (progress != detail::FrameReader::More) finishAsk(*polled[i], progress == detail::FrameReader::Done);
        }
    }
    for (Ask& ask : asks) {
        ask.stalled = !ask.finished;
        if (ask.fd >= 0) ::close(ask.fd);
    }
    return asks;
}

bool readPublished(uint32_t slot, std::string& body) {
    int dir = -1;
    try {
        dir = detail::folderFd();
    } catch (const SessionError&) {
        return false;
    }
    const int fd = ::openat(dir, detail::windowsName(slot).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size > 0 &&
                 st.st_size <= static_cast<off_t>(detail::kMaxReply);
    if (whole) {
        body.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < body.size()) {
            const ssize_t n = ::read(fd, body.data() + done, body.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        whole = done == body.size();
    }
    ::close(fd);
    return whole;
}

// What a process that did not answer in time last published: its windows
// as they stood, as not answering. Only a list written by the process that
// holds the socket counts (socketPid, where the connection named it; else a
// live one), so a dead holder's list never stands for a live one's.
std::vector<WindowInfo> publishedWindows(uint32_t slot, int socketPid) {
    std::string body;
    int pid = 0;
    std::vector<WindowInfo> windows;
    if (!readPublished(slot, body) || !detail::decodePublished(body, pid, windows)) return {};
    if (socketPid != 0 ? pid != socketPid : (::kill(pid, 0) != 0 && errno != EPERM)) return {};
    std::erase_if(windows, [slot](const WindowInfo& w) { return slotOfHandle(w.hwnd) != slot; });
    for (WindowInfo& w : windows) {
        w.pid = pid;
        w.visible = w.iconic = false;
        w.answering = false;
    }
    return windows;
}

// The windows a peer listed; none when its answer is no list.
std::vector<WindowInfo> windowsOf(Ask& ask) {
    if (ask.stalled) return publishedWindows(ask.slot, ask.pid);
    std::vector<WindowInfo> windows;
    if (!ask.answered || !detail::decodeWindows(ask.reply.body(), windows)) return {};
    // A process answers for its own slot only; the kernel names its process.
    std::erase_if(windows, [&](const WindowInfo& info) { return slotOfHandle(info.hwnd) != ask.slot; });
    for (WindowInfo& info : windows) info.pid = ask.pid;
    return windows;
}

bool validSlot(uint32_t slot) { return slot >= 1 && slot <= detail::kMaxSlot; }

}  // namespace

void serve(LocalHost host) {
    Service& s = service();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.thread.joinable()) {
        s.host = std::make_shared<const LocalHost>(std::move(host));
        s.publishPending = true;
        const uint64_t one = 1;
        (void)!::write(s.wakeFd, &one, sizeof one);
        return;
    }
    const uint32_t slot = processSlot();
    const int dir = detail::folderFd();
    // A list published on our slot was a dead process's.
    ::unlinkat(dir, detail::windowsName(slot).c_str(), 0);
    removeStaleSockets(dir, socketSlots(), slot);
    const int fd = bindSocket(slot);
    if (fd < 0) failServing(detail::socketName(slot));
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        failServing("eventfd");
    }
    s.host = std::make_shared<const LocalHost>(std::move(host));
    s.listenFd = fd;
    s.wakeFd = wake;
    s.slot = slot;
    s.stopping = false;
    s.dirFd = dir;
    s.servedSlot = slot;
    s.servedBy = ::getpid();
    // Without a watch (the user's inotify instances used up) the process is
    // served as ever, only not registered again when the folder changes.
    s.notifyFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    s.watch = -1;
    s.lost = false;
    watchFolder();
    // Published before serve returns, so a program stopped at once is found.
    s.publishPending = false;
    publishWindows(slot, *s.host);
    static const bool exitHook = std::atexit(removeSocketAtExit) == 0;
    (void)exitHook;
    s.thread = std::thread(runService, slot);
}

void stopServing() {
    Service& s = service();
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.thread.joinable()) return;
        s.servedSlot = 0;
        if (ownsSocket(s.dirFd, s.slot)) {
            ::unlinkat(s.dirFd, detail::windowsName(s.slot).c_str(), 0);
            ::unlinkat(s.dirFd, detail::socketName(s.slot).c_str(), 0);
        }
        s.stopping = true;
        const uint64_t one = 1;
        if (::write(s.wakeFd, &one, sizeof one) != sizeof one) {
            // The eventfd cannot be full after one write; nothing else to do.
        }
        thread = std::move(s.thread);
    }
    s.changed.notify_all();
    // Joined without the lock: a running hook may still look up the host.
    thread.join();
    std::unique_lock<std::mutex> guard(s.lock);
    s.changed.wait(guard, [&] { return s.workers == 0; });
    ::close(s.listenFd);
    ::close(s.wakeFd);
    if (s.notifyFd >= 0) ::close(s.notifyFd);
    s.listenFd = s.wakeFd = s.notifyFd = s.watch = -1;
    s.host.reset();
    s.slot = 0;
}

void windowsChanged() {
    Service& s = service();
    // One wake for a run of changes: the thread publishes them all at once.
    if (s.publishPending.exchange(true)) return;
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.wakeFd < 0 || s.stopping) return;
    const uint64_t one = 1;
    (void)!::write(s.wakeFd, &one, sizeof one);
}

std::vector<WindowInfo> listWindows() {
    uint32_t ownSlot = 0;
    const std::shared_ptr<const LocalHost> host = localHost(ownSlot);
    std::set<uint32_t> slots = socketSlots();
    slots.erase(ownSlot);
    std::vector<Ask> asks = askAll(slots, detail::encodeList(), kListTimeoutMs);
    std::vector<WindowInfo> all;
    auto add = [&all](std::vector<WindowInfo> windows) { all.insert(all.end(), windows.begin(), windows.end()); };
    // In the order of the slots, this process's own in its place.
    bool ownAdded = ownSlot == 0;
    for (Ask& ask : asks) {
        if (!ownAdded && ownSlot < ask.slot) {
            add(ownWindows(*host, ownSlot));
            ownAdded = true;
        }
        add(windowsOf(ask));
    }
    if (!ownAdded) add(ownWindows(*host, ownSlot));
    return all;
}

bool sendRemote(const RemoteMessage& message, intptr_t* result, std::string* reply, int timeoutMs,
                CallFailure* failure) {
    if (failure) *failure = CallFailure::NoWindow;
    const uint32_t slot = slotOfHandle(message.hwnd);
    if (!validSlot(slot) || message.data.size() > kMaxMessageData) return false;
    uint32_t ownSlot = 0;
    const std::shared_ptr<const LocalHost> host = localHost(ownSlot);
    if (slot == ownSlot) {
        if (!host->send) return false;
        std::string back;
        intptr_t value = 0;
        const CallFailure hookFailure = runHook([&] { value = host->send(message, back); });
        if (failure) *failure = hookFailure;
        if (hookFailure != CallFailure::None) return false;
        if (result) *result = value;
        if (reply) *reply = std::move(back);
        return true;
    }
    const uint8_t type = message.marshalled ? detail::kSendData : detail::kSend;
    std::string answer;
    bool unanswered = false;
    if (!exchange(slot, detail::encodeCall(type, message), answer, timeoutMs, nullptr, &unanswered))
        return exchangeFailed(unanswered, failure);
    detail::CallAnswer call;
    const bool whole = detail::decodeCallAnswer(type, answer, call);
    if (!callDone(call.status, whole, failure)) return false;
    if (result) *result = call.result;
    if (reply) *reply = std::move(call.data);
    return true;
}

bool sendRemote(uint32_t hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t* result, int timeoutMs) {
    return sendRemote(RemoteMessage{hwnd, msg, wParam, lParam, false, {}}, result, nullptr, timeoutMs);
}

bool postRemote(uint32_t hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam, CallFailure* failure) {
    if (failure) *failure = CallFailure::NoWindow;
    const uint32_t slot = slotOfHandle(hwnd);
    if (!validSlot(slot)) return false;
    const RemoteMessage message{hwnd, msg, wParam, lParam, false, {}};
    uint32_t ownSlot = 0;
    const std::shared_ptr<const LocalHost> host = localHost(ownSlot);
    if (slot == ownSlot) {
        bool posted = false;
        const CallFailure hookFailure = runHook([&] { posted = host->post && host->post(message); });
        if (failure) *failure = hookFailure != CallFailure::None ? hookFailure
                                : posted                         ? CallFailure::None
                                                                 : CallFailure::NoWindow;
        return posted && hookFailure == CallFailure::None;
    }
    std::string reply;
    bool unanswered = false;
    if (!exchange(slot, detail::encodeCall(detail::kPost, message), reply, kPostTimeoutMs, nullptr, &unanswered))
        return exchangeFailed(unanswered, failure);
    detail::CallAnswer call;
    const bool whole = detail::decodeCallAnswer(detail::kPost, reply, call);
    return callDone(call.status, whole, failure);
}

bool showWindowRemote(uint32_t hwnd, int cmd) {
    const uint32_t slot = slotOfHandle(hwnd);
    if (!validSlot(slot)) return false;
    uint32_t ownSlot = 0;
    const std::shared_ptr<const LocalHost> host = localHost(ownSlot);
    if (slot == ownSlot) {
        try {
            return host->showWindow && host->showWindow(hwnd, cmd);
        } catch (...) {
            return false;
        }
    }
    std::string reply;
    if (!exchange(slot, detail::encodeShow(hwnd, cmd), reply, kPostTimeoutMs)) return false;
    bool done = false;
    return detail::decodeShowAnswer(reply, done) && done;
}

}  // namespace pellumo::session
