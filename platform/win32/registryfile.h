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
// through a tree of their names, values through an index in keys of many
// values. A user's registry may hold a great many values, so the hive keeps
// the file's text once and its keys and entries as pieces of it; a value is
// decoded from its text when it is asked for.
#pragma once

#include "win32/registry.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellumo::win32::registry {

enum class Encoding { Utf8, Utf8Bom, Utf16Le, Windows1252 };

// Windows keeps keys at most 512 levels deep.
inline constexpr size_t kMaxKeyDepth = 512;

inline constexpr const char* kCurrentUser = "HKEY_CURRENT_USER";

// A piece of the hive's text (Hive::Text).
struct Span {
    uint32_t at = 0;
    uint32_t length = 0;
};

// A value entry, or (line) text kept as it stood: a comment, a blank line,
// a value deletion line, or a value entry a later line overrides.
struct Entry {
    struct Assigned {
        std::string name;
        Value value;
    };
    Span raw;                           // the text as read, without its line end
    uint32_t hash = 0;                  // of the folded value name
    bool line = false;
    std::unique_ptr<Assigned> assigned;  // set here: written from this, not from raw
};

// One key's section: its line, the lines before it, its entries. A key
// deletion line ("[-key]") is kept as a section of its own (deletion), with
// the lines under it as they stood.
struct Key {
    Span path;     // below the root, as first spelled
    Span raw;      // the key line as read; empty for a new key
    Span leading;  // blank and comment lines before the key line, with their line ends
    uint8_t root = 0;          // in RootName's order
    bool blankBefore = false;  // a new key: a blank line before it, as exports have
    bool dead = false;         // no key any more
    bool kept = false;         // dead through a deletion line below it, which deletes it again: its text stays
    bool deletion = false;     // a key deletion line
    std::vector<Entry> entries;
    // Entries by name hash, once a key holds many: position + 1, 0 free.
    struct Index {
        std::vector<uint32_t> slots;
        uint32_t used = 0;
    };
    std::unique_ptr<Index> index;
};

class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A key exists when the file lists it or a key below it.
class Hive {
public:
    Hive();
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    // How the file was written, to write it back the same way.
    Encoding encoding = Encoding::Utf8;
    bool regedit4 = false;
    std::string header = "Windows Registry Editor Version 5.00";
    bool crlf = false;
    bool finalLineEnd = true;
    Span tail;  // blank and comment lines after the last entry; added keys go after its comments

    // `path` is normalised (see NormalizedPath); `root` is one of the
    // registry's root keys, its name compared ignoring case.
    bool Exists(const std::string& root, const std::string& path) const;
    Key* Find(const std::string& root, const std::string& path);
    // The key's section, made (at the end of the file) when the key has none.
    Key& Add(const std::string& root, const std::string& path);
    // The key with its subkeys, and the parents that existed only through
    // it; false when it did not exist. keepText: their sections stay in
    // the file (a deletion line of the file that follows them removes them).
    bool Remove(const std::string& root, const std::string& path, bool keepText = false);

    Entry* FindValue(Key& key, const std::string& name);
    std::string NameOf(const Entry& entry) const;
    Value ValueOf(const Entry& entry) const;
    std::pair<std::string, Value> Decode(const Entry& entry) const;
    // Returns false when the key already holds this value (nothing changes).
    bool Set(Key& key, const std::string& name, const Value& value);

    const std::deque<Key>& Keys() const { return FKeys; }
    std::string_view Text(Span span) const {
        if (span.at & kAddedText) return std::string_view(FAdded).substr(span.at & ~kAddedText, span.length);
        return std::string_view(FText).substr(span.at, span.length);
    }
    // "HKEY_CURRENT_USER" for root 1; the roots in the order Key::root counts them.
    static const char* RootName(uint8_t root);

private:
    friend class Parser;
    static constexpr uint32_t kNone = UINT32_MAX;
    // Span::at with this bit is in FAdded. The file's text stays below it (a
    // file is at most 256 MiB, its UTF-8 text at most three times that).
    static constexpr uint32_t kAddedText = 0x80000000u;

    // A part of a key name in the tree: children are found through FSlots
    // by their parent and folded name; siblings are linked.
    struct Node {
        Span name;
        uint32_t hash = 0;
        uint32_t parent = kNone;
        uint32_t firstChild = kNone, next = kNone, prev = kNone;
        uint32_t key = 0;  // FKeys position + 1; 0 while it is only the parent of others
    };

    uint32_t FindNode(int root, std::string_view path) const;
    uint32_t Child(uint32_t parent, std::string_view part, uint32_t hash) const;
    uint32_t AddChild(uint32_t parent, Span name, uint32_t hash);
    void DropSlot(uint32_t node);
    void Unlink(uint32_t node);
    void GrowSlots();
    bool RemoveKey(int root, std::string_view path, bool keepText);
    // The node of a key of `root` whose (normalised) path is a piece of the
    // text, made with its parents where missing.
    uint32_t MakeNode(int root, Span path);
    Key& AddKey(int root, uint32_t node, Span path);
    void IndexEntry(Key& key, uint32_t position);
    void RebuildIndex(Key& key);
    void AddEntry(Key& key, Entry entry);
    Entry* FindValue(Key& key, const std::string& name, uint32_t hash);

    std::string FText;   // the file's text as read
    std::string FAdded;  // paths of keys added since (a Span::at with kAddedText)
    std::deque<Key> FKeys;  // in file order; removed ones are marked dead
    std::vector<Node> FNodes;  // the roots first, in RootName's order
    std::vector<uint32_t> FFreeNodes;
    std::vector<uint32_t> FSlots;  // node + 1; 0 free; kNone removed
    uint32_t FSlotsUsed = 0;
    uint8_t FRootsMade = 0;  // a bit per root that ever held a key
    // The path MakeNode made last and the node of each of its parts.
    int FLastRoot = -1;
    Span FLastPath;
    std::vector<uint32_t> FLastNodes;
};

// Drops a trailing "\"; nullopt for an empty part, a line break or more than
// kMaxKeyDepth levels.
std::optional<std::string> NormalizedPath(const std::string& path);
// ASCII letters in lower case, as key and value names compare.
std::string Folded(const std::string& s);

// The file's bytes as a hive; ParseError names the line and what is wrong.
std::unique_ptr<Hive> ParseFile(std::string bytes);
// The hive as the file's bytes, in its encoding where that holds every
// character, else in UTF-8 with a byte-order mark (and hive.encoding says so).
std::string FormatFile(Hive& hive);
// The same bytes, handed to `write` a piece at a time.
void FormatFile(Hive& hive, const std::function<void(std::string_view)>& write);

// Every key the file lists ("ROOT\path", folded) with its values (by folded
// name): what two hives must share to be equal.
std::map<std::string, std::map<std::string, Value>> Contents(const Hive& hive);

}  // namespace pellumo::win32::registry
