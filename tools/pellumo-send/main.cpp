// pellumo-send: sends or posts a window message to a window of the desktop
// session, as the card's remote-control software does, and lists the
// session's top-level windows. It has no windows of its own.
#include "session/Session.h"
#include "suite/Messages.h"
#include "win32/Windows.h"
#include "win32/remotemessage.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace session = pellumo::session;
using pellumo::win32::Carriage;
using pellumo::win32::CarriageOf;
using pellumo::win32::IsTeardownMessage;
using pellumo::win32::IsPlatformMessage;

namespace {

constexpr int kFound = 0;
constexpr int kNotFound = 1;
constexpr int kUsage = 2;
constexpr int kNoSession = 3;
constexpr int kSendTimeoutMs = 5000;

const char kHelp[] =
    "usage: pellumo-send TARGET MESSAGE [WPARAM [LPARAM]] [--post]\n"
    "       pellumo-send TARGET --registered NAME [WPARAM [LPARAM]] [--post]\n"
    "       pellumo-send --list\n"
    "\n"
    "Sends a window message to a top-level window of the desktop session\n"
    "(the folder PELLUMO_DESKTOP) and prints its result.\n"
    "\n"
    "TARGET:\n"
    "  --class NAME       the first window of this class\n"
    "  --text TEXT        the first window with this text (with --class: both must match)\n"
    "  --broadcast        every top-level window (HWND_BROADCAST); prints handle and result per window\n"
    "  --hwnd N           the window with this handle\n"
    "MESSAGE:             a number or a name: WM_FMREMOTE, WM_REMOTEKEY, WM_HELPMODE, WM_CLOSE,\n"
    "                     WM_NULL, WM_KEYDOWN, WM_CHAR, WM_LBUTTONDOWN, ... (listed below)\n"
    "  --registered NAME  the registered message NAME (RegisterWindowMessage)\n"
    "WPARAM, LPARAM:      decimal (may be negative) or 0x hex; 0 when left out\n"
    "                     Messages that carry a pointer take what it points at instead:\n"
    "                       WM_SETTEXT WPARAM TEXT       the text\n"
    "                       WM_GETTEXT SIZE              prints the result and the text, tab-separated\n"
    "                       WM_COPYDATA DWDATA DATA      the block's number and its bytes\n"
    "                     They are sent only; other system messages that carry a pointer\n"
    "                     cannot reach another process.\n"
    "  --post             post the message instead of sending it; prints nothing\n"
    "  --list             list the windows: handle, class, text, visible, hidden or not answering\n"
    "                     (its program is stopped or hung), process id\n"
    "\n"
    "Exit status: 0 done, 1 no window found, it did not answer (a send waits 5 s for\n"
    "the answer, a post 2 s for its program to take it), its queue is full or its\n"
    "program is ending, 2 usage error, 3 the session folder is unusable or cannot take\n"
    "a registered message's name (a full disk, for example).\n"
    "\n"
    "Message names:\n";

struct MessageName {
    const char* name;
    UINT value;
};

const MessageName kMessages[] = {
    {"WM_NULL", WM_NULL}, {"WM_CREATE", WM_CREATE}, {"WM_DESTROY", WM_DESTROY}, {"WM_MOVE", WM_MOVE},
    {"WM_SIZE", WM_SIZE}, {"WM_ACTIVATE", WM_ACTIVATE}, {"WM_SETFOCUS", WM_SETFOCUS},
    {"WM_KILLFOCUS", WM_KILLFOCUS}, {"WM_ENABLE", WM_ENABLE}, {"WM_SETTEXT", WM_SETTEXT},
    {"WM_GETTEXT", WM_GETTEXT}, {"WM_PAINT", WM_PAINT}, {"WM_CLOSE", WM_CLOSE}, {"WM_QUIT", WM_QUIT},
    {"WM_ERASEBKGND", WM_ERASEBKGND}, {"WM_SHOWWINDOW", WM_SHOWWINDOW}, {"WM_ACTIVATEAPP", WM_ACTIVATEAPP},
    {"WM_MOUSEACTIVATE", WM_MOUSEACTIVATE}, {"WM_WINDOWPOSCHANGING", WM_WINDOWPOSCHANGING},
    {"WM_WINDOWPOSCHANGED", WM_WINDOWPOSCHANGED}, {"WM_COPYDATA", WM_COPYDATA}, {"WM_NCHITTEST", WM_NCHITTEST},
    {"WM_NCACTIVATE", WM_NCACTIVATE}, {"WM_KEYDOWN", WM_KEYDOWN}, {"WM_KEYUP", WM_KEYUP},
    {"WM_CHAR", WM_CHAR}, {"WM_SYSKEYDOWN", WM_SYSKEYDOWN}, {"WM_SYSKEYUP", WM_SYSKEYUP},
    {"WM_COMMAND", WM_COMMAND}, {"WM_SYSCOMMAND", WM_SYSCOMMAND}, {"WM_TIMER", WM_TIMER},
    {"WM_MOUSEMOVE", WM_MOUSEMOVE}, {"WM_LBUTTONDOWN", WM_LBUTTONDOWN}, {"WM_LBUTTONUP", WM_LBUTTONUP},
    {"WM_LBUTTONDBLCLK", WM_LBUTTONDBLCLK}, {"WM_RBUTTONDOWN", WM_RBUTTONDOWN},
    {"WM_RBUTTONUP", WM_RBUTTONUP}, {"WM_RBUTTONDBLCLK", WM_RBUTTONDBLCLK},
    {"WM_MBUTTONDOWN", WM_MBUTTONDOWN}, {"WM_MBUTTONUP", WM_MBUTTONUP},
    {"WM_MBUTTONDBLCLK", WM_MBUTTONDBLCLK}, {"WM_MOUSEWHEEL", WM_MOUSEWHEEL},
    {"WM_CAPTURECHANGED", WM_CAPTURECHANGED}, {"WM_MOUSELEAVE", WM_MOUSELEAVE}, {"WM_USER", WM_USER},
    {"WM_APP", WM_APP}, {"WM_FMREMOTE", WM_FMREMOTE}, {"WM_REMOTEKEY", WM_REMOTEKEY},
    {"WM_HELPMODE", WM_HELPMODE},
};

enum class Target { None, Find, Broadcast, Handle };

struct Options {
    Target target = Target::None;
    std::optional<std::string> className, text;
    uint32_t hwnd = 0;
    std::optional<std::string> registered;
    std::vector<std::string> positional;
    bool post = false;
    bool list = false;
    bool help = false;
};

struct UsageError {
    std::string text;
};

// Decimal (with an optional minus) or 0x hex, the whole argument.
bool parseNumber(const std::string& s, uint64_t& value) {
    if (s.empty()) return false;
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const bool negative = !hex && s[0] == '-';
    const char* digits = s.c_str() + (hex ? 2 : (negative ? 1 : 0));
    if (!std::isxdigit(static_cast<unsigned char>(*digits))) return false;
    errno = 0;
    char* end = nullptr;
    if (negative) {
        const long long v = std::strtoll(s.c_str(), &end, 10);
        value = static_cast<uint64_t>(v);
    } else {
        value = std::strtoull(digits, &end, hex ? 16 : 10);
    }
    return errno == 0 && end && *end == '\0';
}

uint64_t numberArgument(const std::string& s, const char* what) {
    uint64_t value = 0;
    if (!parseNumber(s, value)) throw UsageError{std::string("bad ") + what + ": " + s};
    return value;
}

// A number, or fallback where the argument is not one (a text).
uint64_t numberOr(const std::string& s, uint64_t fallback) {
    uint64_t value = 0;
    return parseNumber(s, value) ? value : fallback;
}

UINT messageNumber(const std::string& s) {
    for (const MessageName& m : kMessages) {
        if (strcasecmp(m.name, s.c_str()) == 0) return m.value;
    }
    uint64_t value = 0;
    if (!parseNumber(s, value) || value > 0xFFFFFFFFu) throw UsageError{"unknown message: " + s};
    return static_cast<UINT>(value);
}

// A negative number, such as an LPARAM of -1, is a value and not an option.
bool isOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1]));
}

