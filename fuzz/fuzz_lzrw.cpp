// The decoder with its framing: any bytes decode or are refused, never more.
#include "assistant/oaLZRWKH.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TLzrwOutput out;
    try {
        LzrwDecompressStream(data, size, out);
    } catch (const ELzrw1KHCompressor&) {
    }
    if (size <= 0xFFFF) {
        // One block straight from the input, with the buffer the stream uses.
        std::vector<BYTE> block(data, data + size);
        std::vector<BYTE> buffer(LzrwBufferSize);
        const WORD n = Lzrw1KHDecompress(block.data(), buffer.data(), static_cast<WORD>(size));
        if (n != LzrwBadBlock && n > LzrwBufferSize) __builtin_trap();
    }
    return 0;
}
