// The HKEY_CURRENT_USER hive in a .reg file (registryfile.h). The process
// keeps the hive it last read or wrote, with the file's device, inode, size
// and modification time: a read parses the file again only when one of them
// changed. Writes hold an flock on "<file>.lock" (waiting for it a few
// seconds at most), start from the newest file,
// apply their change and replace the file by rename, so a reader sees either
// the old or the new file and never a partial one. Through a symbolic link
// it is the link's target that is read and replaced, and a replaced file
// keeps its mode; a read-only file or folder is not written. A file that
// does not parse is moved aside: a read reports it, a change writes anew.
#include "win32/registry.h"

#include "win32/registryfile.h"

#include "session/Session.h"

#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pellumo::win32::registry {
namespace {

// A registry file this large is no settings file: it is refused, not read.
constexpr off_t kMaxFileSize = 256 << 20;

// True when `path` is `ancestor` or lies below it.
bool isWithin(const std::string& path, const std::string& ancestor) {
    if (ancestor.empty()) return true;
    const std::string p = Folded(path), a = Folded(ancestor);
    return p == a || (p.size() > a.size() && p.compare(0, a.size(), a) == 0 && p[a.size()] == '\\');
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
bool shellFoldersKey(const std::string& path) { return Folded(path) == Folded(kShellFoldersKey); }

std::optional<Value> shellFolder(const std::string& path, const std::string& name) {
    if (!shellFoldersKey(path)) return std::nullopt;
    Value folder;
    if (Folded(name) == "personal") {
        folder.text = userFolder("XDG_DOCUMENTS_DIR", "Documents");
    } else if (Folded(name) == "my music") {
        folder.text = userFolder("XDG_MUSIC_DIR", "Music");
    } else {
        return std::nullopt;
    }
    return folder;
}

bool virtualKey(const std::string& path) { return isWithin(kShellFoldersKey, path); }

// ---- the file ---------------------------------------------------------------------

std::string systemError(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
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
    // Reported once, by whoever catches it (the program's error box).
    throw DamagedFile(message, aside);
}

class FileLock {
public:
    explicit FileLock(const std::string& path) {
        const std::string lockPath = path + ".lock";
        FFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (FFd < 0) throw Error(systemError("Cannot open the lock file", lockPath, errno));
        if (!session::lockWithin(FFd)) {
            const int error = errno;
            ::close(FFd);
            if (error == EWOULDBLOCK)
                throw Error("Cannot lock " + lockPath + ": another program has held it for " +
                            std::to_string(session::kLockWait.count()) + " s");
            throw Error(systemError("Cannot lock", lockPath, error));
        }
    }
    ~FileLock() { ::close(FFd); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int FFd = -1;
};


// What tells one version of the file from another.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const Identity& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

Identity identityOf(const struct stat& st) { return Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

// The file's bytes and identity; nullopt when there is no file.
std::optional<std::string> readFile(const std::string& path, Identity& identity) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw Error(systemError("Cannot read the registry file", path, errno));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw Error(systemError("Cannot read the registry file", path, error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error("Cannot read the registry file " + path + ": it is not a regular file");
    }
    if (st.st_size > kMaxFileSize) {
        ::close(fd);
        throw Error("Cannot read the registry file " + path + ": it is larger than " + std::to_string(kMaxFileSize >> 20) + " MiB");
    }
    identity = identityOf(st);
    std::string text;
    text.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    while (text.size() <= static_cast<size_t>(kMaxFileSize)) {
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
    if (text.size() > static_cast<size_t>(kMaxFileSize)) throw Error("Cannot read the registry file " + path + ": it is larger than " + std::to_string(kMaxFileSize >> 20) + " MiB");
    return text;
}

// The hive as this process last read or wrote it, and the batch it holds.
struct State {
    std::mutex mutex;
    std::string path;             // the file `hive` belongs to
    std::optional<Identity> id;   // nullopt: there was no file
    std::unique_ptr<Hive> hive;   // null: nothing known
    int batchDepth = 0;
    std::unique_ptr<FileLock> batchLock;  // held from a batch's first change to its end
    bool batchDirty = false;
    bool batchAfresh = false;  // the batch's first change found the file damaged
    std::string damageReport;  // a damaged file a change moved aside, not yet reported
};

State& state();

// A child made by fork() starts without the parent's batch: it does not hold
// the lock (the parent does) and its hive may hold what the file does not.
void forkChild() {
    State& s = state();
    if (s.batchLock) {
        s.hive.reset();
        s.id.reset();
    }
    s.batchLock.reset();
    s.batchDepth = 0;
    s.batchDirty = false;
    s.batchAfresh = false;
    s.mutex.unlock();
}

// Never destroyed, so that calls made while the program ends still find it.
State& state() {
    static State* s = [] {
        State* made = new State;
        ::pthread_atfork([] { state().mutex.lock(); }, [] { state().mutex.unlock(); }, forkChild);
        return made;
    }();
    return *s;
}

void forgetHive(State& s) {
    s.hive.reset();
    s.id.reset();
}

// The hive of the file as it is now, parsed again only when the file changed.
// `locked`: the caller holds the lock, so a damaged file can be moved aside.
Hive& current(State& s, const std::string& path, bool locked) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (s.hive && s.path == path && s.id && *s.id == identityOf(st)) return *s.hive;
    } else if (errno != ENOENT) {
        throw Error(systemError("Cannot read the registry file", path, errno));
    }
    Identity id;
    auto bytes = readFile(path, id);
    if (!bytes) {
        if (!(s.hive && s.path == path && !s.id)) {
            s.hive = std::make_unique<Hive>();
            s.path = path;
            s.id.reset();
        }
        return *s.hive;
    }
    std::string damage;
    try {
        s.hive = ParseFile(std::move(*bytes));
        s.path = path;
        s.id = id;
        return *s.hive;
    } catch (const ParseError& e) {
        forgetHive(s);
        if (locked) setAside(path, e.what());
        damage = e.what();
    }
    // Only a file that does not parse is looked at again under the lock.
    // Without the lock it cannot be moved aside, but it is named as damaged.
    std::unique_ptr<FileLock> lock;
    try {
        makeFolders(folderOf(path));
        lock = std::make_unique<FileLock>(path);
    } catch (const Error& e) {
        throw DamagedFile("The registry file " + path + " is damaged (" + damage + ") and could not be moved aside: " + e.what(), "");
    }
    return current(s, path, true);
}

// The hive a change starts from, under the lock: the newest file's, or an
// empty one where the file was damaged and has been moved aside (`afresh`),
// so that the change is saved to a new file instead of being lost with the
// damaged one. A damaged file that could not be moved aside stays, and the
// change fails.
Hive& forChange(State& s, const std::string& path, bool& afresh) {
    afresh = false;
    try {
        return current(s, path, true);
    } catch (const DamagedFile& e) {
        if (e.movedTo().empty()) throw;
        s.damageReport = e.what();
        afresh = true;
    }
    return current(s, path, true);
}

void writeAll(int fd, std::string_view text) {
    if (!session::writeWhole(fd, text)) throw errno;
}


// Temporaries of writers killed before their rename. Only called under the
// lock, when no other writer can be writing one; only our own regular files
// named "<file>.XXXXXX.tmp" go.
void removeStaleTemporaries(const std::string& path) {
    const std::string folder = folderOf(path);
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != base.size() + 11 || name.compare(0, base.size() + 1, base + ".") != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        bool random = true;
        for (size_t k = base.size() + 1; k < name.size() - 4; ++k) random = random && std::isalnum(static_cast<unsigned char>(name[k]));
        struct stat st;
        if (!random || ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::closedir(dir);
}

// A time after the one of the file being replaced, so that no later version
// of the file looks like an earlier one to a reader's cache, even when the
// clock is coarse and the inode is used again.
timespec modificationTime(const std::optional<Identity>& replaced) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (replaced) {
        const timespec& old = replaced->modified;
        if (now.tv_sec < old.tv_sec || (now.tv_sec == old.tv_sec && now.tv_nsec <= old.tv_nsec)) {
            now = old;
            if (++now.tv_nsec == 1000000000) {
                now.tv_nsec = 0;
                ++now.tv_sec;
            }
        }
    }
    return now;
}

// Whether the user may write `path`: as access() answers, and, since the
// superuser passes access() everywhere, only where some write bit is set, as
// editors treat a read-only file. 0, or the reason (errno) when not.
int writeRefusal(const std::string& path, const struct stat& st, int access) {
    if (::access(path.c_str(), access) != 0) return errno;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ? EACCES : 0;
}

// A file that is there keeps its mode; a read-only file or folder is refused
// rather than replaced. The mode of the file being replaced, or 0 for a new file.
mode_t checkWritable(const std::string& path) {
    const std::string folder = folderOf(path);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) throw Error(systemError("Cannot write the registry file", path, errno));
    if (const int error = writeRefusal(folder, st, W_OK | X_OK)) throw Error(systemError("Cannot write the registry file", path, error));
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return 0;
        throw Error(systemError("Cannot write the registry file", path, errno));
    }
    if (const int error = writeRefusal(path, st, W_OK)) throw Error(systemError("Cannot write the registry file", path, error));
    return st.st_mode & 07777;
}

// Temporary file beside the real one, flushed to disk, then renamed over it.
// The caller holds the lock; the hive is the one of `s`; `path` is no
// symbolic link (see resolvedFile).
void save(State& s, const std::string& path, Hive& hive) {
    const mode_t mode = checkWritable(path);
    removeStaleTemporaries(path);
    std::string temp = path + ".XXXXXX.tmp";
    const int fd = ::mkostemps(temp.data(), 4, O_CLOEXEC);
    if (fd < 0) throw Error(systemError("Cannot write the registry beside", path, errno));
    struct stat st;
    try {
        if (mode != 0 && ::fchmod(fd, mode) != 0) throw errno;
        // Written as it is made, so that a large file is never whole in memory twice.
        FormatFile(hive, [fd](std::string_view bytes) { writeAll(fd, bytes); });
        const timespec times[2] = {{0, UTIME_OMIT}, modificationTime(s.id)};
        if (::futimens(fd, times) != 0) throw errno;
        if (::fsync(fd) != 0) throw errno;
        if (::fstat(fd, &st) != 0) throw errno;
    } catch (int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw Error(systemError("Cannot write the registry file", path, error));
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw Error(systemError("Cannot write the registry file", path, error));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw Error(systemError("Cannot replace the registry file", path, error));
    }
    s.path = path;
    s.id = identityOf(st);
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The file `path` names through any symbolic links to it, so that a save
// replaces the user's real file and leaves the link a link.
std::string resolvedFile(const std::string& path) {
    std::string file = path;
    for (int links = 0;; ++links) {
        struct stat st;
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file;
        if (links == 40) throw Error(systemError("Cannot read the registry file", path, ELOOP));
        char target[PATH_MAX];
        const ssize_t n = ::readlink(file.c_str(), target, sizeof target);
        if (n < 0) throw Error(systemError("Cannot read the registry file", path, errno));
        if (static_cast<size_t>(n) == sizeof target) throw Error(systemError("Cannot read the registry file", path, ENAMETOOLONG));
        const std::string to(target, static_cast<size_t>(n));
        file = to[0] == '/' ? to : folderOf(file) + "/" + to;
    }
}

// Runs `read` on the newest hive, or on the batch's hive while a batch holds it.
template <class Read>
auto withHive(Read read) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.batchLock) return read(*s.hive);
    return read(current(s, resolvedFile(FilePath()), false));
}

