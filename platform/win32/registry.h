// The HKEY_CURRENT_USER hive: typed values kept in a text file in the
// Registry Editor's export format (registryfile.h). A read parses the file
// only when its size, modification time or inode changed since the last one,
// so programs of one user see each other's writes at once; every write
// re-reads the newest file under a lock, applies its change and replaces the
// file atomically, so two programs writing different values keep both.
//
// Key paths are relative to HKEY_CURRENT_USER, their parts separated by "\"
// ("Software\Pellumo MultiMedia\FM Radio"; "" is the root itself). Key paths
// and value names compare without regard to case; the empty value name is
// the key's default value ("@" in the file).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pellumo::win32::registry {

// The registry's data types by their numbers.
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_MULTI_SZ = 7;
inline constexpr uint32_t REG_QWORD = 11;

// String, ExpandString and DWord are the types programs read here; every
// other type (binary, multi-text, qword, ...) is Other and kept as its bytes.
enum class ValueType { String, ExpandString, DWord, Other };

struct Value {
    ValueType type = ValueType::String;
    std::string text;     // String, ExpandString (UTF-8)
    uint32_t number = 0;  // DWord
    uint32_t kind = 0;    // Other: the registry type number
    std::string data;     // Other: the value's bytes

    bool operator==(const Value&) const = default;
};

// The file could not be read or written; nothing was changed.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file could not be parsed. It has been moved aside under a new name
// (message and movedTo say where) and the hive starts empty. A read throws
// it; a change goes on (see TakeDamageReport).
class DamagedFile : public Error {
public:
    DamagedFile(const std::string& message, std::string movedTo) : Error(message), FMovedTo(std::move(movedTo)) {}
    const std::string& movedTo() const { return FMovedTo; }

private:
    std::string FMovedTo;
};

// PELLUMO_REGISTRY, else $XDG_CONFIG_HOME/pellumo/registry.reg.
std::string FilePath();

// A key the system provides here (the "Shell Folders" key and the keys above
// it): it exists, and its folders are read, whatever the file holds and even
// where the file cannot be read.
bool SystemKey(const std::string& path);
bool KeyExists(const std::string& path);
std::optional<Value> QueryValue(const std::string& keyPath, const std::string& name);
// QueryValue of each name, with one look at the file for all of them.
std::vector<std::optional<Value>> QueryValues(const std::string& keyPath, const std::vector<std::string>& names);

// False for a name that cannot be a key (an empty part, a line break, more
// than 512 levels).
bool CreateKey(const std::string& path);
// Removes the key with all its subkeys; false when it does not exist.
bool DeleteKey(const std::string& path);
// False when the key does not exist (any more). Setting the value a name
// already has writes nothing.
bool SetValue(const std::string& keyPath, const std::string& name, const Value& value);

// Many changes, one write: from BeginBatch to the matching EndBatch the
// changes of this process go to the hive in memory, which holds the file's
// lock from the first change on, and reads see them; the last EndBatch
// writes the file once (and throws Error when that fails, leaving the old
// file whole). Batches nest.
void BeginBatch();
void EndBatch();

// A change (CreateKey, DeleteKey, SetValue, a batch's first change) that
// finds the file damaged moves it aside as a read does, but does not fail:
// it starts from an empty hive and writes a new file (a value set into a key
// that went with the damaged file brings the key back), so that what a
// program saves is kept whenever the damage was found. The text a read
// would have thrown (DamagedFile's) waits here for the caller to report,
// once; empty when no change moved a file aside since the last call.
std::string TakeDamageReport();

// The "Shell Folders" key and the two values it always has here.
inline constexpr const char* kShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

}  // namespace pellumo::win32::registry
