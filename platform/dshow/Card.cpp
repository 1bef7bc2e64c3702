// The simulated card: the card-file reader, the built-in card, the status
// readings and the configured failures.
#include "dshow/Card.h"
#include "dshow/Text.h"
#include "win32/textcodec.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace pellumo::dshow {

// ---- text -----------------------------------------------------------------------

std::wstring Utf8ToWide(const std::string& text) {
    // Decodes left to right with Utf8Sequence, which gives the length of the sequence at i and its
    // code point, or 0 when the bytes there start no valid sequence; only one byte is then
    // consumed, so decoding picks up again at the next byte.
    std::wstring result;
    size_t i = 0;
    while (i < text.size()) {
        char32_t code = 0;
        const size_t length = win32::text::Utf8Sequence(text, i, code);
        if (length == 0) {
            // Not UTF-8: the byte stands for itself, as Latin-1.
            result.push_back(static_cast<wchar_t>(static_cast<unsigned char>(text[i])));
            ++i;
            continue;
        }
        result.push_back(static_cast<wchar_t>(code));
        i += length;
    }
    return result;
}

// Encodes each wide character in one to four bytes by its range. Values above U+10FFFF and
// surrogate values become U+FFFD first. Example: U+00E9 is below 0x800, so it gives 0xC0|(0xE9>>6)
// = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
std::string WideToUtf8(const std::wstring& text) {
    std::string result;
    for (wchar_t w : text) {
        uint32_t c = static_cast<uint32_t>(w);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (c >> 6)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (c >> 12)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (c >> 18)));
            result.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return result;
}

// Only A to Z change, without the locale, so keywords compare case-insensitively and the bytes of
// UTF-8 sequences pass through untouched.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Maps an errno value to a Windows-style HRESULT. A missing path and a non-directory both give
// path-not-found, and any value not listed gives E_FAIL.
HRESULT HResultFromErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EROFS: return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    case ENOMEM: return E_OUTOFMEMORY;
    case ENOSPC:
    case EDQUOT: return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    case EFBIG: return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    case EIO: return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    case EISDIR:
    case ENAMETOOLONG:
    case EINVAL: return E_INVALIDARG;
    default: return E_FAIL;
    }
}

