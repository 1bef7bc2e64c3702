// The one text-decoding unit: what counts as UTF-8, what Windows-1252 bytes
// mean, and how UTF-16 goes to UTF-8 and back.
#include "win32/textcodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace pellumo::win32::text;
using namespace std::string_literals;

std::string Utf16Le(std::initializer_list<char16_t> units) {
    std::string out;
    for (const char16_t u : units) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

TEST(TextCodec, Utf8IsValidOnlyInItsShortestFormBelowSurrogatesAndPastU10FFFF) {
    struct Case {
        const char* what;
        std::string bytes;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"empty", "", true},
        {"ASCII with a NUL", "a\0b"s, true},
        {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", true},
        {"the last code point", "\xF4\x8F\xBF\xBF", true},
        {"U+D7FF and U+E000 beside the surrogates", "\xED\x9F\xBF\xEE\x80\x80", true},
        {"overlong two bytes", "\xC0\xAF", false},
        {"overlong two bytes, C1", "\xC1\xBF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"high surrogate", "\xED\xA0\x80", false},
        {"low surrogate", "\xED\xBF\xBF", false},
        {"surrogate pair in two sequences", "\xED\xA0\xBD\xED\xBE\xB5", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead byte F5", "\xF5\x80\x80\x80", false},
        {"lead byte FF", "\xFF", false},
        {"lone continuation byte", "a\x80", false},
        {"two-byte sequence cut at the end", "a\xC3", false},
        {"three-byte sequence cut at the end", "a\xE2\x82", false},
        {"four-byte sequence cut at the end", "a\xF0\x9F\x8E", false},
        {"three-byte sequence cut by ASCII", "\xE2\x82x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ValidUtf8(c.bytes), c.valid);
        EXPECT_EQ(ReplaceInvalidUtf8(c.bytes, "?") == c.bytes, c.valid);
    }
    // Each byte that starts no sequence is replaced on its own.
    EXPECT_EQ(ReplaceInvalidUtf8("a\xE2\x82x\xC3\xA9\xED\xA0\x80", "?"), "a??x\xC3\xA9???");
}

TEST(TextCodec, Windows1252MapsEveryByteAndItsUndefinedFiveToTheSameNumberedControls) {
    struct Case {
        const char* what;
        std::string bytes, utf8;
    };
    const std::vector<Case> cases = {
        {"ASCII", "Radio 1", "Radio 1"},
        {"Latin-1 letters", "M\xFCsik \xE9", "M\xC3\xBCsik \xC3\xA9"},
        {"euro sign and quotes", "\x80 \x93x\x94", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
        {"the last byte of the high range", "\x9F", "\xC5\xB8"},
        {"0x81", "\x81", "\xC2\x81"},
        {"0x8D", "\x8D", "\xC2\x8D"},
        {"0x8F", "\x8F", "\xC2\x8F"},
        {"0x90", "\x90", "\xC2\x90"},
        {"0x9D", "\x9D", "\xC2\x9D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FromWindows1252(c.bytes), c.utf8);
        EXPECT_EQ(ToWindows1252(c.utf8), c.bytes);
    }
    // Every byte goes out and comes back the same.
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_TRUE(ValidUtf8(FromWindows1252(all)));
    EXPECT_EQ(ToWindows1252(FromWindows1252(all)), all);
    // What the code page lacks, and bytes that are no UTF-8, become "?".
    EXPECT_EQ(ToWindows1252("\xE2\x99\xAA \xF0\x9F\x8E\xB5 \xFF"), "? ? ?");
}

TEST(TextCodec, Utf16PairsBecomeOneCharacterAndLoneSurrogatesComeBackAsTheyWere) {
    struct Case {
        const char* what;
        std::string units, utf8;
        bool valid;  // whether the UTF-8 is UTF-8 by ValidUtf8
    };
    const std::vector<Case> cases = {
        {"ASCII and Latin-1", Utf16Le({u'a', 0x00FC}), "a\xC3\xBC", true},
        {"BMP character", Utf16Le({0x266A}), "\xE2\x99\xAA", true},
        {"surrogate pair", Utf16Le({0xD83C, 0xDFB5}), "\xF0\x9F\x8E\xB5", true},
        {"the last pair", Utf16Le({0xDBFF, 0xDFFF}), "\xF4\x8F\xBF\xBF", true},
        {"lone high surrogate", Utf16Le({0xD83C, u'x'}), "\xED\xA0\xBCx", false},
        {"lone high surrogate at the end", Utf16Le({u'x', 0xD83C}), "x\xED\xA0\xBC", false},
        {"lone low surrogate", Utf16Le({0xDFB5}), "\xED\xBE\xB5", false},
        {"low before high", Utf16Le({0xDFB5, 0xD83C}), "\xED\xBE\xB5\xED\xA0\xBC", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FromUtf16Le(c.units, false), c.utf8);
        EXPECT_EQ(ValidUtf8(c.utf8), c.valid);
        EXPECT_TRUE(FitsUtf16(c.utf8));
        std::string back;
        AppendUtf16Le(back, c.utf8);
        EXPECT_EQ(back, c.units);
    }
    // A NUL ends the text only when asked; an odd last byte is no unit.
    EXPECT_EQ(FromUtf16Le(Utf16Le({u'a', 0, u'b'}), true), "a");
    EXPECT_EQ(FromUtf16Le(Utf16Le({u'a', 0, u'b'}), false), "a\0b"s);
    EXPECT_EQ(FromUtf16Le(Utf16Le({u'a'}) + "\x62", false), "a");
    // UTF-8 that would not come back the same: a byte that is no UTF-8 (it
    // goes as U+FFFD) and a high surrogate's bytes before a low one's (they
    // come back as the character of the pair).
    EXPECT_FALSE(FitsUtf16("a\xFF"));
    EXPECT_FALSE(FitsUtf16("\xED\xA0\xBC\xED\xBE\xB5"));
    std::string replaced;
    AppendUtf16Le(replaced, "a\xFF");
    EXPECT_EQ(replaced, Utf16Le({u'a', 0xFFFD}));
}

}  // namespace
