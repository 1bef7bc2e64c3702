// The HKEY_CURRENT_USER hive: typed values (REG_SZ, REG_DWORD) kept in a
// text file in the .reg export format. Every call reads the file again, so
// programs of one user see each other's writes; every write re-reads the file
// under a lock, applies its one change and replaces the file atomically, so
// two programs writing different values keep both.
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

namespace pellumo::win32::registry {

enum class ValueType { String, DWord };

struct Value {
    ValueType type = ValueType::String;
    std::string text;     // REG_SZ
    uint32_t number = 0;  // REG_DWORD
};

// The file could not be read or written; nothing was changed.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file could not be parsed. It has been moved aside under a new name
// (message and movedTo say where) and the hive starts empty.
class DamagedFile : public Error {
public:
    DamagedFile(const std::string& message, std::string movedTo) : Error(message), FMovedTo(std::move(movedTo)) {}
    const std::string& movedTo() const { return FMovedTo; }

private:
    std::string FMovedTo;
};

// PELLUMO_REGISTRY, else $XDG_CONFIG_HOME/pellumo/registry.reg.
std::string FilePath();

bool KeyExists(const std::string& path);
std::optional<Value> QueryValue(const std::string& keyPath, const std::string& name);

// False for a name that cannot be a key (an empty part, a line break).
bool CreateKey(const std::string& path);
// Removes the key with all its subkeys; false when it does not exist.
bool DeleteKey(const std::string& path);
// False when the key does not exist (any more).
bool SetValue(const std::string& keyPath, const std::string& name, const Value& value);

// The "Shell Folders" key and the two values it always has here.
inline constexpr const char* kShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

}  // namespace pellumo::win32::registry
