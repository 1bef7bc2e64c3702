// The HKEY_CURRENT_USER hive in a .reg file. Reads parse the whole file (it is
// small); writes hold an flock on "<file>.lock", parse the file again, apply
// one change and replace the file by rename, so a reader sees either the old
// or the new file and never a partial one.
#include "win32/registry.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pellumo::win32::registry {
namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";
constexpr const char* kRoot = "HKEY_CURRENT_USER";

struct Key {
    std::string path;  // as first written
    std::vector<std::pair<std::string, Value>> values;
};

struct Hive {
    std::vector<Key> keys;
};

class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- names --------------------------------------------------------------------

std::string folded(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool sameName(const std::string& a, const std::string& b) { return folded(a) == folded(b); }

// Drops a trailing "\"; refuses empty parts and line breaks, which a key name
// cannot hold.
std::optional<std::string> normalizedPath(const std::string& path) {
    std::string p = path;
    if (!p.empty() && p.back() == '\\') p.pop_back();
    if (p.empty()) return p;
    if (p.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    size_t start = 0;
    while (true) {
        const size_t end = p.find('\\', start);
        const size_t len = (end == std::string::npos ? p.size() : end) - start;
        if (len == 0) return std::nullopt;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return p;
}

// True when `path` is `ancestor` or lies below it.
bool isWithin(const std::string& path, const std::string& ancestor) {
    if (ancestor.empty()) return true;
    const std::string p = folded(path), a = folded(ancestor);
    return p == a || (p.size() > a.size() && p.compare(0, a.size(), a) == 0 && p[a.size()] == '\\');
}

Key* findKey(Hive& hive, const std::string& path) {
    for (Key& k : hive.keys) {
        if (sameName(k.path, path)) return &k;
    }
    return nullptr;
}

// A key exists when it or a key below it is in the file, as a .reg file
// implies every parent of the keys it lists.
bool keyPresent(const Hive& hive, const std::string& path) {
    return std::any_of(hive.keys.begin(), hive.keys.end(), [&](const Key& k) { return isWithin(k.path, path); });
}

Value* findValue(Key& key, const std::string& name) {
    for (auto& [n, v] : key.values) {
        if (sameName(n, name)) return &v;
    }
    return nullptr;
}

// ---- where things are -----------------------------------------------------------

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir;
    return "/";
}

std::string configFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return config;
    return homeFolder() + "/.config";
}

std::string folderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// The value of NAME in user-dirs.dirs ("$HOME/Music" or an absolute path),
// else HOME/fallback, as xdg-user-dir reports it.
std::string userFolder(const char* name, const char* fallback) {
    const std::string home = homeFolder();
    std::FILE* f = std::fopen((configFolder() + "/user-dirs.dirs").c_str(), "re");
    std::string found;
    if (f) {
        char line[4096];
        const std::string prefix = std::string(name) + "=\"";
        while (std::fgets(line, sizeof line, f)) {
            std::string s(line);
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            if (s.compare(0, prefix.size(), prefix) != 0) continue;
            const size_t close = s.rfind('"');
            if (close < prefix.size()) continue;
            std::string raw = s.substr(prefix.size(), close - prefix.size());
            std::string value;
            for (size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
                value += raw[i];
            }
            if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
                found = home + value.substr(5);
            } else if (!value.empty() && value[0] == '/') {
                found = value;
            }
        }
        std::fclose(f);
    }
    if (found.empty()) found = home + "/" + fallback;
    while (found.size() > 1 && found.back() == '/') found.pop_back();
    return found;
}

// What Windows keeps under "Shell Folders" comes here from the XDG user
// folders, unless the file holds its own values.
void addShellFolders(Hive& hive) {
    Key* key = findKey(hive, kShellFoldersKey);
    if (!key) {
        hive.keys.push_back(Key{kShellFoldersKey, {}});
        key = &hive.keys.back();
    }
    if (!findValue(*key, "Personal")) key->values.emplace_back("Personal", Value{ValueType::String, userFolder("XDG_DOCUMENTS_DIR", "Documents"), 0});
    if (!findValue(*key, "My Music")) key->values.emplace_back("My Music", Value{ValueType::String, userFolder("XDG_MUSIC_DIR", "Music"), 0});
}

