// Fuzz target: the RIFF WAVE header reader on arbitrary bytes.
#include "dshow/WavFile.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pellumo::dshow::WavInfo info;
    pellumo::dshow::ParseWav(
        [&](uint64_t offset, void* buffer, size_t count) {
            if (offset > size || count > size - offset) return false;
            std::memcpy(buffer, data + offset, count);
            return true;
        },
        size, info);
    return 0;
}
