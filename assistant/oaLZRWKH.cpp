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
                if (Pos >= 8 && Y + 24 <= LzrwBufferSize) {
                    // Eight bytes at a time, each piece's source wholly before
                    // it; the few bytes written past the item are output
                    // still to come.
                    for (size_t K = 0; K < N; K += 8) std::memcpy(Dest + Y + K, Dest + Y - Pos + K, 8);
                } else {
                    // Byte by byte: an overlapping copy repeats the pattern.
                    for (size_t K = 0; K < N; ++K) Dest[Y + K] = Dest[Y - Pos + K];
                }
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

namespace {

// Makes room for Need bytes: grown by doubling as usual, but never past the bound.
void Reserve(TLzrwOutput& Dest, size_t Need, size_t MaxSize) {
    if (Dest.capacity() < Need) Dest.reserve(std::min(MaxSize, std::max(Dest.capacity() * 2, Need)));
}

[[noreturn]] void Damaged() { throw ELzrw1KHCompressor("Animation data is damaged"); }

}  // namespace

void LzrwDecompressStream(const BYTE* Source, size_t SourceSize, TLzrwOutput& Dest, size_t MaxSize) {
    // The framing's first 4 bytes carry nothing the decoder needs.
    size_t Position = 4;
    // A block near the bound is decoded aside first: Dest never grows past it.
    std::unique_ptr<BYTE[]> Aside;
    for (;;) {
        WORD S = 0;
        if (Position + 2 <= SourceSize) {
            S = ReadWord(Source + Position);
            Position += 2;
        }
        if (S == 0) break;  // no more blocks: the end, as a block yielding nothing
        if (S > LzrwBufferSize || S > SourceSize - Position) Damaged();
        const size_t Start = Dest.size();
        WORD Count;
        if (Start <= MaxSize && MaxSize - Start >= LzrwBufferSize) {
            // Straight into the output, which has a whole buffer's room after its end.
            Reserve(Dest, Start + LzrwBufferSize, MaxSize);
            Dest.resize(Start + LzrwBufferSize);
            Count = Lzrw1KHDecompress(Source + Position, Dest.data() + Start, S);
            Dest.resize(Start + (Count == LzrwBadBlock ? 0 : Count));
            if (Count == LzrwBadBlock) Damaged();
        } else {
            if (!Aside) Aside = std::make_unique_for_overwrite<BYTE[]>(LzrwBufferSize);
            Count = Lzrw1KHDecompress(Source + Position, Aside.get(), S);
            if (Count == LzrwBadBlock) Damaged();
            if (Count > MaxSize || Start > MaxSize - Count) throw ELzrw1KHCompressor("Animation data is too large");
            Reserve(Dest, Start + Count, MaxSize);
            Dest.insert(Dest.end(), Aside.get(), Aside.get() + Count);
        }
        Position += S;
        if (Count != LzrwChunkSize) break;
    }
}