// Makes outside text printable on one line. A backslash is doubled so that an escape in the output
// cannot be mistaken for one in the input. Every C0 control byte and DEL becomes \xNN; for
// example, ESC gives \x1b.
std::string EscapeControls(const std::string& text) {
    std::string out;
    size_t i = 0;
    auto hex = [&out](unsigned char c) {
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02x", c);
        out += code;
    };
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\\\";
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            hex(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A valid UTF-8 sequence stays as it is, unless it encodes a control
        // character of its own (U+0080..U+009F).
        char32_t code = 0;
        const size_t length = win32::text::Utf8Sequence(text, i, code);
        const bool whole = length != 0;
        const bool control = whole && code < 0xA0;
        if (!whole || control) {
            // An invalid byte is escaped on its own and the scan goes on after it. A whole C1
            // sequence has each of its bytes escaped; for example, U+0085 (C2 85) gives \xc2\x85.
            for (size_t k = 0; k < (whole ? length : 1); ++k) hex(static_cast<unsigned char>(text[i + k]));
            i += whole ? length : 1;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}

// ---- the built-in card -------------------------------------------------------------

const char* BuiltInCardText() {
    // ReadCard parses this text into every model first, so its lines are the defaults a card file
    // keeps or replaces. Crossbar pin names carry their index, and the route lines use those
    // output and input indices.
    return R"(# The built-in Pellumo Malvora card.
device capture Pellumo Malvora Video Capture
device tuner Pellumo Malvora TVTuner
device crossbar Pellumo Malvora Crossbar
device tvaudio Pellumo Malvora TVAudio
device legacy AVI Decompressor
device legacy Null Renderer
device legacy File writer
device legacy Smart Tee
device legacy WAV Dest
band 87.5 108
modes 0x3
pin capture in analogvideo Analog Video In
pin capture out video Capture
pin capture in analogaudio Analog Audio In
pin capture out audio Audio
pin tuner out analogvideo Analog Video
pin tuner out analogaudio Analog Audio
pin tvaudio in analogaudio TVAudio In
pin tvaudio out analogaudio TVAudio Out
pin crossbar in analogvideo 0: Video Tuner In
pin crossbar in analogvideo 1: Video Composite In
pin crossbar in analogvideo 2: Video SVideo In
pin crossbar in analogaudio 3: Audio Tuner In
pin crossbar in analogaudio 4: Audio Line In
pin crossbar in analogaudio 5: Audio Aux In
pin crossbar in analogaudio 6: Audio FM In
pin crossbar out analogvideo 0: Video Decoder Out
pin crossbar out analogaudio 1: Audio Decoder Out
route 0 0
route 0 1
route 0 2
route 1 3
route 1 4
route 1 5
route 1 6
station 89.3 melody
station 92.1 chord
station 95.7 beeps
station 99.9 tone
station 103.3 sweep
station 106.9 drone
offstation 6 3
)";
}

// ---- the card-file reader -------------------------------------------------------------

namespace {

// One card-file line split on blanks. The words drive the keyword checks, while rest() takes names
// with their inner spacing from the raw text.
struct Line {
    std::vector<std::string> words;
    // The text after the first n words, for names that hold blanks.
    std::string rest(const std::string& raw, size_t n) const {
        // Skips n words, each as its leading blanks and then its characters. For example, with n =
        // 2, "device capture Pellumo Malvora Video Capture" gives "Pellumo Malvora Video Capture".
        // A line with fewer than n+1 words gives an empty string.
        size_t pos = 0;
        for (size_t k = 0; k < n; ++k) {
            pos = raw.find_first_not_of(" \t", pos);
            pos = raw.find_first_of(" \t", pos);
            if (pos == std::string::npos) return {};
        }
        pos = raw.find_first_not_of(" \t", pos);
        if (pos == std::string::npos) return {};
        // Trailing blanks and a carriage return are trimmed. pos is already on a non-blank, so end
        // is at or after it.
        size_t end = raw.find_last_not_of(" \t\r");
        return raw.substr(pos, end - pos + 1);
    }
};

// Accepts decimal, or hexadecimal with a 0x prefix and at least one digit. It fails unless the
// whole text is a number no larger than max, and on failure value is left unchanged.
bool ParseUnsigned(const std::string& text, uint64_t max, uint64_t& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // strtoull would accept a sign and wrap "-1" to the largest value, so signs are refused here.
    if (text[0] == '-' || text[0] == '+') return false;
    unsigned long long v = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    // *end != '\0' rejects trailing characters such as "12k" or a bare "0x". errno catches values
    // beyond unsigned long long.
    if (errno != 0 || *end != '\0' || v > max) return false;
    value = v;
    return true;
}

// Hz as an integer, or MHz with a decimal point ("100.55") or below 1000000 ("108"), without rounding.
bool ParseFrequency(const std::string& text, uint32_t& hz) {
    const size_t dot = text.find('.');
    uint64_t value = 0;
    if (dot == std::string::npos) {
        if (!ParseUnsigned(text, 0xFFFFFFFFu, value)) return false;
        // Small whole numbers are MHz ("108"); no tuner counts single hertz that low.
        if (value < 1000000) value *= 1000000;
        // Scaling can leave 32 bits: "5000" becomes 5000000000 Hz and is refused.
        if (value > 0xFFFFFFFFu) return false;
        hz = static_cast<uint32_t>(value);
        return true;
    }
    const std::string whole = text.substr(0, dot);
    std::string fraction = text.substr(dot + 1);
    // The digit check below also rejects signs, blanks and a second point, which the split would
    // otherwise pass on.
    if (whole.empty() || fraction.empty() || fraction.size() > 6) return false;
    for (char c : whole + fraction)
        if (c < '0' || c > '9') return false;
    // Padding to six digits turns the fraction into whole hertz. For example, "100.55" becomes 100
    // and 550000, so 100550000 Hz. A seventh digit would be below 1 Hz and is refused above.
    fraction.append(6 - fraction.size(), '0');
    uint64_t mhz = 0, micro = 0;
    // 4294 is the largest whole MHz that can fit in 32 bits. The sum is still checked, because
    // 4294.967296 MHz and above pass these bounds but exceed 0xFFFFFFFF Hz.
    if (!ParseUnsigned(whole, 4294, mhz) || !ParseUnsigned(fraction, 999999, micro)) return false;
    value = mhz * 1000000 + micro;
    if (value > 0xFFFFFFFFu) return false;
    hz = static_cast<uint32_t>(value);
    return true;
}

// A known name is looked up first, and names are case-sensitive, unlike keywords. Anything else
// must be an unsigned number of up to 32 bits. It is stored bit for bit, so a value with the top
// bit set becomes a negative, failing HRESULT.
bool ParseHResult(const std::string& text, HRESULT& hr) {
    static const std::map<std::string, HRESULT> names = {
        {"S_OK", S_OK}, {"S_FALSE", S_FALSE}, {"E_FAIL", E_FAIL}, {"E_NOTIMPL", E_NOTIMPL},
        {"E_NOINTERFACE", E_NOINTERFACE}, {"E_POINTER", E_POINTER}, {"E_INVALIDARG", E_INVALIDARG},
        {"E_UNEXPECTED", E_UNEXPECTED}, {"E_OUTOFMEMORY", E_OUTOFMEMORY},
        {"VFW_E_CANNOT_RENDER", VFW_E_CANNOT_RENDER}, {"VFW_E_CANNOT_CONNECT", VFW_E_CANNOT_CONNECT},
        {"VFW_E_NOT_CONNECTED", VFW_E_NOT_CONNECTED}, {"VFW_E_NOT_FOUND", VFW_E_NOT_FOUND},
        {"REGDB_E_CLASSNOTREG", REGDB_E_CLASSNOTREG}, {"E_PROP_ID_UNSUPPORTED", E_PROP_ID_UNSUPPORTED},
        {"E_PROP_SET_UNSUPPORTED", E_PROP_SET_UNSUPPORTED}};
    auto it = names.find(text);
    if (it != names.end()) {
        hr = it->second;
        return true;
    }
    uint64_t value = 0;
    if (!ParseUnsigned(text, 0xFFFFFFFFu, value)) return false;
    hr = static_cast<HRESULT>(static_cast<uint32_t>(value));
    return true;
}

// Built once, on first use, as a function-local static. The keys are lower case, so callers look
// up the lower-cased word.
const std::map<std::string, DeviceCategory>& CategoryNames() {
    static const std::map<std::string, DeviceCategory> names = {{"capture", DeviceCategory::Capture},
                                                                {"tuner", DeviceCategory::Tuner},
                                                                {"crossbar", DeviceCategory::Crossbar},
                                                                {"tvaudio", DeviceCategory::TVAudio},
                                                                {"legacy", DeviceCategory::Legacy}};
    return names;
}

// Legacy devices have no entry here, so pin lines can only name the four card filters.
const std::map<std::string, PinOwner>& PinOwnerNames() {
    static const std::map<std::string, PinOwner> names = {{"capture", PinOwner::Capture},
                                                          {"tuner", PinOwner::Tuner},
                                                          {"tvaudio", PinOwner::TVAudio},
                                                          {"crossbar", PinOwner::Crossbar}};
    return names;
}

const std::map<std::string, MediaKind>& MediaKindNames() {
    static const std::map<std::string, MediaKind> names = {
        {"analogvideo", MediaKind::AnalogVideo}, {"analogaudio", MediaKind::AnalogAudio},
        {"video", MediaKind::Video},             {"audio", MediaKind::Audio},
        {"interleaved", MediaKind::Interleaved}, {"stream", MediaKind::Stream}};
    return names;
}

// The calls a "fail" line may name. Callers of Card::Check pass lower-case literals such as
// "setfrequency", which match because the parser lower-cases the name it reads.
bool KnownCall(const std::string& call) {
    static const char* const calls[] = {
        "render",        "renderfile",  "connect",      "disconnect",    "connectedto",       "addfilter",
        "removefilter",  "canroute",    "route",        "findinterface", "getavailablemodes", "put_mode",
        "channelminmax", "queryinterface", "setfrequency", "getstatus",  "cocreateinstance",  "setmode",
        "setfilename",   "run",         "pause",        "stop",          "bindtoobject"};
    for (const char* known : calls)
        if (call == known) return true;
    return false;
}

// The values allowed for a filter= selector. Check compares them with the filter name a caller
// puts in its FaultContext.
bool KnownFilterKind(const std::string& kind) {
    static const char* const kinds[] = {"capture",  "tuner",      "crossbar", "tvaudio", "nullrenderer",
                                        "wavdest",  "filewriter", "source",   "renderer", "legacy"};
    for (const char* known : kinds)
        if (kind == known) return true;
    return false;
}

// words[0] is "fail", words[1] the call and words[2] the answer. Every further word is a key=value
// selector, and a later selector with the same key overrides an earlier one.
bool ParseFault(const std::vector<std::string>& words, Fault& fault, std::string& error) {
    if (words.size() < 3) {
        error = "\"fail\" needs a call and an HRESULT";
        return false;
    }
    fault.call = LowerAscii(words[1]);
    if (!KnownCall(fault.call)) {
        error = "unknown call \"" + words[1] + "\"";
        return false;
    }
    if (!ParseHResult(words[2], fault.result)) {
        error = "bad HRESULT \"" + words[2] + "\"";
        return false;
    }
    for (size_t k = 3; k < words.size(); ++k) {
        const size_t eq = words[k].find('=');
        const std::string key = LowerAscii(words[k].substr(0, eq));
        // A word without = has an empty value, which every branch below refuses, so each selector
        // needs a value.
        const std::string value = eq == std::string::npos ? "" : words[k].substr(eq + 1);
        uint64_t number = 0;
        uint32_t hz = 0;
        if (key == "filter" && KnownFilterKind(LowerAscii(value))) {
            fault.filter = LowerAscii(value);
        } else if (key == "pin" && ParseUnsigned(value, 1000, number)) {
            fault.pin = static_cast<int>(number);
        } else if (key == "channel" && ParseUnsigned(value, 1000, number)) {
            fault.channel = static_cast<int>(number);
        } else if (key == "freq" && ParseFrequency(value, hz)) {
            fault.frequency = hz;
        } else if (key == "iid" && !value.empty()) {
            fault.iid = LowerAscii(value);
        } else if (key == "call" && ParseUnsigned(value, 1000000, number) && number > 0) {
            fault.callNumber = static_cast<int>(number);
        } else {
            error = "bad selector \"" + words[k] + "\"";
            return false;
        }
    }
    return true;
}

}  // namespace

// Keywords are case-insensitive, and a line whose first word starts with # is skipped. The first
// error stops the parse and leaves model partly updated, which is why ReadCard resets it. Band,
// modes and offstation overwrite; devices, stations, readings and faults append. Pins and routes
// replace the defaults on their first line and append after that.
bool ParseCardFile(const std::string& text, CardModel& model, std::string& error) {
    // Lists the file gives replace the defaults; devices and stations are only what it lists.
    bool pinsGiven[static_cast<int>(PinOwner::Count)] = {};
    bool routesGiven = false;
    std::istringstream input(text);
    std::string raw;
    int lineNumber = 0;
    auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(lineNumber) + ": " + message;
        return false;
    };
    while (std::getline(input, raw)) {
        ++lineNumber;
        // Dropping the carriage return keeps names from files with Windows line ends from ending
        // in \r.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        Line line;
        std::istringstream words(raw);
        for (std::string word; words >> word;) line.words.push_back(word);
        if (line.words.empty() || line.words[0][0] == '#') continue;
        const std::string keyword = LowerAscii(line.words[0]);
        const auto& w = line.words;
        if (keyword == "device") {
            if (w.size() < 3) return fail("\"device\" needs a category and a friendly name");
            auto it = CategoryNames().find(LowerAscii(w[1]));
            if (it == CategoryNames().end()) return fail("unknown device category \"" + w[1] + "\"");
            std::wstring name = Utf8ToWide(line.rest(raw, 2));
            // The limit counts wide characters after decoding, not bytes.
            if (name.size() > 255) return fail("friendly name longer than 255 characters");
            model.devices[static_cast<int>(it->second)].push_back(name);
        } else if (keyword == "band") {
            uint32_t low = 0, high = 0;
            if (w.size() != 3 || !ParseFrequency(w[1], low) || !ParseFrequency(w[2], high))
                return fail("\"band\" needs the lower and upper limits (Hz, or MHz with a point)");
            // Both limits are stored in a signed LONG, so anything above its maximum is refused
            // rather than turning negative.
            if (low > 0x7FFFFFFF || high > 0x7FFFFFFF) return fail("\"band\" limit above 2147483647 Hz");
            if (low > high)
                return fail("\"band\" " + w[1] + " " + w[2] + " is inverted: the lower limit comes first");
            model.bandMin = static_cast<LONG>(low);
            model.bandMax = static_cast<LONG>(high);
        } else if (keyword == "modes") {
            uint64_t mask = 0;
            if (w.size() != 2 || !ParseUnsigned(w[1], 0x7FFFFFFF, mask))
                return fail("\"modes\" needs a bit mask (0x2 is FM radio)");
            model.modes = static_cast<LONG>(mask);
        } else if (keyword == "pin") {
            if (w.size() < 5) return fail("\"pin\" needs a filter, in or out, a media type and a name");
            auto owner = PinOwnerNames().find(LowerAscii(w[1]));
            if (owner == PinOwnerNames().end()) return fail("unknown pin owner \"" + w[1] + "\"");
            const std::string direction = LowerAscii(w[2]);
            if (direction != "in" && direction != "out") return fail("pin direction must be in or out");
            auto kind = MediaKindNames().find(LowerAscii(w[3]));
            if (kind == MediaKindNames().end()) return fail("unknown media type \"" + w[3] + "\"");
            std::wstring name = Utf8ToWide(line.rest(raw, 4));
            if (name.size() > 127) return fail("pin name longer than 127 characters");
            const int index = static_cast<int>(owner->second);
            // The first pin line for an owner drops the built-in pins of that owner only; the
            // other owners keep theirs.
            if (!pinsGiven[index]) model.pins[index].clear();
            pinsGiven[index] = true;
            // At most 64 pins per owner, so every index a route line can name (0 to 63) can exist
            // in one list.
            if (model.pins[index].size() >= 64) return fail("too many pins");
            model.pins[index].push_back({direction == "in" ? PINDIR_INPUT : PINDIR_OUTPUT, kind->second, name});
        } else if (keyword == "route") {
            uint64_t out = 0, in = 0;
            if (w.size() != 3 || !ParseUnsigned(w[1], 63, out) || !ParseUnsigned(w[2], 63, in))
                return fail("\"route\" needs an output and an input index");
            // As with pins, the built-in routes are dropped only once the file gives its first
            // route.
            if (!routesGiven) model.routes.clear();
            routesGiven = true;
            // Stored as (output, input). The indices are not checked against the crossbar pins
            // here, and CrossbarFilter range-checks indices before it consults routes.
            model.routes.emplace_back(static_cast<int>(out), static_cast<int>(in));
        } else if (keyword == "station") {
            uint32_t hz = 0;
            static const char* const programmes[] = {"tone", "chord", "melody", "beeps", "sweep", "drone"};
            if (w.size() != 3 || !ParseFrequency(w[1], hz)) return fail("\"station\" needs a frequency and a programme");
            bool known = false;
            // Matches case-insensitively against the programmes that Programme can sound. The name
            // is stored in lower case so that Programme's exact comparisons find it.
            for (const char* p : programmes) known = known || LowerAscii(w[2]) == p;
            if (!known) return fail("unknown programme \"" + w[2] + "\"");
            model.stations.push_back({hz, LowerAscii(w[2])});
        } else if (keyword == "reading") {
            uint32_t hz = 0;
            uint64_t first = 0, second = 0;
            if (w.size() != 4 || !ParseFrequency(w[1], hz) || !ParseUnsigned(w[2], 0xFFFFFFFFu, first) ||
                !ParseUnsigned(w[3], 0xFFFFFFFFu, second))
                return fail("\"reading\" needs a frequency and two PLL offsets");
            // An exact reading overrides the distance rule of Card::ReadingAt, for that frequency
            // only.
            model.readings.push_back({hz, static_cast<ULONG>(first), static_cast<ULONG>(second)});
        } else if (keyword == "offstation") {
            uint64_t first = 0, second = 0;
            if (w.size() != 3 || !ParseUnsigned(w[1], 0xFFFFFFFFu, first) || !ParseUnsigned(w[2], 0xFFFFFFFFu, second))
                return fail("\"offstation\" needs two PLL offsets");
            // Used by ReadingAt when no reading matches and no station is within 100 kHz.
            model.offFirst = static_cast<ULONG>(first);
            model.offSecond = static_cast<ULONG>(second);
        } else if (keyword == "fail") {
            Fault fault;
            std::string message;
            if (!ParseFault(w, fault, message)) return fail(message);
            model.faults.push_back(fault);
        } else {
            return fail("unknown keyword \"" + w[0] + "\"");
        }
    }
    return true;
}

