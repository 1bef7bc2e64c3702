// The registry file's text encodings, its parser and its writer.
#include "win32/registryfile.h"

#include "win32/textcodec.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>

namespace pellumo::win32::registry {
namespace {

using text::AppendUtf16Le;
using text::FitsUtf16;
using text::FromUtf16Le;
using text::FromWindows1252;
using text::ToWindows1252;
using text::ValidUtf8;

constexpr const char* kVersion5 = "Windows Registry Editor Version 5.00";
constexpr const char* kRegedit4 = "REGEDIT4";

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string_view trimmedRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The first line that is not blank, as the header of an 8-bit file.
bool regedit4Header(std::string_view bytes) {
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = std::min(bytes.find('\n', start), bytes.size());
        const std::string_view line = trimmedRight(bytes.substr(start, std::min<size_t>(end - start, 64)));
        if (!line.empty()) return line == kRegedit4;
        start = end + 1;
    }
    return false;
}

// The file's text in UTF-8 in place of its bytes, and how they held it.
Encoding decode(std::string& bytes) {
    if (startsWith(bytes, "\xFF\xFE")) {
        const size_t units = (bytes.size() - 2) / 2;
        std::string text = FromUtf16Le(std::string_view(bytes).substr(2, 2 * units), false);
        if (bytes.size() % 2 != 0) {
            const size_t lines = 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
            throw ParseError("line " + std::to_string(lines) + ": the UTF-16 text ends in the middle of a character");
        }
        bytes = std::move(text);
        return Encoding::Utf16Le;
    }
    if (startsWith(bytes, "\xEF\xBB\xBF")) {
        bytes.erase(0, 3);
        return Encoding::Utf8Bom;
    }
    if (regedit4Header(bytes) && !ValidUtf8(bytes)) {
        bytes = FromWindows1252(bytes);
        return Encoding::Windows1252;
    }
    return Encoding::Utf8;
}

// Text held in binary form (hex(1), hex(2)): UTF-16LE in a version 5 file,
// 8-bit in a REGEDIT4 one; both end at their first NUL.
std::string textOfData(const std::string& data, bool regedit4) {
    if (!regedit4) return FromUtf16Le(data, true);
    const std::string bytes = data.substr(0, data.find('\0'));
    return ValidUtf8(bytes) ? bytes : FromWindows1252(bytes);
}

std::string dataOfText(const std::string& text, bool regedit4) {
    if (regedit4) return text + std::string(1, '\0');
    std::string data;
    AppendUtf16Le(data, text);
    return data + std::string(2, '\0');
}

void valueOfData(uint32_t kind, const std::string& data, bool regedit4, Value& v) {
    if (kind == REG_SZ || kind == REG_EXPAND_SZ) {
        v.type = kind == REG_SZ ? ValueType::String : ValueType::ExpandString;
        v.text = textOfData(data, regedit4);
    } else if (kind == REG_DWORD && data.size() == 4) {
        v.type = ValueType::DWord;
        for (int k = 3; k >= 0; --k) v.number = (v.number << 8) | static_cast<unsigned char>(data[k]);
    } else {
        v.type = ValueType::Other;
        v.kind = kind;
        v.data = data;
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;
    for (size_t k = 0; k < a.size(); ++k) {
        if (folded(a[k]) != folded(b[k])) return false;
    }
    return true;
}

// FNV-1a of the folded text, started from `seed`.
uint32_t foldedHash(std::string_view s, uint32_t seed = 0) {
    uint32_t h = 2166136261u;
    for (int k = 0; k < 4; ++k) h = (h ^ ((seed >> (8 * k)) & 0xFF)) * 16777619u;
    for (const char c : s) h = (h ^ static_cast<unsigned char>(folded(c))) * 16777619u;
    return h;
}

constexpr const char* kRoots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                  "HKEY_CURRENT_CONFIG", "HKEY_PERFORMANCE_DATA", "HKEY_DYN_DATA"};
constexpr uint32_t kRootCount = 7;

// The root key's place in kRoots, or -1.
int rootIndex(std::string_view name) {
    for (uint32_t r = 0; r < kRootCount; ++r) {
        if (sameFolded(name, kRoots[r])) return static_cast<int>(r);
    }
    return -1;
}

// The length of the path without a trailing "\"; nullopt for an empty
// part, a line break or more than kMaxKeyDepth levels.
std::optional<size_t> normalizedLength(std::string_view p) {
    if (!p.empty() && p.back() == '\\') p.remove_suffix(1);
    if (p.empty()) return 0;
    if (p.find('\r') != std::string_view::npos || p.find('\n') != std::string_view::npos) return std::nullopt;
    size_t start = 0, levels = 0;
    while (true) {
        const size_t end = p.find('\\', start);
        const size_t len = (end == std::string_view::npos ? p.size() : end) - start;
        if (len == 0 || ++levels > kMaxKeyDepth) return std::nullopt;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return p.size();
}

// Calls part(start, length) for each part of a normalised path.
template <class Part>
bool eachPart(std::string_view path, Part part) {
    size_t start = 0;
    while (!path.empty()) {
        const size_t end = std::min(path.find('\\', start), path.size());
        if (!part(start, end - start)) return false;
        if (end == path.size()) break;
        start = end + 1;
    }
    return true;
}

// Keys with more entries than this find their values through an index.
constexpr size_t kLinearEntries = 16;

}  // namespace

// ---- reading entries ----------------------------------------------------------------

// Reads the parts of the file's lines from text: quoted names and texts,
// numbers and hexadecimal lists; counts lines for the messages.
class Reader {
public:
    Reader(std::string_view text, bool regedit4) : FText(text), FRegedit4(regedit4) {}