// ---- the file format -------------------------------------------------------------

class Parser {
public:
    explicit Parser(const std::string& text) : FText(text) {
        if (FText.compare(0, 3, "\xEF\xBB\xBF") == 0) FPos = 3;
    }

    Hive parse() {
        Hive hive;
        skipBlankLines();
        if (atEnd()) return hive;
        if (restOfLine() != kHeader) fail("the first line is not \"" + std::string(kHeader) + "\"");
        Key* current = nullptr;
        while (true) {
            skipBlankLines();
            if (atEnd()) break;
            const char c = FText[FPos];
            if (c == ';') {
                restOfLine();
            } else if (c == '[') {
                current = keyLine(hive);
            } else if (c == '"' || c == '@') {
                if (!current) fail("a value stands before the first key");
                valueLine(*current);
            } else {
                fail("unexpected text");
            }
        }
        return hive;
    }

private:
    bool atEnd() const { return FPos >= FText.size(); }

    [[noreturn]] void fail(const std::string& what) const {
        throw ParseError("line " + std::to_string(FLine) + ": " + what);
    }

    void skipBlankLines() {
        while (!atEnd()) {
            const char c = FText[FPos];
            if (c == '\n') ++FLine;
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
            ++FPos;
        }
    }

    std::string restOfLine() {
        const size_t end = std::min(FText.find('\n', FPos), FText.size());
        std::string line = FText.substr(FPos, end - FPos);
        FPos = end;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }

    void endOfLine() {
        while (!atEnd() && (FText[FPos] == ' ' || FText[FPos] == '\t' || FText[FPos] == '\r')) ++FPos;
        if (!atEnd() && FText[FPos] != '\n') fail("unexpected text after the entry");
    }

    Key* keyLine(Hive& hive) {
        std::string line = restOfLine();
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.size() < 2 || line.back() != ']') fail("a key line does not end with \"]\"");
        const std::string full = line.substr(1, line.size() - 2);
        const std::string root = kRoot;
        std::string path;
        if (sameName(full, root)) {
            path.clear();
        } else if (full.size() > root.size() + 1 && sameName(full.substr(0, root.size()), root) && full[root.size()] == '\\') {
            path = full.substr(root.size() + 1);
        } else {
            fail("a key outside " + root);
        }
        const auto normal = normalizedPath(path);
        if (!normal) fail("a key name with an empty part");
        if (Key* existing = findKey(hive, *normal)) return existing;
        hive.keys.push_back(Key{*normal, {}});
        return &hive.keys.back();
    }

    // A quoted text with \\ and \" escaped; it may run over line ends.
    std::string quoted() {
        ++FPos;  // the opening quote
        std::string out;
        while (true) {
            if (atEnd()) fail("a quoted text is not closed");
            const char c = FText[FPos++];
            if (c == '"') return out;
            if (c == '\n') ++FLine;
            if (c == '\\' && !atEnd() && (FText[FPos] == '\\' || FText[FPos] == '"')) {
                out += FText[FPos++];
            } else {
                out += c;
            }
        }
    }

    void valueLine(Key& key) {
        std::string name;
        if (FText[FPos] == '@') {
            ++FPos;
        } else {
            name = quoted();
        }
        if (atEnd() || FText[FPos] != '=') fail("\"=\" expected after the value name");
        ++FPos;
        Value value;
        if (!atEnd() && FText[FPos] == '"') {
            value.type = ValueType::String;
            value.text = quoted();
        } else if (FText.compare(FPos, 6, "dword:") == 0) {
            FPos += 6;
            size_t digits = 0;
            uint32_t number = 0;
            while (!atEnd() && std::isxdigit(static_cast<unsigned char>(FText[FPos]))) {
                const char d = FText[FPos++];
                number = number * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (std::tolower(d) - 'a' + 10));
                ++digits;
            }
            if (digits == 0 || digits > 8) fail("a dword value needs 1 to 8 hexadecimal digits");
            value.type = ValueType::DWord;
            value.number = number;
        } else {
            fail("only text (\"...\") and dword: values are kept here");
        }
        endOfLine();
        if (Value* existing = findValue(key, name)) {
            *existing = value;
        } else {
            key.values.emplace_back(name, value);
        }
    }

    const std::string& FText;
    size_t FPos = 0;
    int FLine = 1;
};

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string format(const Hive& hive) {
    std::string out = std::string(kHeader) + "\n";
    for (const Key& key : hive.keys) {
        out += "\n[" + std::string(kRoot) + (key.path.empty() ? "" : "\\" + key.path) + "]\n";
        for (const auto& [name, value] : key.values) {
            out += name.empty() ? "@" : quote(name);
            if (value.type == ValueType::String) {
                out += "=" + quote(value.text) + "\n";
            } else {
                char hex[16];
                std::snprintf(hex, sizeof hex, "%08x", value.number);
                out += "=dword:" + std::string(hex) + "\n";
            }
        }
    }
    return out;
}

