// Decoder of the LZRW1-KH animation streams of actor libraries.
#pragma once

#include "vcl/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

typedef uint8_t BYTE;
typedef uint16_t WORD;

// Output buffer size: a full chunk plus the longest item's overrun.
inline constexpr size_t LzrwChunkSize = 32768;
inline constexpr size_t LzrwBufferSize = LzrwChunkSize + 16;
// Returned for a block that would read or write outside its buffers; no
// valid block yields this many bytes.
inline constexpr WORD LzrwBadBlock = 0xFFFF;

class ELzrw1KHCompressor : public vcl::Exception {
public:
    using vcl::Exception::Exception;
};

// Decodes one block into Dest, which holds LzrwBufferSize bytes. Returns the
// number of bytes written, or LzrwBadBlock for a damaged block.
WORD Lzrw1KHDecompress(const BYTE* Source, BYTE* Dest, WORD SourceSize);

// The decoded output. Its growth leaves the new bytes as they are: the
// decoder writes each block straight into the room after the output's end,
// and clearing that room first would cost about as much as the decoding
// saves by not copying.
template <class T>
struct TUninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = TUninitializedAllocator<U>;
    };
    TUninitializedAllocator() = default;
    template <class U>
    TUninitializedAllocator(const TUninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* P) noexcept {
        ::new (static_cast<void*>(P)) U;
    }
    template <class U, class... Args>
    void construct(U* P, Args&&... A) {
        ::new (static_cast<void*>(P)) U(std::forward<Args>(A)...);
    }
};
using TLzrwOutput = std::vector<BYTE, TUninitializedAllocator<BYTE>>;

// The most one stream may yield: 64 MiB, four frames of the largest size or
// 256 frames of 512 x 512 pixels. A few hundred bytes of runs could
// otherwise ask for gigabytes.
inline constexpr size_t LzrwMaxStreamSize = size_t(64) << 20;

// Decodes the framed blocks of one resource (SourceSize bytes) and appends
// the output to Dest. A damaged stream raises ELzrw1KHCompressor with the
// message of a damaged animation, "Animation data is damaged"; one that
// would make Dest larger than MaxSize raises it with "Animation data is too
// large", and Dest never holds more than MaxSize bytes.
void LzrwDecompressStream(const BYTE* Source, size_t SourceSize, TLzrwOutput& Dest,
                          size_t MaxSize = LzrwMaxStreamSize);
