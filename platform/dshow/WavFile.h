// Reading the header of a RIFF WAVE file: every size is checked against the
// file, so damaged or hostile files are refused, never overrun.
#pragma once

#include "dshow/DShow.h"

#include <cstdint>
#include <functional>

namespace pellumo::dshow {

struct WavInfo {
    unsigned rate = 0;
    unsigned channels = 0;
    unsigned bits = 0;
    unsigned blockAlign = 0;
    uint64_t dataOffset = 0;
    uint64_t dataBytes = 0;  // whole blocks only, within the file
};

// read(offset, buffer, size) fills buffer and returns false past the end.
using WavReader = std::function<bool(uint64_t offset, void* buffer, size_t size)>;

// S_OK with the PCM layout; VFW_E_UNKNOWN_FILE_TYPE for a file that is not
// RIFF WAVE, VFW_E_INVALID_FILE_FORMAT for a damaged one and
// VFW_E_UNSUPPORTED_STREAM for audio other than 8/16/24/32-bit PCM in one or two channels.
HRESULT ParseWav(const WavReader& read, uint64_t fileSize, WavInfo& info);

// The 44-byte header of a PCM WAV file with the given amount of sample data.
void MakeWavHeader(unsigned rate, unsigned channels, unsigned bits, uint32_t dataBytes, uint8_t header[44]);

}  // namespace pellumo::dshow