    // "name"=value, or @=value, at the current position; the value is
    // `value` in full. True for a deletion ("name"=-).
    bool ReadEntry(std::string& name, Value& value) {
        name.clear();
        if (FText[FPos] == '@') {
            ++FPos;
        } else {
            quoted(name);
        }
        skipBlanks();
        if (atEnd() || FText[FPos] != '=') fail("\"=\" expected after the value name");
        ++FPos;
        skipBlanks();
        bool deletion = false;
        value.type = ValueType::String;
        value.text.clear();
        value.number = 0;
        value.kind = 0;
        value.data.clear();
        if (!atEnd() && FText[FPos] == '-') {
            ++FPos;
            deletion = true;
        } else if (!atEnd() && FText[FPos] == '"') {
            quoted(value.text);
        } else if (takeWord("dword:")) {
            value.type = ValueType::DWord;
            value.number = hexNumber(8, "a dword value needs 1 to 8 hexadecimal digits");
        } else if (takeWord("hex:")) {
            hexList(FData);
            valueOfData(REG_BINARY, FData, FRegedit4, value);
        } else if (takeWord("hex(")) {
            const uint32_t kind = hexNumber(8, "a value type needs 1 to 8 hexadecimal digits");
            if (!takeWord("):")) fail("\"):\" expected after the value type");
            hexList(FData);
            valueOfData(kind, FData, FRegedit4, value);
        } else {
            fail("a value of an unknown type");
        }
        skipBlanks();
        return deletion;
    }

    void skipBlanks() {
        while (!atEnd() && (FText[FPos] == ' ' || FText[FPos] == '\t')) ++FPos;
    }

protected:
    bool atEnd() const { return FPos >= FText.size(); }

    [[noreturn]] void fail(const std::string& what, int line = 0) const {
        throw ParseError("line " + std::to_string(line ? line : FLine) + ": " + what);
    }

    bool takeWord(const char* word) {
        const size_t n = std::char_traits<char>::length(word);
        if (FText.size() - FPos < n) return false;
        for (size_t k = 0; k < n; ++k) {
            if (folded(FText[FPos + k]) != word[k]) return false;
        }
        FPos += n;
        return true;
    }

    // A text in quotes with \\ and \" escaped; it may run over line ends.
    void quoted(std::string& out) {
        const int startLine = FLine;
        ++FPos;
        out.clear();
        while (true) {
            size_t stop = FPos;
            while (stop < FText.size() && FText[stop] != '"' && FText[stop] != '\\' && FText[stop] != '\n') ++stop;
            if (stop == FText.size()) fail("a quoted text is not closed", startLine);
            out.append(FText, FPos, stop - FPos);
            FPos = stop + 1;
            const char c = FText[stop];
            if (c == '"') return;
            if (c == '\n') ++FLine;
            if (c == '\\' && !atEnd() && (FText[FPos] == '\\' || FText[FPos] == '"')) {
                out += FText[FPos++];
            } else {
                out += c;
            }
        }
    }

    // Bytes "xx" separated by commas; a "\" at the end of a line continues
    // the list on the next one.
    void hexList(std::string& bytes) {
        bytes.clear();
        while (true) {
            skipBlanks();
            if (!atEnd() && FText[FPos] == '\\') {
                size_t next = FPos + 1;
                while (next < FText.size() && (FText[next] == ' ' || FText[next] == '\t' || FText[next] == '\r')) ++next;
                if (next < FText.size() && FText[next] != '\n') fail("a backslash inside hexadecimal data");
                FPos = next;
                if (!atEnd()) {
                    ++FPos;
                    ++FLine;
                }
                continue;
            }
            if (atEnd() || hexDigit(FText[FPos]) < 0) break;
            int byte = hexDigit(FText[FPos++]);
            if (!atEnd() && hexDigit(FText[FPos]) >= 0) byte = byte * 16 + hexDigit(FText[FPos++]);
            bytes += static_cast<char>(byte);
            skipBlanks();
            if (!atEnd() && FText[FPos] == ',') {
                ++FPos;
            } else if (atEnd() || FText[FPos] != '\\') {
                break;
            }
        }
    }