// ---- the file ---------------------------------------------------------------------

std::string systemError(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

// The file's bytes; nullopt when there is no file yet.
std::optional<std::string> readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw Error(systemError("Cannot read the registry file", path, errno));
    }
    std::string text;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw Error(systemError("Cannot read the registry file", path, error));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

void makeFolders(const std::string& folder) {
    if (folder.empty() || folder == "/" || folder == ".") return;
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) return;
    makeFolders(folderOf(folder));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw Error(systemError("Cannot create the folder", folder, errno));
    }
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Keeps a file we cannot parse for the user to look at, instead of letting
// the next write replace it.
[[noreturn]] void setAside(const std::string& path, const std::string& reason) {
    std::string aside = path + ".damaged-" + timestamp();
    for (int n = 2; ::access(aside.c_str(), F_OK) == 0; ++n) {
        aside = path + ".damaged-" + timestamp() + "-" + std::to_string(n);
    }
    std::string message;
    if (::rename(path.c_str(), aside.c_str()) == 0) {
        message = "The registry file " + path + " is damaged (" + reason + "); it was moved to " + aside + " and the settings start afresh.";
    } else {
        message = "The registry file " + path + " is damaged (" + reason + ") and could not be moved aside: " + std::strerror(errno);
        aside.clear();
    }
    std::fprintf(stderr, "pellumo: %s\n", message.c_str());
    throw DamagedFile(message, aside);
}

class FileLock {
public:
    explicit FileLock(const std::string& path) {
        const std::string lockPath = path + ".lock";
        FFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (FFd < 0) throw Error(systemError("Cannot open the lock file", lockPath, errno));
        while (::flock(FFd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int error = errno;
                ::close(FFd);
                throw Error(systemError("Cannot lock", lockPath, error));
            }
        }
    }
    ~FileLock() { ::close(FFd); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int FFd = -1;
};

// Parses the file; the caller holds the lock, so a damaged file can be moved.
Hive loadLocked(const std::string& path) {
    const auto text = readFile(path);
    if (!text) return Hive{};
    try {
        return Parser(*text).parse();
    } catch (const ParseError& e) {
        setAside(path, e.what());
    }
}

// Reads need no lock, as the file is only ever replaced whole; only a file
// that does not parse is looked at again under the lock.
Hive loadForReading() {
    const std::string path = FilePath();
    Hive hive;
    const auto text = readFile(path);
    if (text) {
        try {
            hive = Parser(*text).parse();
        } catch (const ParseError&) {
            makeFolders(folderOf(path));
            FileLock lock(path);
            hive = loadLocked(path);
        }
    }
    addShellFolders(hive);
    return hive;
}

void writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw errno;
        done += static_cast<size_t>(n);
    }
}

