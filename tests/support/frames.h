#pragma once

#include "support/tempdir.h"

#include "stream/frameheader.h"
#include "stream/frameindex.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Real frames of the sample streams, and the blocks and packings that
// fixtures are made of.

// The frames of a sample stream, each as its bytes.
inline std::vector<std::string> SampleFrames(std::string_view name)
{
    const std::string bytes = ReadFile(SamplePath(name));
    const auto index =
        quarnel::FrameIndex::MeasureBytes({reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()});
    std::vector<std::string> frames;
    for (std::int32_t n = 0; n < index.frameCount(); ++n)
        frames.push_back(bytes.substr(static_cast<std::size_t>(index.frameOffset(n)),
                                      static_cast<std::size_t>(index.frameLength(n))));
    return frames;
}

inline std::string Join(const std::vector<std::string> &frames, std::size_t from = 0,
                        std::size_t to = static_cast<std::size_t>(-1))
{
    std::string bytes;
    for (std::size_t i = from; i < std::min(to, frames.size()); ++i)
        bytes += frames[i];
    return bytes;
}

inline std::uint16_t Crc16(const std::string &bytes, std::size_t from, std::size_t to)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = from; i < to; ++i) {
        crc ^= static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// A DTS-HD extension block of size bytes with a 16-byte header (narrow
// size fields) and its CRC; the payload tells blocks apart by seed.
inline std::string ExtensionBlock(std::size_t size, int seed = 0)
{
    constexpr std::size_t kHeader = 16;
    std::string block(size, '\0');
    block.replace(0, 4, "\x64\x58\x20\x25");
    // From byte 5: ExtSSIndex 0, HeaderSizeType 0, 8 bits of header size,
    // 16 bits of block size, the rest zero.
    const std::uint64_t bits = std::uint64_t{kHeader - 1} << 29 | std::uint64_t{size - 1} << 13;
    for (int i = 0; i < 5; ++i)
        block[5 + static_cast<std::size_t>(i)] = static_cast<char>(bits >> (32 - 8 * i));
    const std::uint16_t crc = Crc16(block, 5, kHeader - 2);
    block[kHeader - 2] = static_cast<char>(crc >> 8);
    block[kHeader - 1] = static_cast<char>(crc);
    for (std::size_t i = kHeader; i < size; ++i)
        block[i] = static_cast<char>((i * 13 + static_cast<std::size_t>(seed)) % 241);
    return block;
}

// Bytes of a 16-bit big-endian stream in another packing.
inline std::string Packed(const std::string &bytes, quarnel::Packing packing)
{
    using quarnel::Packing;
    std::string out;
    if (packing == Packing::Be16 || packing == Packing::Le16) {
        out = bytes;
    } else {
        // 14 bits of the stream in the low bits of each word, bit 13 copied
        // into the top two.
        const std::size_t bits = bytes.size() * 8;
        for (std::size_t at = 0; at < bits; at += 14) {
            unsigned word = 0;
            for (std::size_t b = at; b < at + 14; ++b) {
                const unsigned bit = b < bits ? (static_cast<unsigned char>(bytes[b / 8]) >> (7 - b % 8)) & 1 : 0;
                word = word << 1 | bit;
            }
            if (word & 0x2000)
                word |= 0xC000;
            out.push_back(static_cast<char>(word >> 8));
            out.push_back(static_cast<char>(word));
        }
    }
    if (packing == Packing::Le16 || packing == Packing::Le14) {
        for (std::size_t i = 0; i + 1 < out.size(); i += 2)
            std::swap(out[i], out[i + 1]);
    }
    return out;
}

inline std::span<const unsigned char> AsBytes(const std::string &bytes)
{
    return {reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()};
}

inline const std::vector<std::string> &Stereo48() // 1024 bytes, 48 kHz, 2.0
{
    static const auto frames = SampleFrames("tone-stereo-768k.dts");
    return frames;
}

inline const std::vector<std::string> &Stereo44() // 2048 bytes, 44.1 kHz, 2.0
{
    static const auto frames = SampleFrames("tone-stereo-44k-1411k.dts");
    return frames;
}

inline const std::vector<std::string> &Surround() // 2012 bytes, 48 kHz, 5.1
{
    static const auto frames = SampleFrames("tone-5.1-1509k.dts");
    return frames;
}

// Frames of the 5.1 core, each followed by an extension block of its own size.
inline std::string WithExtensions(const std::vector<std::size_t> &blockSizes)
{
    std::string bytes;
    for (std::size_t i = 0; i < blockSizes.size(); ++i)
        bytes += Surround()[i] + ExtensionBlock(blockSizes[i], static_cast<int>(i));
    return bytes;
}

// The first count frames, each in the packing.
inline std::string PackedFrames(const std::vector<std::string> &frames, std::size_t count, quarnel::Packing packing)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += Packed(frames[i], packing);
    return bytes;
}

// A frame whose sync word has one bit flipped: no longer a frame.
inline std::string BrokenSync(std::string frame)
{
    frame[1] = static_cast<char>(frame[1] ^ 0x10);
    return frame;
}

// The frames from..to, with those numbered in broken given a broken sync word.
inline std::string JoinBroken(const std::vector<std::string> &frames, std::size_t from, std::size_t to,
                              std::initializer_list<std::size_t> broken)
{
    std::string bytes;
    for (std::size_t i = from; i < to; ++i)
        bytes += std::find(broken.begin(), broken.end(), i) != broken.end() ? BrokenSync(frames[i]) : frames[i];
    return bytes;
}

// A 16-bit big-endian frame whose header claims size bytes: its bytes stay.
inline std::string ClaimingSize(std::string frame, int size)
{
    const int field = size - 1;
    frame[5] = static_cast<char>((frame[5] & ~3) | (field >> 12));
    frame[6] = static_cast<char>(field >> 4);
    frame[7] = static_cast<char>((frame[7] & 0x0F) | (field & 0x0F) << 4);
    return frame;
}

// count frames of 1792 bytes at 44.1 kHz: in 14-bit packing each fills the
// 2048-byte slot a DTS CD gives it. Cut from the 44.1 kHz sample's frames.
inline std::vector<std::string> CdFrames(std::size_t count)
{
    std::vector<std::string> frames;
    for (std::size_t i = 0; i < count; ++i)
        frames.push_back(ClaimingSize(Stereo44()[i % Stereo44().size()].substr(0, 1792), 1792));
    return frames;
}