    uint32_t hexNumber(size_t maxDigits, const char* what) {
        size_t digits = 0;
        uint32_t number = 0;
        while (!atEnd() && hexDigit(FText[FPos]) >= 0 && digits <= maxDigits) {
            number = number * 16 + static_cast<uint32_t>(hexDigit(FText[FPos++]));
            ++digits;
        }
        if (digits == 0 || digits > maxDigits) fail(what);
        return number;
    }

    std::string_view FText;
    size_t FPos = 0;
    int FLine = 1;
    bool FRegedit4;
    std::string FData;  // the bytes of a hexadecimal list
};

// ---- the parser -------------------------------------------------------------------

// Reads the file's text into the hive, which keeps it: keys and entries are
// pieces of it, and no value is kept apart from its text.
class Parser : Reader {
public:
    Parser(Hive& hive, std::string text) : Reader({}, false), FHive(hive) {
        if (text.size() >= Hive::kAddedText) throw ParseError("line 1: the file is too large");
        FHive.FText = std::move(text);
        FText = FHive.FText;
    }

    void Run() {
        while (!atEnd() && blank(lineText())) nextLine();  // blank lines before the header
        if (atEnd()) return;
        const std::string_view header = lineText();
        const std::string_view trimmed = trimmedRight(header);
        if (trimmed == kRegedit4) {
            FHive.regedit4 = FRegedit4 = true;
        } else if (trimmed != kVersion5) {
            fail("the first line is not \"" + std::string(kVersion5) + "\" or \"" + kRegedit4 + "\"");
        }
        FHive.header = header;
        const size_t end = lineEnd();
        FHive.crlf = end < FText.size() && end > FPos && FText[end - 1] == '\r';
        FHive.finalLineEnd = FText.back() == '\n';
        nextLine();
        while (!atEnd()) entry();
        FHive.tail = takePending(FText.size());
    }

private:
    size_t lineEnd() const { return std::min(FText.find('\n', FPos), FText.size()); }

    // The current line without its line end.
    std::string_view lineText() const {
        size_t end = lineEnd();
        if (end < FText.size() && end > FPos && FText[end - 1] == '\r') --end;
        return FText.substr(FPos, end - FPos);
    }

    void nextLine() {
        const size_t end = lineEnd();
        FPos = end < FText.size() ? end + 1 : end;
        ++FLine;
    }

    static bool blank(std::string_view line) {
        for (const char c : line) {
            if (c != ' ' && c != '\t') return false;
        }
        return true;
    }

    static Span span(size_t at, size_t length) { return Span{static_cast<uint32_t>(at), static_cast<uint32_t>(length)}; }

    void entry() {
        size_t first = FPos;
        while (first < FText.size() && (FText[first] == ' ' || FText[first] == '\t')) ++first;
        const char c = first < FText.size() ? FText[first] : '\n';
        if (c == '"' || c == '@') {
            valueEntry(first - FPos);
            return;
        }
        const std::string_view line = lineText();
        if (blank(line) || c == ';') {
            if (!FPending) FPendingAt = FPos;
            FPending = true;
        } else if (c == '[') {
            keyLine(line);
        } else {
            fail("unexpected text");
        }
        nextLine();
    }

    // The blank and comment lines since the last entry, up to `end`.
    Span takePending(size_t end) {
        if (!FPending) return Span{};
        FPending = false;
        return span(FPendingAt, end - FPendingAt);
    }

