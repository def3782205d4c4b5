// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream/packing.h"

#include <algorithm>
#include <cstring>

namespace quarnel {

namespace {

// Swaps the bytes of every 16-bit word, eight bytes at a time.
void SwapPairs(const unsigned char *from, unsigned char *to, std::size_t count)
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t v;
        std::memcpy(&v, from + i, 8);
        // The masks pick alternate bytes and the shifts trade each with its partner in the same
        // 16-bit lane, whatever the host's byte order.
        v = (v & 0x00FF00FF00FF00FFULL) << 8 | ((v >> 8) & 0x00FF00FF00FF00FFULL);
        std::memcpy(to + i, &v, 8);
    }
    // Callers pass an even count; an odd last byte would be left unwritten here.
    for (; i + 1 < count; i += 2) {
        to[i] = from[i + 1];
        to[i + 1] = from[i];
    }
}

// A 14-bit word in 16 bits: bit 13 copied into the top two.
inline std::uint32_t SignCopied(std::uint32_t word)
{
    word &= 0x3FFF;
    // Example: 0x2001 becomes 0xE001; 0x1FFF is unchanged.
    return word | (word & 0x2000) << 1 | (word & 0x2000) << 2;
}

} // namespace

void PackBytes(std::span<const unsigned char> stream, Packing packing, std::vector<unsigned char> &out)
{
    out.clear();
    if (packing == Packing::Be16) {
        out.assign(stream.begin(), stream.end());
        return;
    }
    if (packing == Packing::Le16) {
        out.resize((stream.size() + 1) & ~std::size_t{1}, 0);
        SwapPairs(stream.data(), out.data(), stream.size() & ~std::size_t{1});
        // 5 stream bytes give 6; the odd last byte goes second in its zero-filled pair, where a
        // little-endian word keeps its high byte.
        if (stream.size() % 2 != 0)
            out[stream.size()] = stream.back();
        return;
    }
    const bool little = packing == Packing::Le14;
    out.resize(static_cast<std::size_t>(PackedSize(static_cast<std::int64_t>(stream.size()), packing)));
    unsigned char *to = out.data();
    const auto emit = [&](std::uint32_t word) {
        word = SignCopied(word);
        to[little ? 1 : 0] = static_cast<unsigned char>(word >> 8);
        to[little ? 0 : 1] = static_cast<unsigned char>(word);
        to += 2;
    };
    // Seven bytes make four words; eight are read, so the last seven go below.
    std::size_t i = 0;
    for (; i + 8 <= stream.size(); i += 7) {
        std::uint64_t bits;
        std::memcpy(&bits, stream.data() + i, 8);
        // On a little-endian host this puts the first stream byte on top and drops the eighth,
        // leaving 56 bits in stream order.
        bits = __builtin_bswap64(bits) >> 8;
        std::uint64_t words =
            (bits >> 42 & 0x3FFF) << 48 | (bits >> 28 & 0x3FFF) << 32 | (bits >> 14 & 0x3FFF) << 16 | (bits & 0x3FFF);
        const std::uint64_t sign = words & 0x2000200020002000ULL;
        words |= sign << 1 | sign << 2;
        if (little)
            words = (words & 0x00FF00FF00FF00FFULL) << 8 | ((words >> 8) & 0x00FF00FF00FF00FFULL);
        words = __builtin_bswap64(words);
        std::memcpy(to, &words, 8);
        to += 8;
    }
    std::uint64_t bits = 0;
    int count = 0;
    // At most 7 bytes remain, 56 bits, so the 64-bit accumulator holds them all; SignCopied masks
    // off the older bits above each word.
    for (; i < stream.size(); ++i) {
        bits = bits << 8 | stream[i];
        count += 8;
        if (count >= 14) {
            count -= 14;
            emit(static_cast<std::uint32_t>(bits >> count));
        }
    }
    // Example: 3 bytes are 24 bits, one word and 10 bits left over, shifted up by 4 so the last
    // word's low bits are zero.
    if (count > 0)
        emit(static_cast<std::uint32_t>(bits << (14 - count)));
}

void UnpackBytes(std::span<const unsigned char> packed, Packing packing, std::size_t streamBytes,
                 std::vector<unsigned char> &out)
{
    out.resize(streamBytes);
    if (packing == Packing::Be16) {
        std::memcpy(out.data(), packed.data(), std::min(streamBytes, packed.size()));
        return;
    }
    if (packing == Packing::Le16) {
        const std::size_t whole = std::min(streamBytes, packed.size()) & ~std::size_t{1};
        SwapPairs(packed.data(), out.data(), whole);
        // For 5 stream bytes from 6 packed, out[4] is packed[5].
        if (whole < streamBytes && whole + 1 < packed.size())
            out[whole] = packed[whole + 1];
        return;
    }
    const bool little = packing == Packing::Le14;
    // Four words make seven bytes.
    std::size_t done = 0, i = 0;
    // Only while all 7 bytes fit in streamBytes; the rest go word by word below.
    for (; i + 8 <= packed.size() && done + 7 <= streamBytes; i += 8, done += 7) {
        std::uint64_t words;
        std::memcpy(&words, packed.data() + i, 8);
        if (little)
            words = (words & 0x00FF00FF00FF00FFULL) << 8 | ((words >> 8) & 0x00FF00FF00FF00FFULL);
        words = __builtin_bswap64(words);
        const std::uint64_t bits = (words >> 48 & 0x3FFF) << 42 | (words >> 32 & 0x3FFF) << 28
            | (words >> 16 & 0x3FFF) << 14 | (words & 0x3FFF);
        // Moved to the top and reversed, the 56 bits store as 7 bytes in stream order on a
        // little-endian host.
        const std::uint64_t bytes = __builtin_bswap64(bits << 8);
        std::memcpy(out.data() + done, &bytes, 7);
    }
    std::uint64_t bits = 0;
    int count = 0;
    // Whole bytes until streamBytes are made; the bits left over, the last word's zero padding,
    // are dropped.
    for (; i + 1 < packed.size() && done < streamBytes; i += 2) {
        bits = bits << 14 | Word14At(packed, i / 2, little);
        count += 14;
        while (count >= 8 && done < streamBytes) {
            count -= 8;
            out[done++] = static_cast<unsigned char>(bits >> count);
        }
    }
}

} // namespace quarnel