// Applies one change to the newest file under the lock; `change` returns
// whether it changed anything (and so whether to save), and what to report;
// it is told whether the hive started afresh from a damaged file. Inside a
// batch the change stays in memory until the batch ends.
template <class Change>
bool update(Change change) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    bool changed = false;
    if (s.batchDepth > 0) {
        if (!s.batchLock) {
            const std::string path = resolvedFile(FilePath());
            makeFolders(folderOf(path));
            auto lock = std::make_unique<FileLock>(path);
            forChange(s, path, s.batchAfresh);
            s.batchLock = std::move(lock);
        }
        const bool result = change(*s.hive, changed, s.batchAfresh);
        s.batchDirty = s.batchDirty || changed;
        return result;
    }
    const std::string path = resolvedFile(FilePath());
    makeFolders(folderOf(path));
    FileLock lock(path);
    bool afresh = false;
    Hive& hive = forChange(s, path, afresh);
    try {
        const bool result = change(hive, changed, afresh);
        if (changed) save(s, path, hive);
        return result;
    } catch (...) {
        // The hive in memory may hold what the file does not.
        forgetHive(s);
        throw;
    }
}

}  // namespace

std::string FilePath() {
    const char* path = std::getenv("PELLUMO_REGISTRY");
    if (path && *path) return path;
    return configFolder() + "/pellumo/registry.reg";
}