    void keyLine(std::string_view line) {
        const size_t close = line.find_last_not_of(" \t\r");
        const size_t open = line.find('[');
        if (close == std::string_view::npos || close <= open || line[close] != ']') fail("a key line does not end with \"]\"");
        size_t first = open + 1;
        const bool deletion = line[first] == '-';
        if (deletion) ++first;
        const size_t slash = std::min(line.find('\\', first), close);
        const int root = rootIndex(line.substr(first, slash - first));
        if (root < 0) fail("a key outside the registry's root keys");
        const size_t pathAt = slash < close ? slash + 1 : close;
        const auto pathLength = normalizedLength(line.substr(pathAt, close - pathAt));
        if (!pathLength) fail("a key name with an empty part or more than " + std::to_string(kMaxKeyDepth) + " levels");
        const std::string_view path = line.substr(pathAt, *pathLength);
        keepCommentsAbove(FPos);
        if (deletion) {
            // The key and what it holds are gone; values under this line
            // belong to no key and are not read, as an import leaves them.
            // The line stays in the file, so it deletes the same again.
            FHive.RemoveKey(root, path, true);
            Key& section = FHive.FKeys.emplace_back();
            section.raw = span(FPos, line.size());
            section.deletion = true;
            section.leading = takePending(FPos);
            FCurrent = &section;
            FSkipping = true;
            return;
        }
        FSkipping = false;
        const uint32_t node = FHive.MakeNode(root, span(FPos + pathAt, *pathLength));
        if (FHive.FNodes[node].key) {
            // A key listed twice: its values join the first listing.
            FCurrent = &FHive.FKeys[FHive.FNodes[node].key - 1];
            flushPendingInto(*FCurrent, FPos);
            return;
        }
        Key& key = FHive.AddKey(root, node, span(FPos + pathAt, *pathLength));
        key.raw = span(FPos, line.size());
        key.leading = takePending(FPos);
        FCurrent = &key;
    }

    // Of the blank and comment lines before a key line, the comments that a
    // blank line parts from it follow the values of the key above and belong
    // to it (they go where it goes); the rest lead the key line.
    void keepCommentsAbove(size_t keyAt) {
        if (!FPending || !FCurrent) return;
        size_t split = FPendingAt, commentEnd = 0;
        for (size_t at = FPendingAt; at < keyAt;) {
            const size_t end = std::min(FText.find('\n', at), keyAt);
            if (blank(trimmedRight(FText.substr(at, end - at)))) {
                if (commentEnd) split = commentEnd;
            } else {
                commentEnd = end + 1;
            }
            at = end + 1;
        }
        if (split == FPendingAt) return;
        flushPendingInto(*FCurrent, split);
        FPending = true;
        FPendingAt = split;
    }

    // The pending lines as entries of `key`, each a line of its own.
    void flushPendingInto(Key& key, size_t end) {
        const Span pending = takePending(end);
        const size_t stop = pending.at + pending.length;
        for (size_t at = pending.at; at < stop;) {
            const size_t lineEnd = std::min(FText.find('\n', at), stop);
            size_t textEnd = lineEnd;
            if (lineEnd < stop && textEnd > at && FText[textEnd - 1] == '\r') --textEnd;
            Entry e;
            e.line = true;
            e.raw = span(at, textEnd - at);
            FHive.AddEntry(key, std::move(e));
            at = lineEnd + 1;
        }
    }

    void valueEntry(size_t indent) {
        const size_t start = FPos;
        if (!FCurrent) fail("a value stands before the first key");
        FPos += indent;
        const bool deletion = ReadEntry(FName, FValue);
        const size_t end = FPos;
        if (!atEnd() && FText[FPos] == '\r' && (FPos + 1 == FText.size() || FText[FPos + 1] == '\n')) ++FPos;
        if (!atEnd() && FText[FPos] != '\n') fail("unexpected text after the entry");
        if (!atEnd()) ++FPos;
        ++FLine;
        flushPendingInto(*FCurrent, start);
        Entry e;
        e.raw = span(start, end - start);
        e.hash = foldedHash(FName);
        // An earlier entry of this name is overridden by this line and kept as text.
        if (!FSkipping) {
            if (Entry* earlier = FHive.FindValue(*FCurrent, FName, e.hash)) earlier->line = true;
        }
        // Under a key deletion it is not read; a value deletion line deletes
        // the same again when read.
        e.line = FSkipping || deletion;
        FHive.AddEntry(*FCurrent, std::move(e));
    }

