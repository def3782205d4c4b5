// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameheader.h"

#include <array>
#include <filesystem>
#include <map>
#include <span>
#include <vector>

namespace quarnel {

// A DTS core frame that plays as digital silence in the stream of the frame
// it is made for: that frame's header (sample rate, channels and LFE, bit-rate
// code, samples, frame size and the other fields and flags), every subband
// of every channel without bits, the LFE at zero, an in-core XCh or X96
// extension as silent as the core where the frame has one, and zeros up to
// the frame's size. A player or receiver sees no change of format.
//
// Three things are not copied: the CRC words (the header no longer says
// they are there: the standard gives no way to compute the core's), and the
// time code and auxiliary data (the frame's own would misdescribe the
// silence; their flags are cleared).
//
// core holds the frame's core whole, as a 16-bit big-endian stream does.
// Fails with IoError, naming path, where no silent frame can match the
// frame: NoCoreToSilence (the bytes are not a DTS core), SilenceChannels (a
// user-defined channel arrangement), SilenceExtension (an in-core extension
// other than XCh and X96), SilenceTooLarge (a frame too short to hold the
// silence of its channels).
std::vector<unsigned char> SilentCore(std::span<const unsigned char> core, const std::filesystem::path &path = {});

// A silent frame as it stands in a stream.
struct SilentFrame
{
    std::vector<unsigned char> bytes; // in the stream's packing
    FrameHeader header;               // as ReadFrameHeader reads it
    // The frames it stands for carry a DTS-HD extension block, which it
    // does not: it plays at the core's quality.
    bool coreOnly = false;
};

// Silent frames for the frames of streams, each made once per header.
class SilentFrames
{
public:
    // The silent frame for frames like the one bytes begin with, whose
    // header is header: the core's silence (see SilentCore), without a
    // DTS-HD extension block, in header.packing. Fails as SilentCore does,
    // and with SilenceOddSize for a core of an odd size in 16-bit
    // little-endian packing (a DTS-HD frame's extension block made it even).
    const SilentFrame &frameFor(std::span<const unsigned char> bytes, const FrameHeader &header,
                                const std::filesystem::path &path = {});

private:
    // The silent frame's header in the stream, its packing, core only.
    using Key = std::array<unsigned char, 15>;
    std::map<Key, SilentFrame> m_frames;
    std::vector<unsigned char> m_header;
};

} // namespace quarnel