// ---- the card of this process ---------------------------------------------------------

namespace {

// 1 MiB, the largest card file accepted.
constexpr size_t kMaxCardFile = 1 << 20;

enum class ReadResult { Read, Unreadable, TooLarge };

// Reads at most one byte past the limit, so a huge file costs no more than
// the limit. Unreadable: why in `why`.
ReadResult ReadCardText(const std::string& path, std::string& text, std::string& why) {
    // Opened without waiting, so a pipe cannot hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return ReadResult::Unreadable;
    }
    // A pipe, a device or a folder is no card file: a pipe or a terminal
    // would make the program wait for a writer.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // When fstat itself fails, st stays zeroed, so the message falls back to "not a regular
        // file".
        why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        ::close(fd);
        return ReadResult::Unreadable;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    text.clear();
    char buffer[65536];
    ReadResult result = ReadResult::Read;
    for (;;) {
        // Asks for no more than one byte past the limit in total. For example, with 1048000 bytes
        // read, only 1048577 - 1048000 = 577 more are requested.
        const size_t want = std::min(sizeof buffer, kMaxCardFile + 1 - text.size());
        const ssize_t n = ::read(fd, buffer, want);
        // A read interrupted by a signal is retried rather than reported.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            result = ReadResult::Unreadable;
            break;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > kMaxCardFile) {
            result = ReadResult::TooLarge;
            break;
        }
    }
    ::close(fd);
    // Only a complete read leaves text behind; a failed or oversized read leaves none, so a
    // partial file is never parsed.
    if (result != ReadResult::Read) text.clear();
    return result;
}

