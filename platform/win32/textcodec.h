// Text that comes from outside (files, pages, key texts, speech) in the one
// form the suite holds text in: UTF-8. One rule for each encoding, so that
// every reader agrees on what is UTF-8 and what a Windows-1252 byte means.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pellumo::win32::text {

// ---- UTF-8 ---------------------------------------------------------------------------

// The length of the UTF-8 sequence at s[i] and its code point in cp; 0 when
// no valid sequence starts there: a cut sequence, an overlong form, a
// surrogate or a value past U+10FFFF.
size_t Utf8Sequence(std::string_view s, size_t i, char32_t& cp);
bool ValidUtf8(std::string_view s);
// Each byte that starts no valid sequence becomes replacement.
std::string ReplaceInvalidUtf8(std::string_view s, std::string_view replacement);
void AppendUtf8(std::string& out, char32_t cp);

// ---- Windows-1252 --------------------------------------------------------------------

// The five bytes the code page leaves undefined (0x81 0x8D 0x8F 0x90 0x9D)
// become the control characters of the same number, as Windows converts
// them, so that such text goes back to the same bytes.
std::string FromWindows1252(std::string_view s);
// A character the code page lacks, or a byte that is no UTF-8, becomes "?".
std::string ToWindows1252(std::string_view s);

// ---- UTF-16LE ------------------------------------------------------------------------

// Code units (two bytes each; an odd last byte is not read) to UTF-8; with
// stopAtNul the text ends at the first NUL unit. A surrogate pair becomes its
// character; a surrogate without its pair becomes its own three bytes (which
// ValidUtf8 refuses), so that AppendUtf16Le gives back the same unit.
std::string FromUtf16Le(std::string_view bytes, bool stopAtNul);
// UTF-8 to UTF-16LE, appended to out: a lone surrogate's three bytes become
// that unit again, any other byte that is no UTF-8 becomes U+FFFD.
void AppendUtf16Le(std::string& out, std::string_view s);
// Whether s comes back from UTF-16 as it went in: every byte is UTF-8 (a lone
// surrogate too), and no high surrogate stands right before a low one, which
// would come back as the one character the pair makes.
bool FitsUtf16(std::string_view s);

}  // namespace pellumo::win32::text
