// The registry file's text encodings, its parser and its writer.
#include "win32/registryfile.h"

#include <algorithm>
#include <cstdio>

namespace pellumo::win32::registry {
namespace {

constexpr const char* kVersion5 = "Windows Registry Editor Version 5.00";
constexpr const char* kRegedit4 = "REGEDIT4";

// ---- text encodings ---------------------------------------------------------------

// Code points of the bytes 0x80..0x9F in Windows-1252; the five bytes it
// leaves undefined stand for the control characters of the same number, as
// Windows converts them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The length of the UTF-8 sequence at s[i] and its code point in cp; 0 for a
// byte that starts no valid sequence. Surrogates (which UTF-16 text without
// its pair turns into) count as valid only when asked for.
size_t utf8Sequence(const std::string& s, size_t i, bool surrogates, uint32_t& cp) {
    const auto byte = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const auto cont = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
    const unsigned b0 = byte(i);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF && cont(i + 1)) {
        cp = ((b0 & 0x1F) << 6) | (byte(i + 1) & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && cont(i + 1) && cont(i + 2)) {
        cp = ((b0 & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
        if (cp < 0x800 || (!surrogates && cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        cp = ((b0 & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6) | (byte(i + 3) & 0x3F);
        if (cp < 0x10000 || cp > 0x10FFFF) return 0;
        return 4;
    }
    return 0;
}

bool validUtf8(const std::string& s) {
    uint32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8Sequence(s, i, false, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// UTF-16LE code units to UTF-8; a surrogate without its pair becomes its own
// three bytes, so that writing the text back gives the same units.
std::string fromUtf16(const char* p, size_t units, bool stopAtNul) {
    std::string out;
    out.reserve(units);
    const auto unit = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(p[2 * k]) | (static_cast<unsigned char>(p[2 * k + 1]) << 8)); };
    for (size_t k = 0; k < units; ++k) {
        uint32_t u = unit(k);
        if (u == 0 && stopAtNul) break;
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const uint32_t low = unit(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                ++k;
            }
        }
        appendUtf8(out, u);
    }
    return out;
}

// UTF-8 to UTF-16LE; a byte that is no UTF-8 becomes U+FFFD (the caller
// checks whether the text came through whole).
std::string toUtf16(const std::string& s) {
    std::string out;
    out.reserve(2 * s.size());
    const auto put = [&](uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    uint32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8Sequence(s, i, true, cp);
        if (n == 0) {
            cp = 0xFFFD;
            ++i;
        } else {
            i += n;
        }
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

std::string fromCp1252(const std::string& s) {
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        appendUtf8(out, b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : b);
    }
    return out;
}

// A character Windows-1252 lacks becomes "?" (the caller checks).
std::string toCp1252(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    uint32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8Sequence(s, i, false, cp);
        i += n == 0 ? 1 : n;
        char byte = '?';
        if (n != 0 && (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))) {
            byte = static_cast<char>(cp);
        } else if (n != 0) {
            for (unsigned k = 0; k < 32; ++k) {
                if (kCp1252High[k] == cp) byte = static_cast<char>(0x80 + k);
            }
        }
        out += byte;
    }
    return out;
}

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0; }

std::string trimmedRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    return s;
}

// The first line that is not blank, as the header of an 8-bit file.
bool regedit4Header(const std::string& bytes) {
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = std::min(bytes.find('\n', start), bytes.size());
        const std::string line = trimmedRight(bytes.substr(start, std::min<size_t>(end - start, 64)));
        if (!line.empty()) return line == kRegedit4;
        start = end + 1;
    }
    return false;
}

struct Decoded {
    std::string text;
    Encoding encoding;
};

Decoded decode(const std::string& bytes) {
    if (startsWith(bytes, "\xFF\xFE")) {
        const size_t units = (bytes.size() - 2) / 2;
        Decoded d{fromUtf16(bytes.data() + 2, units, false), Encoding::Utf16Le};
        if (bytes.size() % 2 != 0) {
            size_t lines = 1;
            for (const char c : d.text) lines += c == '\n';
            throw ParseError("line " + std::to_string(lines) + ": the UTF-16 text ends in the middle of a character");
        }
        return d;
    }
    if (startsWith(bytes, "\xEF\xBB\xBF")) return {bytes.substr(3), Encoding::Utf8Bom};
    if (regedit4Header(bytes) && !validUtf8(bytes)) return {fromCp1252(bytes), Encoding::Windows1252};
    return {bytes, Encoding::Utf8};
}

std::string encode(const std::string& text, Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8: return text;
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + text;
    case Encoding::Utf16Le: return "\xFF\xFE" + toUtf16(text);
    case Encoding::Windows1252: return toCp1252(text);
    }
    return text;
}

// Text held in binary form (hex(1), hex(2)): UTF-16LE in a version 5 file,
// 8-bit in a REGEDIT4 one; both end at their first NUL.
std::string textOfData(const std::string& data, bool regedit4) {
    if (!regedit4) return fromUtf16(data.data(), data.size() / 2, true);
    const std::string bytes = data.substr(0, data.find('\0'));
    return validUtf8(bytes) ? bytes : fromCp1252(bytes);
}

std::string dataOfText(const std::string& text, bool regedit4) {
    return regedit4 ? text + std::string(1, '\0') : toUtf16(text) + std::string(2, '\0');
}

Value valueOfData(uint32_t kind, const std::string& data, bool regedit4) {
    Value v;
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
    return v;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool knownRoot(const std::string& root) {
    static const char* const roots[] = {"hkey_classes_root", "hkey_current_user", "hkey_local_machine", "hkey_users", "hkey_current_config",
                                        "hkey_performance_data", "hkey_dyn_data"};
    const std::string folded = Folded(root);
    for (const char* r : roots) {
        if (folded == r) return true;
    }
    return false;
}

// ---- the parser -------------------------------------------------------------------

class Parser {
public:
    Parser(const std::string& text, Hive& hive) : FText(text), FHive(hive) {}

    void Run() {
        while (!atEnd() && blank(lineText())) nextLine();  // blank lines before the header
        if (atEnd()) return;
        const std::string header = lineText();
        const std::string trimmed = trimmedRight(header);
        if (trimmed == kRegedit4) {
            FHive.regedit4 = true;
        } else if (trimmed != kVersion5) {
            fail("the first line is not \"" + std::string(kVersion5) + "\" or \"" + kRegedit4 + "\"");
        }
        FHive.header = header;
        const size_t end = lineEnd();
        FHive.crlf = end < FText.size() && end > FPos && FText[end - 1] == '\r';
        FHive.finalLineEnd = FText.back() == '\n';
        nextLine();
        while (!atEnd()) entry();
        FHive.tail = std::move(FPending);
    }

private:
    bool atEnd() const { return FPos >= FText.size(); }

    [[noreturn]] void fail(const std::string& what, int line = 0) const {
        throw ParseError("line " + std::to_string(line ? line : FLine) + ": " + what);
    }

    size_t lineEnd() const { return std::min(FText.find('\n', FPos), FText.size()); }

    // The current line without its line end.
    std::string lineText() const {
        size_t end = lineEnd();
        if (end < FText.size() && end > FPos && FText[end - 1] == '\r') --end;
        return FText.substr(FPos, end - FPos);
    }

    void nextLine() {
        const size_t end = lineEnd();
        FPos = end < FText.size() ? end + 1 : end;
        ++FLine;
    }

    static bool blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

    void skipBlanks() {
        while (!atEnd() && (FText[FPos] == ' ' || FText[FPos] == '\t')) ++FPos;
    }

    bool takeWord(const char* word) {
        const size_t n = std::char_traits<char>::length(word);
        if (FText.size() - FPos < n) return false;
        for (size_t k = 0; k < n; ++k) {
            const char c = FText[FPos + k];
            if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != word[k]) return false;
        }
        FPos += n;
        return true;
    }

    void entry() {
        size_t first = FPos;
        while (first < FText.size() && (FText[first] == ' ' || FText[first] == '\t')) ++first;
        const char c = first < FText.size() ? FText[first] : '\n';
        if (c == '"' || c == '@') {
            valueEntry(first - FPos);
            return;
        }
        std::string line = lineText();
        if (blank(line) || c == ';') {
            FPending.push_back(line);
        } else if (c == '[') {
            keyLine(std::move(line));
        } else {
            fail("unexpected text");
        }
        nextLine();
    }

    void keyLine(std::string line) {
        size_t close = line.find_last_not_of(" \t\r");
        const size_t open = line.find('[');
        if (close == std::string::npos || close <= open || line[close] != ']') fail("a key line does not end with \"]\"");
        size_t first = open + 1;
        const bool deletion = line[first] == '-';
        if (deletion) ++first;
        const size_t slash = std::min(line.find('\\', first), close);
        const std::string root = line.substr(first, slash - first);
        if (!knownRoot(root)) fail("a key outside the registry's root keys");
        const auto path = NormalizedPath(slash < close ? line.substr(slash + 1, close - slash - 1) : std::string());
        if (!path) fail("a key name with an empty part or more than " + std::to_string(kMaxKeyDepth) + " levels");
        if (deletion) {
            // The key and what it holds are gone; values under this line
            // belong to no key and are not read, as an import leaves them.
            // The line stays in the file, so it deletes the same again.
            FHive.Remove(root, *path, true);
            Key& section = FHive.AddDeletion(std::move(line));
            section.leading = std::move(FPending);
            FPending.clear();
            FCurrent = &section;
            FSkipping = true;
            return;
        }
        FSkipping = false;
        if (Key* existing = FHive.Find(root, *path)) {
            // A key listed twice: its values join the first listing.
            FCurrent = existing;
            flushPendingInto(*existing);
            return;
        }
        Key& key = FHive.Add(root, *path);
        key.raw = std::move(line);
        key.leading = std::move(FPending);
        FPending.clear();
        FCurrent = &key;
    }

    void flushPendingInto(Key& key) {
        for (std::string& l : FPending) {
            Entry e;
            e.line = true;
            e.raw = std::move(l);
            key.entries.push_back(std::move(e));
        }
        FPending.clear();
    }

    // A text in quotes with \\ and \" escaped; it may run over line ends.
    std::string quoted() {
        const int startLine = FLine;
        ++FPos;
        std::string out;
        while (true) {
            const size_t stop = FText.find_first_of("\"\\\n", FPos);
            if (stop == std::string::npos) fail("a quoted text is not closed", startLine);
            out.append(FText, FPos, stop - FPos);
            FPos = stop + 1;
            const char c = FText[stop];
            if (c == '"') return out;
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
    std::string hexList() {
        std::string bytes;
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
        return bytes;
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

    void valueEntry(size_t indent) {
        const size_t start = FPos;
        if (!FCurrent) fail("a value stands before the first key");
        FPos += indent;
        std::string name;
        if (FText[FPos] == '@') {
            ++FPos;
        } else {
            name = quoted();
        }
        skipBlanks();
        if (atEnd() || FText[FPos] != '=') fail("\"=\" expected after the value name");
        ++FPos;
        skipBlanks();
        bool deletion = false;
        Value value;
        if (!atEnd() && FText[FPos] == '-') {
            ++FPos;
            deletion = true;
        } else if (!atEnd() && FText[FPos] == '"') {
            value.text = quoted();
        } else if (takeWord("dword:")) {
            value.type = ValueType::DWord;
            value.number = hexNumber(8, "a dword value needs 1 to 8 hexadecimal digits");
        } else if (takeWord("hex:")) {
            value = valueOfData(REG_BINARY, hexList(), FHive.regedit4);
        } else if (takeWord("hex(")) {
            const uint32_t kind = hexNumber(8, "a value type needs 1 to 8 hexadecimal digits");
            if (!takeWord("):")) fail("\"):\" expected after the value type");
            value = valueOfData(kind, hexList(), FHive.regedit4);
        } else {
            fail("a value of an unknown type");
        }
        skipBlanks();
        const size_t end = FPos;
        if (!atEnd() && FText[FPos] == '\r' && (FPos + 1 == FText.size() || FText[FPos + 1] == '\n')) ++FPos;
        if (!atEnd() && FText[FPos] != '\n') fail("unexpected text after the entry");
        std::string raw = FText.substr(start, end - start);
        if (!atEnd()) ++FPos;
        ++FLine;
        flushPendingInto(*FCurrent);
        // An earlier entry of this name is overridden by this line and kept as text.
        if (!FSkipping) Hive::Unset(*FCurrent, name);
        if (FSkipping || deletion) {
            // Kept as it stands: under a key deletion it is not read; a
            // value deletion line deletes the same again when read.
            Entry e;
            e.line = true;
            e.raw = std::move(raw);
            FCurrent->entries.push_back(std::move(e));
        } else {
            Hive::Set(*FCurrent, name, value);
            FCurrent->entries.back().raw = std::move(raw);
        }
    }

    const std::string& FText;
    Hive& FHive;
    size_t FPos = 0;
    int FLine = 1;
    Key* FCurrent = nullptr;
    bool FSkipping = false;  // below a key deletion line
    std::vector<std::string> FPending;
};

// ---- the writer -------------------------------------------------------------------

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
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

std::string formatValue(const Hive& hive, const Entry& e, const char* lineEnd) {
    std::string out = e.name.empty() ? "@" : quote(e.name);
    out += '=';
    const Value& v = e.value;
    char prefix[32];
    switch (v.type) {
    case ValueType::String: return out + quote(v.text);
    case ValueType::DWord: std::snprintf(prefix, sizeof prefix, "dword:%08x", v.number); return out + prefix;
    case ValueType::ExpandString:
        out += "hex(2):";
        appendHex(out, out.size(), dataOfText(v.text, hive.regedit4), lineEnd);
        return out;
    case ValueType::Other:
        if (v.kind == REG_BINARY) {
            out += "hex:";
        } else {
            std::snprintf(prefix, sizeof prefix, "hex(%x):", v.kind);
            out += prefix;
        }
        appendHex(out, out.size(), v.data, lineEnd);
        return out;
    }
    return out;
}

std::string formatText(const Hive& hive) {
    const char* lineEnd = hive.crlf ? "\r\n" : "\n";
    std::string out = hive.header + lineEnd;
    for (const Key& key : hive.Keys()) {
        if (key.dead && !key.kept) continue;
        for (const std::string& line : key.leading) out += line + lineEnd;
        if (key.raw.empty()) {
            out += "[" + key.root + (key.path.empty() ? "" : "\\" + key.path) + "]";
        } else {
            out += key.raw;
        }
        out += lineEnd;
        for (const Entry& e : key.entries) {
            out += e.line || !e.raw.empty() ? e.raw : formatValue(hive, e, lineEnd);
            out += lineEnd;
        }
    }
    for (const std::string& line : hive.tail) out += line + lineEnd;
    const size_t n = std::char_traits<char>::length(lineEnd);
    if (!hive.finalLineEnd && out.size() >= n && out.compare(out.size() - n, n, lineEnd) == 0) out.resize(out.size() - n);
    return out;
}

}  // namespace

// ---- names --------------------------------------------------------------------------

std::string Folded(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<std::string> NormalizedPath(const std::string& path) {
    std::string p = path;
    if (!p.empty() && p.back() == '\\') p.pop_back();
    if (p.empty()) return p;
    if (p.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    size_t start = 0, levels = 0;
    while (true) {
        const size_t end = p.find('\\', start);
        const size_t len = (end == std::string::npos ? p.size() : end) - start;
        if (len == 0 || ++levels > kMaxKeyDepth) return std::nullopt;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return p;
}

// ---- the hive -----------------------------------------------------------------------

KeyNode* Hive::Node(const std::string& root, const std::string& path, bool make) {
    auto it = FRoots.find(Folded(root));
    if (it == FRoots.end()) {
        if (!make) return nullptr;
        it = FRoots.emplace(Folded(root), KeyNode{}).first;
    }
    KeyNode* node = &it->second;
    size_t start = 0;
    std::string part;
    while (!path.empty()) {
        const size_t end = std::min(path.find('\\', start), path.size());
        part.assign(path, start, end - start);
        for (char& c : part) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        auto child = node->children.find(part);
        if (child == node->children.end()) {
            if (!make) return nullptr;
            child = node->children.emplace(part, std::make_unique<KeyNode>()).first;
        }
        node = child->second.get();
        if (end == path.size()) break;
        start = end + 1;
    }
    return node;
}

bool Hive::Exists(const std::string& root, const std::string& path) const {
    return const_cast<Hive*>(this)->Node(root, path, false) != nullptr;
}

Key* Hive::Find(const std::string& root, const std::string& path) {
    KeyNode* node = Node(root, path, false);
    return node ? node->key : nullptr;
}

Key& Hive::Add(const std::string& root, const std::string& path) {
    KeyNode* node = Node(root, path, true);
    if (!node->key) {
        Key& key = FKeys.emplace_back();
        key.root = root;
        key.path = path;
        key.leading = {""};  // a blank line before each new key, as exports have
        node->key = &key;
    }
    return *node->key;
}

Key& Hive::AddDeletion(std::string line) {
    Key& section = FKeys.emplace_back();
    section.raw = std::move(line);
    section.deletion = true;
    return section;
}

bool Hive::Remove(const std::string& root, const std::string& path, bool keepText) {
    auto rootNode = FRoots.find(Folded(root));
    if (rootNode == FRoots.end()) return false;
    // The nodes from the root down to the key.
    std::vector<std::pair<KeyNode*, std::string>> chain{{&rootNode->second, ""}};
    size_t start = 0;
    while (!path.empty()) {
        const size_t end = std::min(path.find('\\', start), path.size());
        const std::string part = Folded(path.substr(start, end - start));
        auto child = chain.back().first->children.find(part);
        if (child == chain.back().first->children.end()) return false;
        chain.emplace_back(child->second.get(), part);
        if (end == path.size()) break;
        start = end + 1;
    }
    std::vector<KeyNode*> pending{chain.back().first};
    while (!pending.empty()) {
        KeyNode* node = pending.back();
        pending.pop_back();
        if (node->key) {
            node->key->dead = true;
            node->key->kept = keepText;
        }
        for (auto& [name, child] : node->children) pending.push_back(child.get());
    }
    if (chain.size() == 1) {
        chain[0].first->children.clear();
        chain[0].first->key = nullptr;
        return true;
    }
    for (size_t k = chain.size() - 1; k > 0; --k) {
        KeyNode* node = chain[k].first;
        if (k != chain.size() - 1 && (node->key || !node->children.empty())) break;
        chain[k - 1].first->children.erase(chain[k].second);
    }
    return true;
}

Entry* Hive::FindValue(Key& key, const std::string& name) {
    const auto it = key.index.find(Folded(name));
    return it == key.index.end() ? nullptr : &key.entries[it->second];
}

bool Hive::Set(Key& key, const std::string& name, const Value& value) {
    if (Entry* existing = FindValue(key, name)) {
        if (existing->value == value) return false;
        existing->value = value;
        existing->raw.clear();
        return true;
    }
    Entry e;
    e.name = name;
    e.value = value;
    key.entries.push_back(std::move(e));
    key.index[Folded(name)] = key.entries.size() - 1;
    return true;
}

void Hive::Unset(Key& key, const std::string& name) {
    const auto it = key.index.find(Folded(name));
    if (it == key.index.end()) return;
    key.entries[it->second].line = true;
    key.index.erase(it);
}

// ---- the file -----------------------------------------------------------------------

std::unique_ptr<Hive> ParseFile(const std::string& bytes) {
    auto hive = std::make_unique<Hive>();
    Decoded decoded = decode(bytes);
    hive->encoding = decoded.encoding;
    Parser(decoded.text, *hive).Run();
    return hive;
}

std::string FormatFile(Hive& hive) {
    const std::string text = formatText(hive);
    if (hive.encoding != Encoding::Utf8Bom) {
        std::string bytes = encode(text, hive.encoding);
        const Decoded back = decode(bytes);
        if (back.encoding == hive.encoding && back.text == text) return bytes;
        // Text this encoding cannot hold: UTF-8 with a byte-order mark keeps every byte.
        hive.encoding = Encoding::Utf8Bom;
    }
    return encode(text, Encoding::Utf8Bom);
}

std::map<std::string, std::map<std::string, Value>> Contents(const Hive& hive) {
    std::map<std::string, std::map<std::string, Value>> out;
    for (const Key& key : hive.Keys()) {
        if (key.dead || key.deletion) continue;
        auto& values = out[Folded(key.root) + "\\" + Folded(key.path)];
        for (const Entry& e : key.entries) {
            if (!e.line) values[Folded(e.name)] = e.value;
        }
    }
    return out;
}

}  // namespace pellumo::win32::registry