// cardLock guards currentCard and cardError. ReadCard writes cardError and is called only with the
// lock held.
std::mutex cardLock;
std::shared_ptr<Card> currentCard;
std::string cardError;

// Builds a fresh Card on each call. The defaults come from the built-in card, then come "none", a
// card file, or nothing when PELLUMO_CARD is unset or empty.
std::shared_ptr<Card> ReadCard() {
    auto card = std::make_shared<Card>();
    auto model = std::make_shared<CardModel>();
    std::string error;
    // The built-in card gives the defaults of everything a file may leave out.
    ParseCardFile(BuiltInCardText(), *model, error);
    const char* env = std::getenv("PELLUMO_CARD");
    const std::string path = env ? env : "";
    cardError.clear();
    if (path == "none") {
        // "none" removes the devices of the four card categories but keeps the legacy devices and
        // every other default.
        for (int c = 0; c < static_cast<int>(DeviceCategory::Legacy); ++c) model->devices[c].clear();
    } else if (!path.empty()) {
        // A card file lists its own devices, stations and readings, so the built-in ones are
        // dropped. Pins, routes, band, modes and the off-station pair stay as defaults unless the
        // file gives them.
        for (auto& list : model->devices) list.clear();
        model->stations.clear();
        model->readings.clear();
        std::string text, why;
        const ReadResult read = ReadCardText(path, text, why);
        if (read == ReadResult::Unreadable) {
            error = "cannot be read: " + why;
        } else if (read == ReadResult::TooLarge) {
            error = "is larger than 1 MiB";
        } else if (!ParseCardFile(text, *model, error)) {
            // error set by the reader
        } else {
            error.clear();
        }
        // Any error leaves a default-constructed model, with no devices, pins, routes or stations,
        // rather than a half-read one. The message goes to CardError and stderr.
        if (!error.empty()) {
            // Both come from outside and may hold anything, a terminal's escape codes too.
            cardError = "card file " + EscapeControls(path) + " " + EscapeControls(error);
            std::fprintf(stderr, "pellumo: %s; no card installed\n", cardError.c_str());
            *model = CardModel();
        }
    }
    // Faults are copied into the Card because Check counts calls in them, while model is shared as
    // const.
    card->faults = model->faults;
    card->model = model;
    return card;
}

}  // namespace

