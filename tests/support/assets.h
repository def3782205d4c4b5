// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/frames.h"

#include <cstdint>
#include <string>
#include <vector>

// DTS-HD extension substream blocks with an asset descriptor, written bit
// by bit from the standard's layout.

class BitWriter
{
public:
    void put(std::uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            m_bits.push_back(((value >> i) & 1) != 0);
    }
    std::size_t size() const { return m_bits.size(); }
    std::string bytes(std::size_t count) const
    {
        std::string out(count, '\0');
        for (std::size_t i = 0; i < m_bits.size(); ++i) {
            if (m_bits[i])
                out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
        }
        return out;
    }

private:
    std::vector<bool> m_bits;
};

// The asset of an extension substream: its coding components (the
// descriptor's extension mask), source bits, a sample rate code and
// a speaker mask.
struct Asset
{
    std::uint32_t components = 0;
    int bits = 24;
    int rateCode = 12; // 48000 Hz
    int channels = 6;
    std::uint32_t speakers = 0x000F; // C, L R, Ls Rs, LFE
};

// An extension substream block of one asset with static fields, laid out
// bit by bit as the standard has it, its header CRC right.
inline std::string AssetBlock(const Asset &asset, std::size_t size = 200)
{
    constexpr std::size_t kHeader = 40;
    BitWriter w;
    w.put(0x64582025, 32);
    w.put(0, 8); // user bits
    w.put(0, 2); // substream index
    w.put(0, 1); // narrow size fields
    w.put(kHeader - 1, 8);
    w.put(static_cast<std::uint32_t>(size - 1), 16);
    w.put(1, 1);                                               // static fields
    w.put(0, 2 + 3);                                           // reference clock, frame duration
    w.put(0, 1);                                               // no time code
    w.put(0, 3);                                               // one presentation
    w.put(0, 3);                                               // one asset
    w.put(1, 1);                                               // active substream mask
    w.put(1, 8);                                               // active asset mask
    w.put(0, 1);                                               // no mixing metadata
    w.put(static_cast<std::uint32_t>(size - kHeader - 1), 16); // asset size
    w.put(20, 9);                                              // descriptor size
    w.put(0, 3);                                               // asset index
    w.put(0, 3);                                               // no type, language or text
    w.put(static_cast<std::uint32_t>(asset.bits - 1), 5);
    w.put(static_cast<std::uint32_t>(asset.rateCode), 4);
    w.put(static_cast<std::uint32_t>(asset.channels - 1), 8);
    w.put(1, 1); // channels map to speakers
    if (asset.channels > 2)
        w.put(0, 1); // no embedded stereo
    if (asset.channels > 6)
        w.put(0, 1); // no embedded 6 channels
    w.put(1, 1);     // speaker mask present
    w.put(3, 2);     // 16 bits of it
    w.put(asset.speakers, 16);
    w.put(0, 3);     // no remapping
    w.put(0, 1 + 1); // no DRC, no dialogue normalisation
    w.put(0, 2);     // coding mode 0: components follow
    w.put(asset.components, 12);
    std::string block = w.bytes(kHeader) + std::string(size - kHeader, '\x55');
    const std::uint16_t crc = Crc16(block, 5, kHeader - 2);
    block[kHeader - 2] = static_cast<char>(crc >> 8);
    block[kHeader - 1] = static_cast<char>(crc);
    return block;
}
