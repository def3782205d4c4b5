// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameheader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quarnel {

// The bytes of a 16-bit big-endian stream in a packing, and back: 14-bit
// words carry 14 bits of the stream in their low bits, bit 13 copied into
// the top two, the last word's unused bits zero. Unpack gives streamBytes
// bytes, from the packed bytes that hold them.
void PackBytes(std::span<const unsigned char> stream, Packing packing, std::vector<unsigned char> &out);
void UnpackBytes(std::span<const unsigned char> packed, Packing packing, std::size_t streamBytes,
                 std::vector<unsigned char> &out);

// The 14 bits of stream that word word of 14-bit packed bytes carries; 0
// past their end.
inline std::uint32_t Word14At(std::span<const unsigned char> packed, std::size_t word, bool littleEndian)
{
    if (2 * word + 1 >= packed.size())
        return 0;
    const unsigned high = packed[2 * word + (littleEndian ? 1 : 0)];
    const unsigned low = packed[2 * word + (littleEndian ? 0 : 1)];
    return (high << 8 | low) & 0x3FFF;
}

} // namespace quarnel
