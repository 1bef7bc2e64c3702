// Registered messages: one table of names and numbers for the whole session,
// in the file "atoms", one line per name: "<number in hex> <name in hex>".
// Writers hold the file's lock and append whole lines, so every process
// reads the same table; a damaged line is skipped.
#include "session/Internal.h"
#include "session/Session.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <unistd.h>

namespace pellumo::session {
namespace {

constexpr uint32_t kFirstAtom = 0xC000;
constexpr uint32_t kLastAtom = 0xFFFF;

// Names are compared as Windows compares atom names: without regard to case.
std::string folded(const std::string& name) {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

struct Table {
    std::map<std::string, uint32_t> byName;  // folded name -> number
    std::set<uint32_t> used;
};

bool parseLine(const std::string& line, std::string& name, uint32_t& number) {
    const size_t space = line.find(' ');
    if (space == std::string::npos || space == 0 || space > 4) return false;
    const std::string digits = line.substr(0, space);
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    number = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    if (number < kFirstAtom || number > kLastAtom) return false;
    if (!detail::hexDecode(line.substr(space + 1), name)) return false;
    return !name.empty() && name.size() <= kMaxMessageName;
}

// Reads the whole file; the caller holds its lock.
bool readTable(int fd, Table& table, bool& endsInNewline) {
    std::string text;
    char buffer[4096];
    if (::lseek(fd, 0, SEEK_SET) < 0) return false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    endsInNewline = text.empty() || text.back() == '\n';
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string name;
        uint32_t number = 0;
        // The first line for a name or a number wins; later duplicates are damage.
        if (parseLine(text.substr(start, end - start), name, number) && !table.used.count(number) &&
            !table.byName.count(folded(name))) {
            table.byName.emplace(folded(name), number);
            table.used.insert(number);
        }
        start = end + 1;
    }
    return true;
}

uint32_t freeNumber(const Table& table) {
    for (uint32_t n = kFirstAtom; n <= kLastAtom; ++n) {
        if (!table.used.count(n)) return n;
    }
    return 0;
}

// Appends the whole line or nothing: a torn line would still name a number,
// for a name nobody registered (a part of this one) or for this name while
// its caller was told that it failed. False with errno set.
bool appendLine(int fd, const std::string& line) {
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) return false;
    if (writeWhole(fd, line)) return true;
    const int why = errno;
    (void)!::ftruncate(fd, end);
    errno = why;
    return false;
}

std::string atomLine(uint32_t number, const std::string& name, bool endsInNewline) {
    char digits[12];
    std::snprintf(digits, sizeof digits, "%04x", number);
    // A torn last line stays a line of its own, so ours parses.
    return (endsInNewline ? "" : "\n") + std::string(digits) + " " + detail::hexEncode(name) + "\n";
}

// Runs step on the table read from the atoms file, under the file's lock:
// whether the table could be read and step succeeded, with errno set where not.
template <typename Step>
bool withTable(Step&& step) {
    const int fd = ::openat(detail::folderFd(), "atoms", O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    Table table;
    bool endsInNewline = true;
    const bool done = lockWithin(fd) && readTable(fd, table, endsInNewline) && step(fd, table, endsInNewline);
    const int why = errno;
    ::close(fd);  // the lock goes with the file's last descriptor
    errno = why;
    return done;
}

// The name's number in the table, added where it has none; 0 with errno set
// where it could not be read or written.
uint32_t lookUpOrAdd(const std::string& name) {
    uint32_t number = 0;
    withTable([&](int fd, const Table& table, bool endsInNewline) {
        auto it = table.byName.find(folded(name));
        if (it != table.byName.end()) {
            number = it->second;
            return true;
        }
        const uint32_t free = freeNumber(table);
        if (free == 0) {
            errno = ERANGE;  // every number is given: no disk is full
            return false;
        }
        if (!appendLine(fd, atomLine(free, name, endsInNewline))) return false;
        number = free;
        return true;
    });
    return number;
}

// The numbers this process was given: a number once given never changes in
// the session, so each process asks the file once per name. Made on first
// use, since names may be registered while the program's statics are made.
struct Known {
    std::mutex lock;
    std::map<std::string, uint32_t> numbers;  // folded name -> number
};

Known& known() {
    static Known k;
    return k;
}

}  // namespace

uint32_t registerMessage(const std::string& name) {
    if (name.empty() || name.size() > kMaxMessageName) {
        errno = EINVAL;
        return 0;
    }
    Known& k = known();
    std::lock_guard<std::mutex> guard(k.lock);
    auto it = k.numbers.find(folded(name));
    if (it != k.numbers.end()) return it->second;
    uint32_t number = 0;
    try {
        number = lookUpOrAdd(name);
    } catch (const SessionError&) {
        return 0;
    }
    if (number != 0) k.numbers.emplace(folded(name), number);
    return number;
}

namespace detail {

void republishAtoms() {
    Known& k = known();
    std::lock_guard<std::mutex> guard(k.lock);
    if (k.numbers.empty()) return;
    try {
        withTable([&k](int fd, const Table& table, bool endsInNewline) {
            for (const auto& [name, number] : k.numbers) {
                // Where the new folder gave the name or the number to another
                // already, the two stay apart: nothing can join them now.
                if (table.byName.count(name) || table.used.count(number)) continue;
                if (!appendLine(fd, atomLine(number, name, endsInNewline))) return false;
                endsInNewline = true;
            }
            return true;
        });
    } catch (const SessionError&) {
    }
}

}  // namespace detail

}  // namespace pellumo::session
