// UTF-8 validity, Windows-1252 and UTF-16LE in one place.
#include "win32/textcodec.h"

#include <cstdint>

namespace pellumo::win32::text {
namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252 (the undefined five
// are the control characters of the same number).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The full range 0xD800..0xDFFF covers both halves of a pair; with surrogates false, sequence
// refuses any three-byte form that lands in it.
bool isSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }
bool isHighSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDBFF; }
bool isLowSurrogate(char32_t cp) { return cp >= 0xDC00 && cp <= 0xDFFF; }

// As Utf8Sequence, but a surrogate's three bytes count as a sequence: the
// form a lone UTF-16 surrogate takes on its way through UTF-8.
size_t sequence(std::string_view s, size_t i, bool surrogates, char32_t& cp) {
    // Past the end this gives 0, which fails cont (0 & 0xC0 is not 0x80), so a sequence cut short
    // by the end of s returns 0 instead of reading beyond it.
    const auto byte = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const auto cont = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
    const unsigned b0 = byte(i);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    // Lead bytes 0xC0 and 0xC1 are left out because they only give values below 0x80, the overlong
    // forms: C0 80 would be U+0000.
    if (b0 >= 0xC2 && b0 <= 0xDF && cont(i + 1)) {
        cp = ((b0 & 0x1F) << 6) | (byte(i + 1) & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && cont(i + 1) && cont(i + 2)) {
        cp = ((b0 & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
        // E0 80 80 gives 0, below 0x800, so it is refused as overlong; ED A0 80 gives 0xD800,
        // which passes only when surrogates is true.
        if (cp < 0x800 || (!surrogates && isSurrogate(cp))) return 0;
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        cp = ((b0 & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6) | (byte(i + 3) & 0x3F);
        // F0 80 80 80 is overlong (0), and F4 90 80 80 gives 0x110000, past the last code point;
        // both return 0.
        if (cp < 0x10000 || cp > 0x10FFFF) return 0;
        return 4;
    }
    return 0;
}

}  // namespace

// ---- UTF-8 ---------------------------------------------------------------------------

size_t Utf8Sequence(std::string_view s, size_t i, char32_t& cp) { return sequence(s, i, false, cp); }

bool ValidUtf8(std::string_view s) {
    char32_t cp = 0;
    // An empty string has no sequence to fail, so it counts as valid.
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8Sequence(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string ReplaceInvalidUtf8(std::string_view s, std::string_view replacement) {
    std::string out;
    out.reserve(s.size());
    char32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8Sequence(s, i, cp);
        if (n == 0) {
            out += replacement;
            // Moving on by one byte lets a good sequence right after a bad one survive: E2 82 41
            // gives replacement, replacement, then "A".
            ++i;
        } else {
            out.append(s, i, n);
            i += n;
        }
    }
    return out;
}

// Surrogates are not refused here: 0xD800 gives ED A0 80, the three bytes FromUtf16Le writes for a
// lone unit. For example, U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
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

// ---- Windows-1252 --------------------------------------------------------------------

std::string FromWindows1252(std::string_view s) {
    std::string out;
    // Bytes of 0x80 and above grow to two or three bytes, so a quarter more is reserved up front;
    // the string still grows past that if needed.
    out.reserve(s.size() + s.size() / 4);
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        // 0xA0..0xFF keep their value as the code point, and only 0x80..0x9F go through the table:
        // 0x80 gives U+20AC, written as three bytes.
        AppendUtf8(out, b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : b);
    }
    return out;
}

std::string ToWindows1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    char32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8Sequence(s, i, cp);
        // A bad byte moves on by one and yields one "?", so each byte that starts no sequence
        // costs exactly one output byte.
        i += n == 0 ? 1 : n;
        char byte = '?';
        if (n != 0 && (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))) {
            byte = static_cast<char>(cp);
        } else if (n != 0) {
            // All 32 entries are scanned. U+2122 matches at k = 25 and gives 0x99; U+0081 matches
            // its own entry and goes back to 0x81; U+0085 is in no entry and stays "?".
            for (unsigned k = 0; k < 32; ++k) {
                if (kCp1252High[k] == cp) byte = static_cast<char>(0x80 + k);
            }
        }
        out += byte;
    }
    return out;
}

// ---- UTF-16LE ------------------------------------------------------------------------

std::string FromUtf16Le(std::string_view bytes, bool stopAtNul) {
    // An odd last byte is dropped by the division: 5 bytes give 2 units.
    const size_t units = bytes.size() / 2;
    std::string out;
    out.reserve(units);
    const auto unit = [&](size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * k]) | (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
    };
    for (size_t k = 0; k < units; ++k) {
        char32_t u = unit(k);
        if (u == 0 && stopAtNul) break;
        // Only a high unit followed by a low one is joined. D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = U+1F600. A low unit, or a high one at the end, stays alone and AppendUtf8
        // writes it as three bytes.
        if (isHighSurrogate(u) && k + 1 < units && isLowSurrogate(unit(k + 1))) {
            u = 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
            ++k;
        }
        AppendUtf8(out, u);
    }
    return out;
}

void AppendUtf16Le(std::string& out, std::string_view s) {
    out.reserve(out.size() + 2 * s.size());
    const auto put = [&](char32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    char32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        // With surrogates true, the three bytes of a lone surrogate decode to that unit, so it
        // goes back as the same two bytes.
        const size_t n = sequence(s, i, true, cp);
        if (n == 0) {
            cp = 0xFFFD;
            ++i;
        } else {
            i += n;
        }
        // For U+1F600, cp - 0x10000 is 0xF600; 0xF600 >> 10 is 0x3D, giving D83D, and 0xF600 &
        // 0x3FF is 0x200, giving DE00.
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
}

bool FitsUtf16(std::string_view s) {
    char32_t cp = 0;
    bool high = false;
    for (size_t i = 0; i < s.size();) {
        const size_t n = sequence(s, i, true, cp);
        if (n == 0) return false;
        // A lone high unit followed by a lone low one would be read back as one character, so the
        // text does not come back as it went in; high is reset after every sequence.
        if (high && isLowSurrogate(cp)) return false;
        high = isHighSurrogate(cp);
        i += n;
    }
    return true;
}

}  // namespace pellumo::win32::text
