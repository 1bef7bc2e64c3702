// MessageBoxA: a modal box of the display driver; with PELLUMO_MESSAGEBOX_LOG set, a
// line in that file (or on stderr, for "/dev/stderr") answered at once with
// the default button; without a display, or while the program is ending, the
// text on stderr and the default button. It never waits for an answer nobody
// can give.
#include "win32/Windows.h"
#include "win32/driver/Driver.h"
#include "win32/window.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace pellumo::win32;

namespace {

int defaultButton(UINT type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; }

// One line per box, whatever the texts hold.
std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

bool writeLine(int fd, const std::string& line) {
    ssize_t n;
    do {
        n = ::write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(line.size());
}

// One write with O_APPEND, so lines of several programs never interleave.
// "/dev/stderr" is written through the process's own descriptor: opened anew
// it would append at the end of a redirected file, and the program's next
// message through its own offset would overwrite the line.
void appendToLog(const char* path, const std::string& caption, const std::string& text) {
    const std::string line = escaped(caption) + "\t" + escaped(text) + "\n";
    if (std::strcmp(path, "/dev/stderr") == 0) {
        std::fflush(stderr);
        writeLine(STDERR_FILENO, line);
        return;
    }
    // A pipe nobody reads, or one that is full, is not waited for: the box
    // would never be answered.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "pellumo: cannot open the message-box log %s: %s; the box read: %s", path,
                     std::strerror(errno), line.c_str());
        return;
    }
    if (!writeLine(fd, line)) {
        std::fprintf(stderr, "pellumo: cannot write the message-box log %s: %s; the box read: %s", path,
                     std::strerror(errno), line.c_str());
    }
    ::close(fd);
}

}  // namespace

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    const std::string theText = text ? text : "";
    const std::string theCaption = caption ? caption : "Error";

    const char* log = std::getenv("PELLUMO_MESSAGEBOX_LOG");
    if (log && *log) {
        appendToLog(log, theCaption, theText);
        return defaultButton(type);
    }
    // A box's loop would hold up an end that is already asked for (a
    // session's end waits for it), as a quit ends a box's loop on Windows.
    if (!Ending()) {
        if (const auto answer = Driver().messageBox(theCaption, theText, type)) return *answer;
    }
    std::fprintf(stderr, "%s: %s\n", theCaption.c_str(), theText.c_str());
    return defaultButton(type);
}