bool SystemKey(const std::string& path) {
    const auto normal = NormalizedPath(path);
    return normal && virtualKey(*normal);
}

bool KeyExists(const std::string& path) {
    const auto normal = NormalizedPath(path);
    if (!normal) return false;
    // The system's keys are there whatever the file holds, or whether it can be read.
    if (virtualKey(*normal)) return true;
    return withHive([&](Hive& hive) { return hive.Exists(kCurrentUser, *normal); });
}

std::optional<Value> QueryValue(const std::string& keyPath, const std::string& name) {
    return std::move(QueryValues(keyPath, {name}).front());
}

std::vector<std::optional<Value>> QueryValues(const std::string& keyPath, const std::vector<std::string>& names) {
    std::vector<std::optional<Value>> values(names.size());
    const auto normal = NormalizedPath(keyPath);
    if (!normal) return values;
    try {
        withHive([&](Hive& hive) {
            Key* key = hive.Find(kCurrentUser, *normal);
            for (size_t i = 0; i < names.size(); ++i) {
                const Entry* entry = key ? hive.FindValue(*key, names[i]) : nullptr;
                values[i] = entry ? std::optional<Value>(hive.ValueOf(*entry)) : shellFolder(*normal, names[i]);
            }
            return true;
        });
    } catch (const Error& e) {
        // The system's folders do not need the file: a file that cannot be
        // read (or is damaged and stays) holds none of its own that we could
        // know. A damaged file moved aside is still told.
        const auto* damaged = dynamic_cast<const DamagedFile*>(&e);
        if (!shellFoldersKey(*normal) || (damaged && !damaged->movedTo().empty())) throw;
        for (size_t i = 0; i < names.size(); ++i) values[i] = shellFolder(*normal, names[i]);
    }
    return values;
}

