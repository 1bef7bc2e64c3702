// Text helpers of the DirectShow stand-in: the interfaces speak wide strings,
// the rest of the suite UTF-8.
#pragma once

#include <string>

namespace pellumo::dshow {

std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
std::string LowerAscii(std::string text);
// Text from outside made safe to show: control characters (C0, DEL, C1) and
// bytes that are not UTF-8 become \xNN, a backslash becomes two.
std::string EscapeControls(const std::string& text);

}  // namespace pellumo::dshow