// Temporary file beside the real one, flushed to disk, then renamed over it.
void save(const std::string& path, const Hive& hive) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw Error(systemError("Cannot write the registry beside", path, errno));
    try {
        writeAll(fd, format(hive));
        if (::fsync(fd) != 0) throw errno;
        if (::close(fd) != 0) {
            const int error = errno;
            ::unlink(temp.c_str());
            throw Error(systemError("Cannot write the registry file", path, error));
        }
    } catch (int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw Error(systemError("Cannot write the registry file", path, error));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw Error(systemError("Cannot replace the registry file", path, error));
    }
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Applies one change to the newest file under the lock; `change` returns
// whether it changed anything (and so whether to save), and what to report.
template <class Change>
bool update(Change change) {
    const std::string path = FilePath();
    makeFolders(folderOf(path));
    FileLock lock(path);
    Hive hive = loadLocked(path);
    bool changed = false;
    const bool result = change(hive, changed);
    if (changed) save(path, hive);
    return result;
}

bool virtualKey(const std::string& path) { return isWithin(kShellFoldersKey, path); }

}  // namespace

std::string FilePath() {
    const char* path = std::getenv("PELLUMO_REGISTRY");
    if (path && *path) return path;
    return configFolder() + "/pellumo/registry.reg";
}

bool KeyExists(const std::string& path) {
    const auto normal = normalizedPath(path);
    return normal && keyPresent(loadForReading(), *normal);
}

std::optional<Value> QueryValue(const std::string& keyPath, const std::string& name) {
    const auto normal = normalizedPath(keyPath);
    if (!normal) return std::nullopt;
    Hive hive = loadForReading();
    Key* key = findKey(hive, *normal);
    if (!key) return std::nullopt;
    Value* value = findValue(*key, name);
    if (!value) return std::nullopt;
    return *value;
}

bool CreateKey(const std::string& path) {
    const auto normal = normalizedPath(path);
    if (!normal) return false;
    return update([&](Hive& hive, bool& changed) {
        if (!keyPresent(hive, *normal)) {
            hive.keys.push_back(Key{*normal, {}});
            changed = true;
        }
        return true;
    });
}

bool DeleteKey(const std::string& path) {
    const auto normal = normalizedPath(path);
    if (!normal || normal->empty()) return false;
    return update([&](Hive& hive, bool& changed) {
        const bool existed = keyPresent(hive, *normal) || virtualKey(*normal);
        const auto removed = std::remove_if(hive.keys.begin(), hive.keys.end(), [&](const Key& k) { return isWithin(k.path, *normal); });
        changed = removed != hive.keys.end();
        hive.keys.erase(removed, hive.keys.end());
        // The parent stays, as deleting a key on Windows leaves its parent.
        const size_t slash = normal->rfind('\\');
        if (changed && slash != std::string::npos) {
            const std::string parent = normal->substr(0, slash);
            if (!keyPresent(hive, parent)) hive.keys.push_back(Key{parent, {}});
        }
        return existed;
    });
}

bool SetValue(const std::string& keyPath, const std::string& name, const Value& value) {
    const auto normal = normalizedPath(keyPath);
    if (!normal) return false;
    return update([&](Hive& hive, bool& changed) {
        Key* key = findKey(hive, *normal);
        if (!key) {
            if (!keyPresent(hive, *normal) && !virtualKey(*normal)) return false;
            hive.keys.push_back(Key{*normal, {}});
            key = &hive.keys.back();
        }
        if (Value* existing = findValue(*key, name)) {
            *existing = value;
        } else {
            key->values.emplace_back(name, value);
        }
        changed = true;
        return true;
    });
}

}  // namespace pellumo::win32::registry
