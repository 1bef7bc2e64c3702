// The LZRW1-KH decoder with its framing, against our builder's compressor.
#include "LzrwCompress.h"
#include "assistant/oaLZRWKH.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes AsBytes(const TLzrwOutput& out) { return Bytes(out.begin(), out.end()); }

Bytes Decode(const Bytes& block) {
    Bytes out(LzrwBufferSize);
    const WORD n = Lzrw1KHDecompress(block.data(), out.data(), static_cast<WORD>(block.size()));
    if (n == LzrwBadBlock) return {0xBA, 0xD0};
    out.resize(n);
    return out;
}

Bytes Framed(const std::vector<Bytes>& blocks) {
    Bytes out{0xDE, 0xAD, 0xBE, 0xEF};  // the first field may hold anything
    for (const Bytes& b : blocks) {
        out.push_back(static_cast<BYTE>(b.size() & 0xFF));
        out.push_back(static_cast<BYTE>(b.size() >> 8));
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

TEST(Lzrw1KHDecompress, DecodesTheItemKinds) {
    const struct {
        Bytes block;
        Bytes expected;
    } cases[] = {
        {{0x80, 0x68, 0x69}, {0x68, 0x69}},                                  // stored
        {{0x80}, {}},                                                        // stored, empty
        {{0x40, 0x20, 0x00, 0x61, 0x62, 0x00, 0x22}, {0x61, 0x62, 0x61, 0x62, 0x61, 0x62, 0x61}},  // overlapping copy
        {{0x40, 0x80, 0x00, 0x00, 0x02, 0x04, 0x41}, Bytes(532, 0x41)},      // run
        // Copies of 18 from 8 and 9 bytes back: longer than their distance.
        {{0x40, 0x00, 0x80, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x00, 0x8F},
         {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'a', 'b', 'c', 'd', 'e', 'f', 'g',
          'h', 'a', 'b'}},
        {{0x40, 0x00, 0x40, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0x00, 0x9F},
         {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'a', 'b', 'c', 'd', 'e',
          'f', 'g', 'h', 'i'}},
        {{}, {}},                                                            // size 0
        {{0x40}, {}},                                                        // compressed, size 1
        {{0x00, 0x80}, {}},                                                  // compressed, size 2
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.block), c.expected);
}

TEST(Lzrw1KHDecompress, DamagedBlocksStayInsideTheirBuffers) {
    const Bytes bad{0xBA, 0xD0};
    const Bytes cases[] = {
        {0x40, 0x80, 0x00, 0x00, 0x10},                    // copy from before the output's start
        {0x40, 0x80, 0x00, 0x00, 0x02},                    // run cut short
        {0x40, 0x80, 0x00, 0x00},                          // copy cut short
        {0x40, 0xFF, 0xFF, 0x00, 0x0F, 0xFF, 0x41, 0x00, 0x0F, 0xFF, 0x41, 0x00, 0x0F, 0xFF, 0x41,
         0x00, 0x0F, 0xFF, 0x41, 0x00, 0x0F, 0xFF, 0x41, 0x00, 0x0F, 0xFF, 0x41, 0x00, 0x0F, 0xFF, 0x41,
         0x00, 0x0F, 0xFF, 0x41, 0x00, 0x0F, 0xFF, 0x41},  // nine runs of 4111: past 32784 bytes
    };
    for (const Bytes& c : cases) EXPECT_EQ(Decode(c), bad);
    Bytes stored(40000, 0x11);
    stored[0] = 0x80;  // stored bytes beyond the output buffer
    EXPECT_EQ(Decode(stored), bad);
}

// What each block of a framed stream yields, walked by hand.
std::vector<size_t> BlockYields(const Bytes& stream) {
    std::vector<size_t> yields;
    for (size_t at = 4; at + 2 <= stream.size();) {
        const size_t size = stream[at] | (stream[at + 1] << 8);
        at += 2;
        if (size > stream.size() - at) return {};
        yields.push_back(Decode(Bytes(stream.begin() + at, stream.begin() + at + size)).size());
        at += size;
    }
    return yields;
}

TEST(LzrwDecompressStream, FramingOfFullAndPartialChunks) {
    const struct {
        size_t length;
        std::vector<size_t> yields;
    } cases[] = {
        {40000, {32768, 7232}},
        {32768, {32768, 0}},  // a multiple of 32768 needs a final block that yields nothing
        {0, {0}},
    };
    for (const auto& c : cases) {
        Bytes data(c.length);
        for (size_t i = 0; i < c.length; ++i) data[i] = static_cast<BYTE>(i * 7 / 13);
        const Bytes stream = actorbuild::CompressStream(data);
        EXPECT_EQ(BlockYields(stream), c.yields) << c.length;
        TLzrwOutput out;
        LzrwDecompressStream(stream.data(), stream.size(), out);
        EXPECT_EQ(AsBytes(out), data) << c.length;
    }
    // A block that yields exactly 32768 bytes is followed by another; any
    // other yield ends the sequence.
    Bytes full(32769, 0x33);
    full[0] = 0x80;
    const Bytes fullThenMore = Framed({full, {0x80, 1, 2}, {0x80, 9}});
    TLzrwOutput out;
    LzrwDecompressStream(fullThenMore.data(), fullThenMore.size(), out);
    EXPECT_EQ(out.size(), 32770u);
    // A compressed block of 1 or 2 bytes yields nothing, so it can close an
    // animation of exactly 32768 bytes.
    for (const Bytes& closing : {Bytes{0x40}, Bytes{0x40, 0x00}}) {
        out.clear();
        const Bytes closed = Framed({full, closing});
        LzrwDecompressStream(closed.data(), closed.size(), out);
        EXPECT_EQ(AsBytes(out), Bytes(32768, 0x33)) << closing.size();
    }
    out.clear();
    const Bytes twoBlocks = Framed({Bytes(1, 0x80), {0x80, 1, 2}});
    LzrwDecompressStream(twoBlocks.data(), twoBlocks.size(), out);
    EXPECT_TRUE(out.empty()) << "the first block yields less than 32768 bytes, so it is the last";
}

TEST(LzrwDecompressStream, RandomDataRoundTrips) {
    std::mt19937 random(20240601);
    for (int round = 0; round < 12; ++round) {
        const size_t length = std::uniform_int_distribution<size_t>(0, 200000)(random);
        Bytes data(length);
        // Mixed content: runs, repeats and noise, so that every item kind occurs.
        for (size_t i = 0; i < length;) {
            const size_t piece = std::min<size_t>(length - i, 1 + random() % 300);
            const int kind = random() % 3;
            for (size_t k = 0; k < piece; ++k, ++i) {
                data[i] = kind == 0 ? BYTE(7) : kind == 1 && i >= 40 ? data[i - 40] : BYTE(random());
            }
        }
        const Bytes stream = actorbuild::CompressStream(data);
        TLzrwOutput out;
        LzrwDecompressStream(stream.data(), stream.size(), out);
        ASSERT_EQ(AsBytes(out), data) << "length " << length;
    }
}

// Run items yield 4111 bytes from 4: a small resource could ask for
// gigabytes. The output stops at the bound, and never takes more memory.
TEST(LzrwDecompressStream, OutputBeyondTheBoundIsRefused) {
    Bytes block{0x40, 0xFF, 0x00};  // control word: eight runs
    for (int i = 0; i < 8; ++i) block.insert(block.end(), {0x00, 0x0F, 0xF0, 0x7E});  // 0x0FF0 + 16 bytes each
    ASSERT_EQ(Decode(block).size(), 32768u);
    const size_t bound = 10 * 32768;
    const struct {
        size_t blocks;
        bool fits;
    } cases[] = {{9, true}, {10, true}, {11, false}, {1000, false}};
    for (const auto& c : cases) {
        std::vector<Bytes> blocks(c.blocks, block);
        blocks.push_back({0x80});  // the closing block, yielding nothing
        const Bytes stream = Framed(blocks);
        TLzrwOutput out;
        if (c.fits) {
            LzrwDecompressStream(stream.data(), stream.size(), out, bound);
            EXPECT_EQ(AsBytes(out), Bytes(c.blocks * 32768, 0x7E)) << c.blocks;
        } else {
            try {
                LzrwDecompressStream(stream.data(), stream.size(), out, bound);
                ADD_FAILURE() << c.blocks << " blocks decoded";
            } catch (const ELzrw1KHCompressor& e) {
                EXPECT_EQ(e.Message(), "Animation data is too large");
            }
        }
        EXPECT_LE(out.capacity(), bound) << c.blocks;
    }
}

TEST(LzrwDecompressStream, DamagedFramingIsRefused) {
    TLzrwOutput out;
    const Bytes oversized = Framed({Bytes(32785, 0x80)});
    EXPECT_THROW(LzrwDecompressStream(oversized.data(), oversized.size(), out), ELzrw1KHCompressor);
    Bytes truncated = Framed({{0x80, 1, 2, 3}});
    truncated.pop_back();
    EXPECT_THROW(LzrwDecompressStream(truncated.data(), truncated.size(), out), ELzrw1KHCompressor);
    // A source that ends where a size would stand ends the sequence.
    const Bytes shortSource{1, 2, 3};
    out.clear();
    EXPECT_NO_THROW(LzrwDecompressStream(shortSource.data(), shortSource.size(), out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