// Reads the card only on the first call. Later calls share the same Card until ReloadCard replaces
// it.
std::shared_ptr<Card> CurrentCard() {
    std::lock_guard<std::mutex> guard(cardLock);
    if (!currentCard) currentCard = ReadCard();
    return currentCard;
}

// Replaces the shared card. Anyone holding the old shared_ptr keeps that Card alive and unchanged.
void ReloadCard() {
    std::lock_guard<std::mutex> guard(cardLock);
    currentCard = ReadCard();
}

// Returned as a copy, so a later reload does not change the caller's string.
std::string CardError() {
    std::lock_guard<std::mutex> guard(cardLock);
    return cardError;
}

// Faults are tried in file order. One matches when its call is equal and every selector it sets
// equals the context; an unset context field (null or -1) matches no set selector. Each match
// counts in seen. The first fault with callNumber 0, or equal to seen, gives the answer, so faults
// after it do not count this call. Example: "fail setfrequency E_FAIL call=2" passes the first
// setting, fails the second, and passes the third and later ones.
HRESULT Card::Check(const char* call, const FaultContext& context) {
    // faultLock lets filters on several threads check the same Card while seen changes.
    std::lock_guard<std::mutex> guard(faultLock);
    for (Fault& fault : faults) {
        if (fault.call != call) continue;
        if (!fault.filter.empty() && (!context.filter || fault.filter != context.filter)) continue;
        if (fault.pin >= 0 && fault.pin != context.pin) continue;
        if (fault.channel >= 0 && fault.channel != context.channel) continue;
        if (fault.frequency >= 0 && fault.frequency != context.frequency) continue;
        if (!fault.iid.empty() && (!context.iid || fault.iid != LowerAscii(context.iid))) continue;
        ++fault.seen;
        if (fault.callNumber == 0 || fault.callNumber == fault.seen) return fault.result;
    }
    return S_OK;
}