void setTarget(Options& o, Target t) {
    if (o.target != Target::None && o.target != t) throw UsageError{"give one target only"};
    o.target = t;
}

Options parseArguments(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError{arg + " needs a value"};
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--list") {
            o.list = true;
        } else if (arg == "--post") {
            o.post = true;
        } else if (arg == "--class") {
            setTarget(o, Target::Find);
            o.className = value();
        } else if (arg == "--text") {
            setTarget(o, Target::Find);
            o.text = value();
        } else if (arg == "--broadcast") {
            setTarget(o, Target::Broadcast);
        } else if (arg == "--hwnd") {
            setTarget(o, Target::Handle);
            const uint64_t h = numberArgument(value(), "window handle");
            if (h == 0 || h > 0xFFFFFFFFu) throw UsageError{"bad window handle: " + std::string(argv[i])};
            o.hwnd = static_cast<uint32_t>(h);
        } else if (arg == "--registered") {
            o.registered = value();
        } else if (isOption(arg)) {
            throw UsageError{"unknown option: " + arg};
        } else {
            o.positional.push_back(arg);
        }
    }
    return o;
}

std::string escaped(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A window of a program that did not answer the look-up (stopped or hung)
// is listed as what it last published, with no state but that.
const char* stateOf(const session::WindowInfo& w) {
    if (!w.answering) return "not answering";
    return w.visible ? "visible" : "hidden";
}

int listWindows() {
    for (const session::WindowInfo& w : session::listWindows()) {
        std::printf("0x%08x\t%s\t%s\t%s\t%d\n", w.hwnd, escaped(w.className).c_str(), escaped(w.text).c_str(),
                    stateOf(w), w.pid);
    }
    return kFound;
}

// The windows the target names; as FindWindowA, --class and --text give the
// first window that matches.
std::vector<session::WindowInfo> targetWindows(const Options& o) {
    if (o.target == Target::Handle) {
        session::WindowInfo w;
        w.hwnd = o.hwnd;
        return {w};
    }
    std::vector<session::WindowInfo> windows;
    for (session::WindowInfo& w : session::listWindows()) {
        if (o.target == Target::Find) {
            if (o.className && w.className != *o.className) continue;
            if (o.text && w.text != *o.text) continue;
            return {w};
        }
        windows.push_back(std::move(w));
    }
    return windows;
}

// The message as it crosses: numbers, or the bytes a pointer would give.
session::RemoteMessage buildMessage(const Options& o, UINT msg, const std::string& name, size_t first) {
    const std::vector<std::string>& p = o.positional;
    if (p.size() > first + 2) throw UsageError{"too many arguments"};
    const bool hasW = p.size() > first, hasL = p.size() > first + 1;
    session::RemoteMessage m;
    m.msg = msg;
    const Carriage carriage = CarriageOf(msg, hasL ? static_cast<LPARAM>(numberOr(p[first + 1], 1)) : 0);
    if (IsPlatformMessage(msg))
        throw UsageError{name + " is private to the programs' own windows and cannot come from another process"};
    if (carriage == Carriage::Refused && IsTeardownMessage(msg))
        throw UsageError{name + " is the window's own end, which only its program reports"};
    if (carriage == Carriage::Refused)
        throw UsageError{name + " carries a pointer, which cannot reach another process"};
    if (carriage != Carriage::Numbers && o.post) throw UsageError{name + " can be sent, not posted"};
    if (carriage == Carriage::TextOut && hasL) throw UsageError{name + " takes a size only; the text comes back"};
    if (carriage == Carriage::Numbers) {
        m.wParam = hasW ? static_cast<uintptr_t>(numberArgument(p[first], "WPARAM")) : 0;
        m.lParam = hasL ? static_cast<intptr_t>(numberArgument(p[first + 1], "LPARAM")) : 0;
        return m;
    }
    m.marshalled = true;
    const std::string text = hasL ? p[first + 1] : "";
    if (text.size() > session::kMaxMessageData - sizeof(uint64_t)) throw UsageError{"the text or data is too long"};
    if (carriage == Carriage::TextIn) {
        m.wParam = hasW ? static_cast<uintptr_t>(numberArgument(p[first], "WPARAM")) : 0;
        m.data = text;
    } else if (carriage == Carriage::TextOut) {
        const uint64_t size = hasW ? numberArgument(p[first], "size") : 0;
        if (size == 0 || size > session::kMaxMessageData) throw UsageError{"bad size: give 1.." +
                                                                           std::to_string(session::kMaxMessageData)};
        m.wParam = static_cast<uintptr_t>(size);
    } else {
        // WParam is the sender's window, and this tool has none.
        const uint64_t tag = hasW ? numberArgument(p[first], "DWDATA") : 0;
        m.data.assign(reinterpret_cast<const char*>(&tag), sizeof tag);
        m.data += text;
    }
    return m;
}

// Sends or posts the message to its window, printing a send's result; how
// it failed, or None.
session::CallFailure callWindow(const Options& o, const session::RemoteMessage& message) {
    session::CallFailure failure = session::CallFailure::None;
    if (o.post) {
        session::postRemote(message.hwnd, message.msg, message.wParam, message.lParam, &failure);
        return failure;
    }
    intptr_t result = 0;
    std::string reply;
    if (!session::sendRemote(message, &result, &reply, kSendTimeoutMs, &failure)) return failure;
    if (o.target == Target::Broadcast) std::printf("0x%08x\t", message.hwnd);
    std::printf("%" PRIdPTR, result);
    if (CarriageOf(message.msg, 0) == Carriage::TextOut) std::printf("\t%s", escaped(reply).c_str());
    std::printf("\n");
    return session::CallFailure::None;
}

// How long a window was waited for: a post waits only for its program to
// take it.
int answerSeconds(const Options& o) { return (o.post ? session::kPostTimeoutMs : kSendTimeoutMs) / 1000; }

int cannotRegister(const std::string& name) {
    const int why = errno;
    // A full table is no fault of the system's: its reason would say "out of range".
    const std::string reason = why == ERANGE ? "every number from 0xC000 to 0xFFFF has a name already"
                                             : std::strerror(why);
    std::fprintf(stderr, "pellumo-send: cannot register the message %s in the session folder %s: %s\n",
                 escaped(name).c_str(), session::folder().c_str(), reason.c_str());
    return kNoSession;
}

int deliver(const Options& o) {
    size_t first = 0;
    UINT msg = 0;
    std::string name;
    if (o.registered) {
        name = *o.registered;
        if (name.empty() || name.size() > session::kMaxMessageName)
            throw UsageError{"a registered message's name has 1 to " + std::to_string(session::kMaxMessageName) +
                             " bytes"};
        msg = session::registerMessage(name);
        // A number the session's table does not hold is one no window agrees on.
        if (msg == 0) return cannotRegister(name);
    } else {
        if (o.positional.empty()) throw UsageError{"no message given"};
        msg = messageNumber(o.positional[0]);
        name = o.positional[0];
        first = 1;
    }
    session::RemoteMessage message = buildMessage(o, msg, name, first);

    int reached = 0, unanswered = 0, ending = 0, full = 0;
    auto failed = [&](session::CallFailure failure) {
        if (failure == session::CallFailure::NoAnswer) ++unanswered;
        else if (failure == session::CallFailure::Ending) ++ending;
        else if (failure == session::CallFailure::QueueFull) ++full;
    };
    std::set<int> silent;  // programs listed as not answering that did not answer this call either
    for (const session::WindowInfo& w : targetWindows(o)) {
        message.hwnd = w.hwnd;
        // A broadcast waits once for a program that does not answer, not
        // once for each of its windows.
        const session::CallFailure failure =
            !w.answering && silent.count(w.pid) ? session::CallFailure::NoAnswer : callWindow(o, message);
        if (failure == session::CallFailure::None) {
            ++reached;
            continue;
        }
        if (failure == session::CallFailure::NoAnswer) {
            if (!w.answering) silent.insert(w.pid);
            if (o.target == Target::Broadcast)
                std::fprintf(stderr, "pellumo-send: the window 0x%08x did not answer within %d s\n", w.hwnd,
                             answerSeconds(o));
        }
        failed(failure);
    }
    if (reached == 0 && ending > 0) {
        // It takes no more messages: the message came too late, which a
        // retry would not mend.
        std::fprintf(stderr, "pellumo-send: the window's program is ending\n");
        return kNotFound;
    }
    if (reached == 0 && full > 0) {
        // It is alive, but 10,000 posted messages wait for it already.
        std::fprintf(stderr, "pellumo-send: the window's message queue is full\n");
        return kNotFound;
    }
    if (reached == 0 && unanswered > 0) {
        // It exists, but is busy (a message box of its own, a long
        // handler) or stopped. A broadcast named each window already.
        if (o.target != Target::Broadcast)
            std::fprintf(stderr, "pellumo-send: the window did not answer within %d s\n", answerSeconds(o));
        return kNotFound;
    }
    if (reached == 0) {
        // A program started with another PELLUMO_DESKTOP lives in another session.
        std::fprintf(stderr, "pellumo-send: no window found in the session folder %s\n", session::folder().c_str());
        return kNotFound;
    }
    return kFound;
}

int run(const Options& o) {
    if (o.help) {
        std::fputs(kHelp, stdout);
        for (const MessageName& m : kMessages) std::printf("  %-22s 0x%04x\n", m.name, m.value);
        return kFound;
    }
    // Say why the session cannot be reached, instead of finding nothing.
    session::folder();
    if (o.list) {
        if (o.target != Target::None || !o.positional.empty() || o.registered || o.post)
            throw UsageError{"--list takes no other arguments"};
        return listWindows();
    }
    if (o.target == Target::None) throw UsageError{"no target given (--class, --text, --broadcast or --hwnd)"};
    return deliver(o);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(parseArguments(argc, argv));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "pellumo-send: %s\nTry 'pellumo-send --help'.\n", e.text.c_str());
        return kUsage;
    } catch (const session::SessionError& e) {
        std::fprintf(stderr, "pellumo-send: %s\n", e.what());
        return kNoSession;
    }
}
