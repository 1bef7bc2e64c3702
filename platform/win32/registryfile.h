// The registry file: the Registry Editor's export format in UTF-16LE with a
// byte-order mark, UTF-8 with or without one, or the older "REGEDIT4" form
// (8-bit; Windows-1252 where it is not valid UTF-8), with CR LF or LF line
// ends. A hive read from a file keeps the text of every key line, value
// entry, deletion line and comment as it was read, so whatever is not
// changed is written back byte for byte, in the encoding and line ends of
// the file. Deletion lines ("[-key]", "\"name\"=-") take effect on every
// read and stay where they stood: what they delete stays deleted, and what
// a program adds later comes after them.
//
// Parsing and writing take time linear in the file's size: keys are found
// through a tree of their names, values through an index per key.
#pragma once

#include "win32/registry.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace pellumo::win32::registry {

enum class Encoding { Utf8, Utf8Bom, Utf16Le, Windows1252 };

// Windows keeps keys at most 512 levels deep.
inline constexpr size_t kMaxKeyDepth = 512;

inline constexpr const char* kCurrentUser = "HKEY_CURRENT_USER";

// A value entry, or (line) text kept as it stood: a comment, a blank line,
// a value deletion line, or a value entry a later line overrides.
struct Entry {
    std::string name;
    Value value;
    std::string raw;  // the text as read, without its line end; "" once set here
    bool line = false;
};

// One key's section: its line, the lines before it, its entries. A key
// deletion line ("[-key]") is kept as a section of its own (deletion), with
// the lines under it as they stood.
struct Key {
    std::string root;                  // "HKEY_CURRENT_USER" as spelled
    std::string path;                  // below the root, as first spelled
    std::string raw;                   // the key line as read; "" for a new key
    std::vector<std::string> leading;  // blank and comment lines before the key line
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> index;  // folded value name -> entries
    bool dead = false;      // no key any more
    bool kept = false;      // dead through a deletion line below it, which deletes it again: its text stays
    bool deletion = false;  // a key deletion line
};

struct KeyNode {
    std::unordered_map<std::string, std::unique_ptr<KeyNode>> children;  // by folded name
    Key* key = nullptr;  // null while the key exists only as the parent of others
};

class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A key exists when the file lists it or a key below it.
class Hive {
public:
    Hive() = default;
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    // How the file was written, to write it back the same way.
    Encoding encoding = Encoding::Utf8;
    bool regedit4 = false;
    std::string header = "Windows Registry Editor Version 5.00";
    bool crlf = false;
    bool finalLineEnd = true;
    std::vector<std::string> tail;  // blank and comment lines after the last entry

    // `path` is normalised (see NormalizedPath); root names compare ignoring case.
    bool Exists(const std::string& root, const std::string& path) const;
    Key* Find(const std::string& root, const std::string& path);
    // The key's section, made (at the end of the file) when the key has none.
    Key& Add(const std::string& root, const std::string& path);
    // The key with its subkeys, and the parents that existed only through
    // it; false when it did not exist. keepText: their sections stay in
    // the file (a deletion line of the file that follows them removes them).
    bool Remove(const std::string& root, const std::string& path, bool keepText = false);
    // A section for a key deletion line, at the end of the file; it names no key.
    Key& AddDeletion(std::string line);

    static Entry* FindValue(Key& key, const std::string& name);
    // Returns false when the key already holds this value (nothing changes).
    static bool Set(Key& key, const std::string& name, const Value& value);
    // The entry of this name is no value any more; its text stays in the
    // file (a later line of the file overrides or deletes it).
    static void Unset(Key& key, const std::string& name);

    const std::deque<Key>& Keys() const { return FKeys; }

private:
    KeyNode* Node(const std::string& root, const std::string& path, bool make);
    std::deque<Key> FKeys;  // in file order; removed ones are marked dead
    std::unordered_map<std::string, KeyNode> FRoots;
};

// Drops a trailing "\"; nullopt for an empty part, a line break or more than
// kMaxKeyDepth levels.
std::optional<std::string> NormalizedPath(const std::string& path);
// ASCII letters in lower case, as key and value names compare.
std::string Folded(const std::string& s);

// The file's bytes as a hive; ParseError names the line and what is wrong.
std::unique_ptr<Hive> ParseFile(const std::string& bytes);
// The hive as the file's bytes, in its encoding where that holds every
// character, else in UTF-8 with a byte-order mark (and hive.encoding says so).
std::string FormatFile(Hive& hive);

// Every key the file lists ("ROOT\path", folded) with its values (by folded
// name): what two hives must share to be equal.
std::map<std::string, std::map<std::string, Value>> Contents(const Hive& hive);

}  // namespace pellumo::win32::registry
