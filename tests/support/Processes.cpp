/*
 * Reads other processes' facts from /proc. ReadProcFile loads a whole file into a string, and
 * StatOf parses the stat file from it. Processes walks /proc's numeric entries through StatOf,
 * while Running and StatusField build on the same readers. Each failure to open, read or parse
 * becomes nullopt, so a process that ends between two steps simply drops out.
 */
#include "Processes.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace pellumo::testing {

// Reads in chunks of up to 4096 bytes until read returns 0, retrying a read that a signal
// interrupts.
std::optional<std::string> ReadProcFile(pid_t Pid, const std::string& Name) {
    const std::string path = "/proc/" + std::to_string(Pid) + "/" + Name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // ESRCH: it ended after the open.
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

std::optional<ProcStat> StatOf(pid_t Pid) {
    const auto text = ReadProcFile(Pid, "stat");
    if (!text) return std::nullopt;
    // The command may hold blanks and parentheses itself: it ends at the last ')'.
    const size_t open = text->find('('), close = text->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    ProcStat stat;
    stat.Pid = Pid;
    stat.Command = text->substr(open + 1, close - open - 1);
    std::istringstream rest(text->substr(close + 1));
    long parent = 0;
    // After the closing parenthesis come the one-letter state and then the parent's pid.
    if (!(rest >> stat.State >> parent)) return std::nullopt;
    stat.Parent = static_cast<pid_t>(parent);
    // Fields 5 to 13 come before the user (14) and system (15) times.
    std::string skipped;
    // Each extraction drops one blank-separated token, so the stream stands at field 14
    // afterwards.
    for (int field = 5; field <= 13; ++field) rest >> skipped;
    long user = 0, system = 0;
    // CpuTicks stays 0 unless both times are read.
    if (rest >> user >> system) stat.CpuTicks = user + system;
    return stat;
}

std::vector<ProcStat> Processes() {
    std::vector<ProcStat> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Skips ".", "self" and every name that is not all digits, since strtol either returns 0
        // or stops before the end.
        if (pid <= 0 || *end != '\0') continue;
        if (auto stat = StatOf(static_cast<pid_t>(pid))) found.push_back(std::move(*stat));
    }
    ::closedir(proc);
    return found;
}

bool Running(pid_t Pid) {
    const auto stat = StatOf(Pid);
    // A process that cannot be read counts as not running, as a zombie does.
    return stat && stat->State != 'Z';
}

std::optional<std::string> StatusField(pid_t Pid, const std::string& Field) {
    const auto text = ReadProcFile(Pid, "status");
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // rfind at position 0 is a prefix test; the text returned keeps the blanks after the
        // field, as in "\t  1234 kB".
        if (line.rfind(Field, 0) == 0) return line.substr(Field.size());
    }
    return std::nullopt;
}

}  // namespace pellumo::testing
