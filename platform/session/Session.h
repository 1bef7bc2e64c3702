// The desktop session shared by every program of one user: the window
// directory, messages between processes, registered messages and named
// mutexes. It lives in one folder (PELLUMO_DESKTOP) of mode 0700.
//
// The session knows nothing of windows itself: the window core installs a
// LocalHost, through which the session reaches this process's top-level
// windows when another process asks for them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pellumo::session {

// An unsafe or unusable session folder (owned by another user, open to
// others, not creatable). The text says which folder and why.
class SessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The session folder: PELLUMO_DESKTOP, else $XDG_RUNTIME_DIR/pellumo-desktop,
// else /tmp/pellumo-desktop-$UID. Created with mode 0700 on first use and
// checked once per process; throws SessionError (also on every later call)
// when it is a symbolic link, not a folder, another user's, or not 0700.
const std::string& folder();

// This process's slot in the session (1..4095), claimed on first call and
// held until the process ends (also when it is killed). A window handle of
// this process is (slot << 20) | local index, so handles are unique
// across the session and name their process. Throws SessionError.
uint32_t processSlot();
inline constexpr uint32_t kSlotShift = 20;
inline uint32_t slotOfHandle(uint32_t hwnd) { return hwnd >> kSlotShift; }

// The same number for the same name in every process of the session,
// in the range of registered messages (0xC000..0xFFFF); names are compared
// without regard to case. 0 on failure: an empty name or one longer than
// kMaxMessageName bytes (errno EINVAL), an unusable session folder, a table
// that cannot be read or written (errno says why: a full disk, a lock held
// too long by a stopped program), or a table that holds a name for every
// number (ERANGE). A name that failed is not in the table.
inline constexpr size_t kMaxMessageName = 255;
uint32_t registerMessage(const std::string& name);

// Takes an exclusive flock on fd, as every writer of the session's files and
// of the registry file does, waiting kLockWait at most: a program that holds
// such a lock that long is stopped or hung in the middle of what it does
// under it, and waiting for it would hold up the others, their end included.
// False with errno set (EWOULDBLOCK: the holder kept it that long).
inline constexpr std::chrono::seconds kLockWait{5};
bool lockWithin(int fd);

// Writes all of bytes to fd, going on after an interrupted write, as the
// writers of the session's files and of the registry file do. False with
// errno set where the file took less (a full disk).
bool writeWhole(int fd, std::string_view bytes);

// Named mutex: held by a lock file for the life of the returned token.
// existed is set when another live handle (this or another process) holds the name.
// false for an empty name or one longer than 120 bytes; throws SessionError
// when the session folder is unusable. Any name is safe: it is hex-encoded
// into the lock file's name.
struct MutexToken {
    int fd = -1;
    std::string path;
};
bool openMutex(const std::string& name, MutexToken& token, bool& existed);
void closeMutex(MutexToken& token);

struct WindowInfo {
    uint32_t hwnd = 0;
    std::string className;
    std::string text;
    bool visible = false;
    bool iconic = false;
    int pid = 0;
    // False for a window of a live process that did not answer the look-up
    // (stopped or hung): what it last published is all that is known of it,
    // and visible and iconic are false.
    bool answering = true;
};

// A message between processes. It carries numbers only; where the sender's
// LParam points at something the receiver needs (the text of WM_SETTEXT, the
// block of WM_COPYDATA), those bytes travel in data and the receiver makes
// its own pointer to them.
struct RemoteMessage {
    uint32_t hwnd = 0;
    uint32_t msg = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    bool marshalled = false;
    std::string data;
};
inline constexpr size_t kMaxMessageData = 64 * 1024;

// What the window core offers the session for this process's top-level
// windows. Each hook is called on one of the session's service threads
// (several may run at once, one per connected peer) and carries the work
// over to the GUI thread itself; listTopLevel must answer without waiting
// for the GUI thread. listWindows and the *Remote calls for a window of this
// very process call the hooks directly on the caller's thread (which may be
// the GUI thread itself). A hook that throws counts as a failed call: send,
// which has no failure value, throws for a window it does not know or a
// message it refuses; its reply holds the bytes a marshalled message gives
// back (the text of WM_GETTEXT). The hooks' pid is not used: the session
// fills it in. Windows whose handle names another slot are left out.
struct LocalHost {
    std::function<std::vector<WindowInfo>()> listTopLevel;
    std::function<intptr_t(const RemoteMessage& message, std::string& reply)> send;
    std::function<bool(const RemoteMessage& message)> post;
    std::function<bool(uint32_t hwnd, int cmd)> showWindow;
};

// Starts serving this process's windows on its socket in the session folder
// ("slot-<n>.sock"); a second call only replaces the host. Sockets that
// processes which ended without removing them left behind go first. The
// socket is removed when the process exits. Throws SessionError when the
// folder or the socket is unusable.
// While it serves, the process publishes its top-level windows in
// "slot-<n>.windows" for the time it cannot answer, and watches the folder:
// when the folder's path comes to name another folder (or none), or its
// socket or slot file goes, it registers again on the same slot where the
// folder passes the checks of the start (made again when it is gone), or
// says once on standard error that it can no longer be reached.
void serve(LocalHost host);
// Stops the service and removes the socket. It waits for the hooks that are
// running, so a hook must not wait without a time-out for the thread that
// calls stopServing.
void stopServing();
// Tells the service that this process's top-level windows changed (one made
// or destroyed, a text set), so that what it publishes stays true. Cheap, and
// nothing while the process does not serve.
void windowsChanged();

// Windows of every live process of the session, this one included, in the
// order of the processes' slots; pid is the process's id as the kernel
// reports it. The processes are asked side by side under one deadline (a
// second); one that took the request but has not answered by then (stopped,
// or hung) is listed from the windows it last published, with answering
// false. Empty when the session folder is unusable.
std::vector<WindowInfo> listWindows();

// A LocalHost's send throws this when the window exists but did not take the
// message in its time; the caller learns that it did not answer.
class NoAnswer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A LocalHost's send or post throws this when the program no longer takes
// messages because it is ending; the caller learns that it is ending.
class Ending : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A LocalHost's post throws this when the window's queue holds as many
// posted messages as it takes; the caller learns that the queue is full.
class QueueFull : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why a call on a window of another process failed.
enum class CallFailure {
    None,
    NoWindow,  // the process is gone, or it has no such window or refused the message
    NoAnswer,  // the window exists but did not answer in time
    Ending,    // the window's program is ending and takes no more messages
    QueueFull, // a post found the window's queue full
};

// Calls on a window of another process. They wait at most timeoutMs for the
// answer (sendRemote: a negative timeoutMs waits as long as the process
// lives) and return false when the process is gone or does not answer, or
// when the window's process refused the call (no such window); failure,
// where given, says which. They never claim a slot, so a tool without
// windows can use them.
bool sendRemote(uint32_t hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t* result,
                int timeoutMs);
// The same for a message with data (marshalled set, at most kMaxMessageData
// bytes); reply receives what the receiver gives back.
bool sendRemote(const RemoteMessage& message, intptr_t* result, std::string* reply, int timeoutMs,
                CallFailure* failure = nullptr);
// A post waits this long for the receiving process to take it.
constexpr int kPostTimeoutMs = 2000;
bool postRemote(uint32_t hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam, CallFailure* failure = nullptr);
bool showWindowRemote(uint32_t hwnd, int cmd);

}  // namespace pellumo::session
