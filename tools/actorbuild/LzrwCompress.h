// Our LZRW1-KH compressor and the block framing that the assistant's decoder
// reads: a 4-byte field (the data length), then per chunk of 32768 bytes a
// 16-bit stored size and the block; the last block yields fewer than 32768
// bytes, so a length that is a multiple of 32768 ends with an empty block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace actorbuild {

// One block for at most 32768 bytes: compressed, or stored when that is
// not smaller.
std::vector<uint8_t> CompressBlock(const uint8_t* data, size_t size);

std::vector<uint8_t> CompressStream(const std::vector<uint8_t>& data);

}  // namespace actorbuild