bool CreateKey(const std::string& path) {
    const auto normal = NormalizedPath(path);
    if (!normal) return false;
    return update([&](Hive& hive, bool& changed, bool) {
        if (!hive.Exists(kCurrentUser, *normal)) {
            hive.Add(kCurrentUser, *normal);
            changed = true;
        }
        return true;
    });
}

bool DeleteKey(const std::string& path) {
    const auto normal = NormalizedPath(path);
    if (!normal || normal->empty()) return false;
    return update([&](Hive& hive, bool& changed, bool) {
        const bool existed = hive.Exists(kCurrentUser, *normal) || virtualKey(*normal);
        changed = hive.Remove(kCurrentUser, *normal);
        // The parent stays, as deleting a key on Windows leaves its parent.
        const size_t slash = normal->rfind('\\');
        if (changed && slash != std::string::npos) {
            const std::string parent = normal->substr(0, slash);
            if (!hive.Exists(kCurrentUser, parent)) hive.Add(kCurrentUser, parent);
        }
        return existed;
    });
}

bool SetValue(const std::string& keyPath, const std::string& name, const Value& value) {
    const auto normal = NormalizedPath(keyPath);
    if (!normal) return false;
    return update([&](Hive& hive, bool& changed, bool afresh) {
        Key* key = hive.Find(kCurrentUser, *normal);
        if (!key) {
            // The key the program had open went with the damaged file; the
            // new file gets it back with the value.
            if (!hive.Exists(kCurrentUser, *normal) && !virtualKey(*normal) && !afresh) return false;
            key = &hive.Add(kCurrentUser, *normal);
            changed = true;
        }
        if (hive.Set(*key, name, value)) changed = true;
        return true;
    });
}

std::string TakeDamageReport() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    return std::exchange(s.damageReport, std::string());
}

void BeginBatch() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    ++s.batchDepth;
}

void EndBatch() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.batchDepth == 0 || --s.batchDepth > 0) return;
    const std::unique_ptr<FileLock> lock = std::move(s.batchLock);
    const bool dirty = s.batchDirty;
    s.batchDirty = false;
    s.batchAfresh = false;
    if (!lock || !dirty) return;
    try {
        save(s, s.path, *s.hive);
    } catch (...) {
        forgetHive(s);
        throw;
    }
}

}  // namespace pellumo::win32::registry