    Hive& FHive;
    Key* FCurrent = nullptr;
    bool FSkipping = false;  // below a key deletion line
    bool FPending = false;   // blank and comment lines wait for the next key or entry
    size_t FPendingAt = 0;
    std::string FName;
    Value FValue;
};

namespace {

// ---- the writer -------------------------------------------------------------------

void appendQuoted(std::string& out, const std::string& s) {
    out += '"';
    for (const char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

// Bytes as "xx," wrapped before 80 columns, as the Registry Editor wraps them.
void appendHex(std::string& out, size_t column, const std::string& data, const char* lineEnd) {
    static const char digits[] = "0123456789abcdef";
    for (size_t k = 0; k < data.size(); ++k) {
        const auto b = static_cast<unsigned char>(data[k]);
        out += digits[b >> 4];
        out += digits[b & 0xF];
        column += 2;
        if (k + 1 == data.size()) break;
        out += ',';
        ++column;
        if (column > 76) {
            out += '\\';
            out += lineEnd;
            out += "  ";
            column = 2;
        }
    }
}

void appendValue(std::string& out, const Hive& hive, const Entry::Assigned& e, const char* lineEnd) {
    const size_t start = out.size();
    if (e.name.empty()) {
        out += '@';
    } else {
        appendQuoted(out, e.name);
    }
    out += '=';
    const Value& v = e.value;
    char prefix[32];
    switch (v.type) {
    case ValueType::String: appendQuoted(out, v.text); return;
    case ValueType::DWord:
        std::snprintf(prefix, sizeof prefix, "dword:%08x", v.number);
        out += prefix;
        return;
    case ValueType::ExpandString:
        out += "hex(2):";
        appendHex(out, out.size() - start, dataOfText(v.text, hive.regedit4), lineEnd);
        return;
    case ValueType::Other:
        if (v.kind == REG_BINARY) {
            out += "hex:";
        } else {
            std::snprintf(prefix, sizeof prefix, "hex(%x):", v.kind);
            out += prefix;
        }
        appendHex(out, out.size() - start, v.data, lineEnd);
        return;
    }
}

// Lines as read, each ending in the file's line end.
void appendLines(std::string& out, std::string_view lines, const char* lineEnd) {
    for (size_t at = 0; at < lines.size();) {
        const size_t end = std::min(lines.find('\n', at), lines.size());
        size_t textEnd = end;
        if (end < lines.size() && textEnd > at && lines[textEnd - 1] == '\r') --textEnd;
        out.append(lines, at, textEnd - at);
        out += lineEnd;
        at = end + 1;
    }
}

// The text of the file, handed to `flush` in pieces of about kPiece bytes
// that end with a line end; flush takes what it is given from `out`.
constexpr size_t kPiece = 64 << 10;

// The lines after the last entry up to their last comment, which belong to
// the key they follow, and the blank lines after them, which end the file.
std::pair<std::string_view, std::string_view> splitTail(std::string_view tail) {
    size_t end = 0;
    for (size_t at = 0; at < tail.size();) {
        const size_t lineEnd = std::min(tail.find('\n', at), tail.size());
        if (tail.substr(at, lineEnd - at).find_first_not_of(" \t\r") != std::string_view::npos) {
            end = std::min(lineEnd + 1, tail.size());
        }
        at = lineEnd + 1;
    }
    return {tail.substr(0, end), tail.substr(end)};
}

void formatText(const Hive& hive, const std::function<void(std::string& out)>& flush) {
    const char* lineEnd = hive.crlf ? "\r\n" : "\n";
    std::string out;
    out.reserve(kPiece + 4096);
    out += hive.header;
    out += lineEnd;
    // Keys programs added come after the file's own and the comments that
    // end the file, which belong to its last key; the blank lines stay last.
    const auto [comments, blanks] = splitTail(hive.Text(hive.tail));
    bool commentsWritten = false;
    for (const Key& key : hive.Keys()) {
        if (key.dead && !key.kept) continue;
        if (out.size() >= kPiece) flush(out);
        if (key.raw.length == 0 && !commentsWritten) {
            appendLines(out, comments, lineEnd);
            commentsWritten = true;
        }
        appendLines(out, hive.Text(key.leading), lineEnd);
        if (key.blankBefore) out += lineEnd;
        if (key.raw.length == 0) {
            out += '[';
            out += Hive::RootName(key.root);
            if (key.path.length != 0) {
                out += '\\';
                out += hive.Text(key.path);
            }
            out += ']';
        } else {
            out += hive.Text(key.raw);
        }
        out += lineEnd;
        for (const Entry& e : key.entries) {
            if (e.assigned && !e.line) {
                appendValue(out, hive, *e.assigned, lineEnd);
            } else {
                out += hive.Text(e.raw);
            }
            out += lineEnd;
        }
    }
    if (!commentsWritten) appendLines(out, comments, lineEnd);
    appendLines(out, blanks, lineEnd);
    const size_t n = std::char_traits<char>::length(lineEnd);
    if (!hive.finalLineEnd && out.size() >= n && out.compare(out.size() - n, n, lineEnd) == 0) out.resize(out.size() - n);
    flush(out);
}

// Whether every text programs gave the hive fits (the text read from the
// file fits its own encoding). The writer puts only ASCII between texts, so
// these are all the whole text could fail on.
bool assignedTextFits(const Hive& hive, bool (*fits)(std::string_view)) {
    for (const Key& key : hive.Keys()) {
        if (key.dead) continue;
        if (key.raw.length == 0 && !fits(hive.Text(key.path))) return false;
        for (const Entry& e : key.entries) {
            if (!e.assigned || e.line) continue;
            if (!fits(e.assigned->name)) return false;
            if (e.assigned->value.type == ValueType::String && !fits(e.assigned->value.text)) return false;
        }
    }
    return true;
}

// The whole text in Windows-1252 when it comes back the same from there.
std::optional<std::string> inWindows1252(const Hive& hive) {
    std::string text;
    formatText(hive, [&](std::string& out) {
        text += out;
        out.clear();
    });
    std::string bytes = ToWindows1252(text), back = bytes;
    if (decode(back) == Encoding::Windows1252 && back == text) return bytes;
    return std::nullopt;
}

}  // namespace

// ---- names --------------------------------------------------------------------------

std::string Folded(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = folded(c);
    return out;
}

std::optional<std::string> NormalizedPath(const std::string& path) {
    const auto length = normalizedLength(path);
    if (!length) return std::nullopt;
    return path.substr(0, *length);
}

// ---- the hive -----------------------------------------------------------------------

Hive::Hive() : FNodes(kRootCount) {}

const char* Hive::RootName(uint8_t root) { return kRoots[root]; }

uint32_t Hive::Child(uint32_t parent, std::string_view part, uint32_t hash) const {
    if (FSlots.empty()) return kNone;
    const size_t mask = FSlots.size() - 1;
    for (size_t i = hash & mask; FSlots[i] != 0; i = (i + 1) & mask) {
        if (FSlots[i] == kNone) continue;
        const Node& node = FNodes[FSlots[i] - 1];
        if (node.parent == parent && node.hash == hash && sameFolded(Text(node.name), part)) return FSlots[i] - 1;
    }
    return kNone;
}

uint32_t Hive::FindNode(int root, std::string_view path) const {
    if (root < 0 || !(FRootsMade & (1u << root))) return kNone;
    uint32_t node = static_cast<uint32_t>(root);
    const bool found = eachPart(path, [&](size_t start, size_t length) {
        const std::string_view part = path.substr(start, length);
        node = Child(node, part, foldedHash(part, node));
        return node != kNone;
    });
    return found ? node : kNone;
}

void Hive::GrowSlots() {
    size_t live = 0;
    for (uint32_t id = kRootCount; id < FNodes.size(); ++id) live += FNodes[id].parent != kNone;
    size_t size = 64;
    while (size < 4 * (live + 1)) size *= 2;
    FSlots.assign(size, 0);
    FSlotsUsed = 0;
    for (uint32_t id = kRootCount; id < FNodes.size(); ++id) {
        if (FNodes[id].parent == kNone) continue;
        size_t i = FNodes[id].hash & (size - 1);
        while (FSlots[i] != 0) i = (i + 1) & (size - 1);
        FSlots[i] = id + 1;
        ++FSlotsUsed;
    }
}

uint32_t Hive::AddChild(uint32_t parent, Span name, uint32_t hash) {
    if (2 * (FSlotsUsed + 1) > FSlots.size()) GrowSlots();
    uint32_t id;
    if (FFreeNodes.empty()) {
        id = static_cast<uint32_t>(FNodes.size());
        FNodes.emplace_back();
    } else {
        id = FFreeNodes.back();
        FFreeNodes.pop_back();
        FNodes[id] = Node{};
    }
    Node& node = FNodes[id];
    node.name = name;
    node.hash = hash;
    node.parent = parent;
    node.next = FNodes[parent].firstChild;
    if (node.next != kNone) FNodes[node.next].prev = id;
    FNodes[parent].firstChild = id;
    const size_t mask = FSlots.size() - 1;
    size_t i = hash & mask;
    while (FSlots[i] != 0 && FSlots[i] != kNone) i = (i + 1) & mask;
    if (FSlots[i] == 0) ++FSlotsUsed;
    FSlots[i] = id + 1;
    return id;
}

void Hive::DropSlot(uint32_t node) {
    const size_t mask = FSlots.size() - 1;
    size_t i = FNodes[node].hash & mask;
    while (FSlots[i] != node + 1) i = (i + 1) & mask;
    FSlots[i] = kNone;
}

void Hive::Unlink(uint32_t id) {
    Node& node = FNodes[id];
    if (node.prev != kNone) FNodes[node.prev].next = node.next;
    if (node.next != kNone) FNodes[node.next].prev = node.prev;
    if (FNodes[node.parent].firstChild == id) FNodes[node.parent].firstChild = node.next;
    DropSlot(id);
    node.parent = kNone;
    FFreeNodes.push_back(id);
}

uint32_t Hive::MakeNode(int root, Span path) {
    FRootsMade |= static_cast<uint8_t>(1u << root);
    uint32_t node = static_cast<uint32_t>(root);
    const std::string_view text = Text(path);
    // Keys come in tree order: the parts this path shares with the last one
    // made have the same nodes.
    const std::string_view last = root == FLastRoot ? Text(FLastPath) : std::string_view();
    size_t part = 0;
    bool shared = true;
    eachPart(text, [&](size_t start, size_t length) {
        const size_t end = start + length;
        shared = shared && part < FLastNodes.size() && last.size() >= end && last.compare(start, length, text, start, length) == 0 &&
                 (last.size() == end || last[end] == '\\');
        if (shared) {
            node = FLastNodes[part];
        } else {
            const std::string_view name = text.substr(start, length);
            const uint32_t hash = foldedHash(name, node);
            const uint32_t child = Child(node, name, hash);
            node = child != kNone ? child : AddChild(node, Span{path.at + static_cast<uint32_t>(start), static_cast<uint32_t>(length)}, hash);
            FLastNodes.resize(part);
            FLastNodes.push_back(node);
        }
        ++part;
        return true;
    });
    FLastRoot = root;
    FLastPath = path;
    FLastNodes.resize(part);
    return node;
}

Key& Hive::AddKey(int root, uint32_t node, Span path) {
    Key& key = FKeys.emplace_back();
    key.root = static_cast<uint8_t>(root);
    key.path = path;
    FNodes[node].key = static_cast<uint32_t>(FKeys.size());
    return key;
}

bool Hive::Exists(const std::string& root, const std::string& path) const { return FindNode(rootIndex(root), path) != kNone; }

Key* Hive::Find(const std::string& root, const std::string& path) {
    const uint32_t node = FindNode(rootIndex(root), path);
    return node != kNone && FNodes[node].key ? &FKeys[FNodes[node].key - 1] : nullptr;
}

Key& Hive::Add(const std::string& root, const std::string& path) {
    const int r = rootIndex(root);
    if (r < 0) throw std::invalid_argument("not a root key of the registry: " + root);
    if (Key* key = Find(root, path)) return *key;
    const Span span{static_cast<uint32_t>(FAdded.size()) | kAddedText, static_cast<uint32_t>(path.size())};
    FAdded += path;
    Key& key = AddKey(r, MakeNode(r, span), span);
    key.blankBefore = true;
    return key;
}

bool Hive::Remove(const std::string& root, const std::string& path, bool keepText) { return RemoveKey(rootIndex(root), path, keepText); }

bool Hive::RemoveKey(int root, std::string_view path, bool keepText) {
    const uint32_t target = FindNode(root, path);
    if (target == kNone) return false;
    FLastRoot = -1;  // its nodes may go
    FLastNodes.clear();
    // The keys at and below the target die; the nodes below it go.
    std::vector<uint32_t> pending{target};
    while (!pending.empty()) {
        const uint32_t id = pending.back();
        pending.pop_back();
        if (FNodes[id].key) {
            Key& key = FKeys[FNodes[id].key - 1];
            key.dead = true;
            key.kept = keepText;
            FNodes[id].key = 0;
        }
        for (uint32_t child = FNodes[id].firstChild; child != kNone; child = FNodes[child].next) pending.push_back(child);
        if (id != target) {
            DropSlot(id);
            FNodes[id].parent = kNone;
            FFreeNodes.push_back(id);
        }
    }
    FNodes[target].firstChild = kNone;
    if (target < kRootCount) return true;
    // The target, and the parents that were there only through it.
    for (uint32_t id = target; id >= kRootCount && !FNodes[id].key && FNodes[id].firstChild == kNone;) {
        const uint32_t parent = FNodes[id].parent;
        Unlink(id);
        id = parent;
    }
    return true;
}

// ---- values -------------------------------------------------------------------------

// An entry keeps its line of the file until a program sets it: the name and
// value are read from that line each time they are asked for.
std::pair<std::string, Value> Hive::Decode(const Entry& entry) const {
    if (entry.assigned) return {entry.assigned->name, entry.assigned->value};
    Reader reader(Text(entry.raw), regedit4);
    reader.skipBlanks();
    std::pair<std::string, Value> decoded;
    reader.ReadEntry(decoded.first, decoded.second);
    return decoded;
}

std::string Hive::NameOf(const Entry& entry) const {
    return entry.assigned ? entry.assigned->name : Decode(entry).first;
}

Value Hive::ValueOf(const Entry& entry) const {
    return Decode(entry).second;
}

void Hive::RebuildIndex(Key& key) {
    size_t values = 0;
    for (const Entry& e : key.entries) values += !e.line;
    size_t size = 64;
    while (size < 4 * (values + 1)) size *= 2;
    if (!key.index) key.index = std::make_unique<Key::Index>();
    std::vector<uint32_t>& slots = key.index->slots;
    slots.assign(size, 0);
    key.index->used = 0;
    for (uint32_t position = 0; position < key.entries.size(); ++position) {
        const Entry& e = key.entries[position];
        if (e.line) continue;
        size_t i = e.hash & (size - 1);
        while (slots[i] != 0) i = (i + 1) & (size - 1);
        slots[i] = position + 1;
        ++key.index->used;
    }
}

void Hive::IndexEntry(Key& key, uint32_t position) {
    if (!key.index) {
        if (key.entries.size() > kLinearEntries) RebuildIndex(key);
        return;
    }
    std::vector<uint32_t>& slots = key.index->slots;
    if (2 * (key.index->used + 1) > slots.size()) {
        RebuildIndex(key);
        return;
    }
    const size_t mask = slots.size() - 1;
    size_t i = key.entries[position].hash & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = position + 1;
    ++key.index->used;
}

void Hive::AddEntry(Key& key, Entry entry) {
    const bool value = !entry.line;
    if (key.entries.empty()) key.entries.reserve(2);  // most keys hold a few values
    key.entries.push_back(std::move(entry));
    if (value) IndexEntry(key, static_cast<uint32_t>(key.entries.size() - 1));
}

Entry* Hive::FindValue(Key& key, const std::string& name) { return FindValue(key, name, foldedHash(name)); }

Entry* Hive::FindValue(Key& key, const std::string& name, uint32_t hash) {
    const auto matches = [&](const Entry& e) { return !e.line && e.hash == hash && sameFolded(NameOf(e), name); };
    if (!key.index) {
        for (Entry& e : key.entries) {
            if (matches(e)) return &e;
        }
        return nullptr;
    }
    const std::vector<uint32_t>& slots = key.index->slots;
    const size_t mask = slots.size() - 1;
    for (size_t i = hash & mask; slots[i] != 0; i = (i + 1) & mask) {
        Entry& e = key.entries[slots[i] - 1];
        if (matches(e)) return &e;
    }
    return nullptr;
}

bool Hive::Set(Key& key, const std::string& name, const Value& value) {
    if (Entry* existing = FindValue(key, name)) {
        if (ValueOf(*existing) == value) return false;
        if (existing->assigned) {
            existing->assigned->value = value;
        } else {
            existing->assigned = std::make_unique<Entry::Assigned>(Entry::Assigned{NameOf(*existing), value});
        }
        return true;
    }
    Entry e;
    e.hash = foldedHash(name);
    e.assigned = std::make_unique<Entry::Assigned>(Entry::Assigned{name, value});
    AddEntry(key, std::move(e));
    return true;
}

// ---- the file -----------------------------------------------------------------------

std::unique_ptr<Hive> ParseFile(std::string bytes) {
    auto hive = std::make_unique<Hive>();
    hive->encoding = decode(bytes);
    Parser(*hive, std::move(bytes)).Run();
    return hive;
}

void FormatFile(Hive& hive, const std::function<void(std::string_view)>& write) {
    // Text this encoding cannot hold: UTF-8 with a byte-order mark keeps every byte.
    if (hive.encoding == Encoding::Windows1252) {
        if (const auto bytes = inWindows1252(hive)) {
            write(*bytes);
            return;
        }
        hive.encoding = Encoding::Utf8Bom;
    }
    // Text that is no UTF-8 under a REGEDIT4 header would be read as Windows-1252.
    if (hive.encoding == Encoding::Utf8 && hive.regedit4 && !assignedTextFits(hive, ValidUtf8)) hive.encoding = Encoding::Utf8Bom;
    if (hive.encoding == Encoding::Utf16Le && !assignedTextFits(hive, FitsUtf16)) hive.encoding = Encoding::Utf8Bom;

    if (hive.encoding == Encoding::Utf16Le) {
        write("\xFF\xFE");
        std::string bytes;
        formatText(hive, [&](std::string& out) {
            bytes.clear();
            AppendUtf16Le(bytes, out);
            out.clear();
            write(bytes);
        });
        return;
    }
    if (hive.encoding == Encoding::Utf8Bom) write("\xEF\xBB\xBF");
    formatText(hive, [&](std::string& out) {
        write(out);
        out.clear();
    });
}

std::string FormatFile(Hive& hive) {
    std::string bytes;
    FormatFile(hive, [&](std::string_view piece) { bytes += piece; });
    return bytes;
}

std::map<std::string, std::map<std::string, Value>> Contents(const Hive& hive) {
    std::map<std::string, std::map<std::string, Value>> out;
    for (const Key& key : hive.Keys()) {
        if (key.dead || key.deletion) continue;
        auto& values = out[Folded(Hive::RootName(key.root)) + "\\" + Folded(std::string(hive.Text(key.path)))];
        for (const Entry& e : key.entries) {
            if (!e.line) values[Folded(hive.NameOf(e))] = hive.ValueOf(e);
        }
    }
    return out;
}

}  // namespace pellumo::win32::registry