// Gives the PLL offset a status read reports after tuning to frequency. Channel 0 reads the first
// value, and any other channel reads the second.
ULONG Card::ReadingAt(uint32_t frequency, int channel) const {
    for (const Reading& reading : model->readings)
        if (reading.frequency == frequency) return channel == 0 ? reading.first : reading.second;
    // A station holds the PLL within 50 kHz of its frequency and loses it beyond.
    uint32_t nearest = 0xFFFFFFFFu;
    for (const Station& station : model->stations) {
        const uint32_t d = station.frequency > frequency ? station.frequency - frequency : frequency - station.frequency;
        if (d < nearest) nearest = d;
    }
    // Example: with a station at 89.3 MHz, tuning to 89.33 MHz gives nearest 30000. Channel 0 then
    // reads 30000/25000 = 1 and channel 1 reads 0; exactly on the station, both read 0.
    if (nearest <= 50000) return channel == 0 ? nearest / 25000 : 0;
    // From 50001 to 75000 Hz away, channel 0 reads 3, and up to 100000 Hz it reads 4; channel 1
    // reads 1 throughout.
    if (nearest <= 100000) return channel == 0 ? 3 + (nearest - 50001) / 25000 : 1;
    // With no stations, nearest stays 0xFFFFFFFF, so the off-station pair applies.
    return channel == 0 ? model->offFirst : model->offSecond;
}

}  // namespace pellumo::dshow
