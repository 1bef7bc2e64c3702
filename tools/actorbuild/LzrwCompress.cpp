#include "LzrwCompress.h"

#include <algorithm>
#include <stdexcept>

namespace actorbuild {
namespace {

constexpr size_t kChunk = 32768;
constexpr size_t kMaxDistance = 4095;
constexpr size_t kMinCopy = 3;
constexpr size_t kMaxCopy = 18;
constexpr size_t kMinRun = 16;
constexpr size_t kMaxRun = 4111;
constexpr size_t kHashSize = 4096;

class BlockWriter {
public:
    BlockWriter() : FOut{0x40, 0, 0} {}

    void Literal(uint8_t b) {
        Item(false);
        FOut.push_back(b);
    }
    void Copy(size_t distance, size_t length) {
        Item(true);
        FOut.push_back(static_cast<uint8_t>(distance >> 4));
        FOut.push_back(static_cast<uint8_t>(((distance & 15) << 4) | (length - kMinCopy)));
    }
    void Run(uint8_t b, size_t length) {
        Item(true);
        const size_t n = length - kMinRun;
        FOut.push_back(0);
        FOut.push_back(static_cast<uint8_t>(n >> 8));
        FOut.push_back(static_cast<uint8_t>(n & 0xFF));
        FOut.push_back(b);
    }
    std::vector<uint8_t>& Bytes() { return FOut; }

private:
    // A control word is placed just before the first of its 16 items.
    void Item(bool set) {
        if (FItems == 16) {
            FControlAt = FOut.size();
            FOut.push_back(0);
            FOut.push_back(0);
            FItems = 0;
        }
        if (set) {
            const unsigned bit = 0x8000u >> FItems;
            FOut[FControlAt] |= static_cast<uint8_t>(bit >> 8);
            FOut[FControlAt + 1] |= static_cast<uint8_t>(bit & 0xFF);
        }
        ++FItems;
    }

    std::vector<uint8_t> FOut;
    size_t FControlAt = 1;
    int FItems = 0;
};

size_t Hash(const uint8_t* p) { return ((p[0] << 8) ^ (p[1] << 4) ^ p[2]) & (kHashSize - 1); }

size_t RunLength(const uint8_t* data, size_t at, size_t size) {
    size_t n = 1;
    while (at + n < size && n < kMaxRun && data[at + n] == data[at]) ++n;
    return n;
}

}  // namespace

std::vector<uint8_t> CompressBlock(const uint8_t* data, size_t size) {
    if (size > kChunk) throw std::invalid_argument("block larger than a chunk");
    BlockWriter writer;
    std::vector<size_t> table(kHashSize, SIZE_MAX);
    size_t at = 0;
    while (at < size) {
        const size_t run = RunLength(data, at, size);
        if (run >= kMinRun) {
            writer.Run(data[at], run);
            at += run;
            continue;
        }
        size_t length = 0, distance = 0;
        if (at + kMinCopy <= size) {
            const size_t h = Hash(data + at);
            const size_t candidate = table[h];
            table[h] = at;
            if (candidate != SIZE_MAX && at - candidate <= kMaxDistance) {
                const size_t limit = std::min(kMaxCopy, size - at);
                while (length < limit && data[candidate + length] == data[at + length]) ++length;
                distance = at - candidate;
            }
        }
        if (length >= kMinCopy) {
            writer.Copy(distance, length);
            at += length;
        } else {
            writer.Literal(data[at]);
            ++at;
        }
    }
    std::vector<uint8_t>& out = writer.Bytes();
    if (size == 0 || out.size() >= size + 1) {
        std::vector<uint8_t> stored{0x80};
        stored.insert(stored.end(), data, data + size);
        return stored;
    }
    return std::move(out);
}

std::vector<uint8_t> CompressStream(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    const uint32_t length = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(length >> (8 * i)));
    size_t at = 0;
    for (;;) {
        const size_t n = std::min(kChunk, data.size() - at);
        const std::vector<uint8_t> block = CompressBlock(data.data() + at, n);
        out.push_back(static_cast<uint8_t>(block.size() & 0xFF));
        out.push_back(static_cast<uint8_t>(block.size() >> 8));
        out.insert(out.end(), block.begin(), block.end());
        at += n;
        if (n < kChunk) break;
    }
    return out;
}

}  // namespace actorbuild
