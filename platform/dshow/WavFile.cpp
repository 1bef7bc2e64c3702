// RIFF WAVE header reading and writing.
#include "dshow/WavFile.h"

#include <cstring>

namespace pellumo::dshow {
namespace {

// Assembles four bytes least significant first, so the bytes 10 00 00 00 give 16; Le16, Put32 and
// Put16 use the same little-endian order.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void Put32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// A walk through more chunks than this is not a recording but a trap.
constexpr int kMaxChunks = 4096;

}  // namespace

HRESULT ParseWav(const WavReader& read, uint64_t fileSize, WavInfo& info) {
    uint8_t riff[12];
    // A short or unreadable start is still sorted by its first four bytes: a file that begins with
    // "RIFF" counts as damaged, anything else as not a WAV file.
    if (fileSize < 12 || !read(0, riff, sizeof riff)) {
        uint8_t start[4] = {};
        const bool riffStart = fileSize >= 4 && read(0, start, 4) && std::memcmp(start, "RIFF", 4) == 0;
        return riffStart ? VFW_E_INVALID_FILE_FORMAT : VFW_E_UNKNOWN_FILE_TYPE;
    }
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return VFW_E_UNKNOWN_FILE_TYPE;

    bool haveFormat = false, haveData = false;
    uint8_t format[40] = {};
    uint32_t formatSize = 0;
    uint64_t offset = 12;
    // Steps chunk by chunk from just after the RIFF header and skips any chunk that is neither of
    // the two wanted. The walk ends once both are found or fewer than 8 bytes remain for another
    // chunk header.
    for (int chunks = 0; offset + 8 <= fileSize && !(haveFormat && haveData); ++chunks) {
        if (chunks == kMaxChunks) return VFW_E_INVALID_FILE_FORMAT;
        uint8_t header[8];
        if (!read(offset, header, sizeof header)) return VFW_E_INVALID_FILE_FORMAT;
        const uint32_t size = Le32(header + 4);
        const uint64_t body = offset + 8;
        if (std::memcmp(header, "fmt ", 4) == 0 && !haveFormat) {
            // The 16 bytes checked here are the PCM fields read below, and the whole chunk must
            // lie inside the file. Only the first 40 bytes are kept, which is enough for the
            // extensible layout.
            if (size < 16 || body + size > fileSize) return VFW_E_INVALID_FILE_FORMAT;
            formatSize = size < sizeof format ? size : sizeof format;
            if (!read(body, format, formatSize)) return VFW_E_INVALID_FILE_FORMAT;
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0 && !haveData) {
            // A recording cut short keeps a size beyond the end: take what is there.
            info.dataOffset = body;
            // For example, a size of 1000 with the body at 44 in a 500-byte file gives 456.
            info.dataBytes = size < fileSize - body ? size : fileSize - body;
            haveData = true;
        }
        // RIFF pads an odd chunk to even length, so a size of 15 puts the next header 16 bytes
        // after the body. The 64-bit offset keeps the sum of body and a 32-bit size from wrapping.
        offset = body + size + (size & 1);
    }
    if (!haveFormat || !haveData) return VFW_E_INVALID_FILE_FORMAT;

    uint16_t tag = Le16(format);
    if (tag == kFormatExtensible) {
        // An extensible format needs its full 40 bytes and an extension size (at offset 16) of at
        // least 22. Its sub-format is PCM only when the four bytes at offset 24 read 1; anything
        // else becomes tag 0 and is refused as unsupported.
        if (formatSize < 40 || Le16(format + 16) < 22) return VFW_E_INVALID_FILE_FORMAT;
        tag = Le32(format + 24) == kFormatPcm ? kFormatPcm : 0;
    }
    // These fields are filled before the checks, so they also hold on an unsupported-stream
    // result.
    info.channels = Le16(format + 2);
    info.rate = Le32(format + 4);
    info.blockAlign = Le16(format + 12);
    info.bits = Le16(format + 14);
    if (tag != kFormatPcm) return VFW_E_UNSUPPORTED_STREAM;
    if (info.channels < 1 || info.channels > 2) return VFW_E_UNSUPPORTED_STREAM;
    if (info.bits != 8 && info.bits != 16 && info.bits != 24 && info.bits != 32) return VFW_E_UNSUPPORTED_STREAM;
    if (info.rate < 1000 || info.rate > 384000) return VFW_E_UNSUPPORTED_STREAM;
    // For two channels of 16 bits this is 4. The earlier checks keep channels at least 1 and bits
    // at least 8, so a block alignment that passes is never zero in the division below.
    if (info.blockAlign != info.channels * info.bits / 8) return VFW_E_INVALID_FILE_FORMAT;
    // Drops a trailing partial block: 1003 bytes with a block alignment of 4 leave 1000.
    info.dataBytes -= info.dataBytes % info.blockAlign;
    return S_OK;
}

void MakeWavHeader(unsigned rate, unsigned channels, unsigned bits, uint32_t dataBytes, uint8_t header[44]) {
    const unsigned blockAlign = channels * bits / 8;
    std::memcpy(header, "RIFF", 4);
    // The RIFF size counts everything after its own first 8 bytes, which is the 36 header bytes
    // plus the data.
    Put32(header + 4, dataBytes + 36);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, kFormatPcm);
    Put16(header + 22, static_cast<uint16_t>(channels));
    Put32(header + 24, rate);
    // The byte rate, for example 44100 × 4 = 176400 for 16-bit stereo.
    Put32(header + 28, rate * blockAlign);
    Put16(header + 32, static_cast<uint16_t>(blockAlign));
    Put16(header + 34, static_cast<uint16_t>(bits));
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, dataBytes);
}

}  // namespace pellumo::dshow
