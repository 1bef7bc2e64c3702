#include "oaLZRWKH.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Every item is checked against both ends before it is carried out: a damaged
// block must never read past its stored size, copy from before its own
// output, or write past the output buffer.
WORD DecompressItems(const BYTE* Source, BYTE* Dest, WORD SourceSize) {
    size_t Y = 0;
    size_t X = 3;
    // Items start after the flag and the first control word: a shorter block
    // has none and yields nothing (its control word is never needed).
    if (SourceSize <= X) return 0;
    unsigned C = Source[1] * 256u + Source[2];
    int B = 16;
    while (X < SourceSize) {
        if (B == 0) {
            // A trailing byte where a control word would start carries no item.
            if (X + 2 > SourceSize) break;
            C = Source[X] * 256u + Source[X + 1];
            X += 2;
            B = 16;
            if (X >= SourceSize) break;  // a control word with no items after it
        }
        if ((C & 0x8000) == 0) {
            if (Y + 1 > LzrwBufferSize) return LzrwBadBlock;
            Dest[Y++] = Source[X++];
        } else {
            if (X + 2 > SourceSize) return LzrwBadBlock;
            const size_t Pos = Source[X] * 16u + Source[X + 1] / 16u;
            if (Pos == 0) {
                if (X + 4 > SourceSize) return LzrwBadBlock;
                const size_t N = Source[X + 1] * 256u + Source[X + 2] + 16u;
                if (Y + N > LzrwBufferSize) return LzrwBadBlock;
                std::memset(Dest + Y, Source[X + 3], N);
                X += 4;
                Y += N;
            } else {
                const size_t N = (Source[X + 1] % 16u) + 3u;
                if (Pos > Y || Y + N > LzrwBufferSize) return LzrwBadBlock;
                // Byte by byte: an overlapping copy repeats the pattern.
                for (size_t K = 0; K < N; ++K) Dest[Y + K] = Dest[Y - Pos + K];
                X += 2;
                Y += N;
            }
        }
        C = (C << 1) & 0xFFFF;
        --B;
    }
    return static_cast<WORD>(Y);
}

WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

}  // namespace

WORD Lzrw1KHDecompress(const BYTE* Source, BYTE* Dest, WORD SourceSize) {
    if (SourceSize == 0) return 0;
    if (Source[0] == 0x80) {
        if (SourceSize - 1u > LzrwBufferSize) return LzrwBadBlock;
        std::memcpy(Dest, Source + 1, SourceSize - 1u);
        return static_cast<WORD>(SourceSize - 1u);
    }
    return DecompressItems(Source, Dest, SourceSize);
}

void LzrwDecompressStream(const BYTE* Source, size_t SourceSize, std::vector<BYTE>& Dest, size_t MaxSize) {
    // The framing's first 4 bytes carry nothing the decoder needs.
    size_t Position = 4;
    auto Buffer = std::make_unique<BYTE[]>(LzrwBufferSize);
    for (;;) {
        WORD S = 0;
        if (Position + 2 <= SourceSize) {
            S = ReadWord(Source + Position);
            Position += 2;
        }
        if (S == 0) break;  // no more blocks: the end, as a block yielding nothing
        if (S > LzrwBufferSize || S > SourceSize - Position) {
            throw ELzrw1KHCompressor("Animation data is damaged");
        }
        const WORD Count = Lzrw1KHDecompress(Source + Position, Buffer.get(), S);
        if (Count == LzrwBadBlock) throw ELzrw1KHCompressor("Animation data is damaged");
        Position += S;
        if (Count > MaxSize || Dest.size() > MaxSize - Count) throw ELzrw1KHCompressor("Animation data is too large");
        // Grown by doubling as usual, but never past the bound.
        if (Dest.capacity() < Dest.size() + Count)
            Dest.reserve(std::min(MaxSize, std::max(Dest.capacity() * 2, Dest.size() + Count)));
        Dest.insert(Dest.end(), Buffer.get(), Buffer.get() + Count);
        if (Count != LzrwChunkSize) break;
    }
}
