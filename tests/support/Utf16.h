// UTF-8 text as the bytes of a UTF-16LE file with its byte-order mark, and
// back: how tests build registry files as the Registry Editor writes them.
#pragma once

#include <cstdint>
#include <string>

namespace pellumo::testing {

inline std::string Utf16LeFile(const std::string& utf8) {
    std::string out = "\xFF\xFE";
    const auto put = [&](uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

// The text of a UTF-16LE file (after its byte-order mark), for characters of
// the Basic Multilingual Plane.
inline std::string Utf16LeText(const std::string& file) {
    std::string out;
    for (size_t i = 2; i + 1 < file.size(); i += 2) {
        const uint32_t u = static_cast<unsigned char>(file[i]) | (static_cast<unsigned char>(file[i + 1]) << 8);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

}  // namespace pellumo::testing
