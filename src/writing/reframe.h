// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameheader.h"
#include "stream/frameindex.h"
#include "stream/progress.h"
#include "writing/safeoutput.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarnel {

// How a job writes the frames it copies. The default writes them as they are.
struct FrameFormat
{
    bool coreOnly = false;          // leave out every frame's extension substream block
    std::optional<Packing> packing; // repack every frame bit for bit; none keeps the source's
    std::int64_t slot = 0;          // pad every frame with zeros up to this many bytes; 0: none
    bool wav = false;               // wrap the frames in a WAV file of 16-bit stereo PCM at the stream's rate
    bool dtsCd = false;             // say "DTS CD" in refusals of frames too large for their slot

    bool rewrites() const { return coreOnly || packing || slot > 0 || wav; }
};

// The format of a DTS CD for a stream: 14-bit little-endian, every frame in
// a slot of 4 bytes a sample, in a WAV file at 44100 Hz. Fails with IoError
// for a stream at another rate or without headers.
FrameFormat DtsCdFormat(const FrameIndex &index, const std::filesystem::path &path);

// Frames from...from + count of a measured stream, written repeats times.
struct FramePiece
{
    const FrameIndex *index = nullptr;
    std::filesystem::path path;
    std::int32_t from = 0;
    std::int32_t count = 0;
    std::int64_t repeats = 1;
};

// Writes the pieces one after another to destPath, every frame as format
// says. Only whole frames measured from their headers are written, each
// checked again as it is read; before anything is written, each source is
// checked to hold its frames where its index says. Fails with IoError, and
// destPath stays as it was, when a frame cannot be written as asked: a
// stream measured by the sync distance, a frame larger than its slot, an
// odd-sized frame in 16-bit little-endian packing. destPath may name a source.
void WriteFrames(const std::filesystem::path &destPath, std::span<const FramePiece> pieces, const FrameFormat &format,
                 const ProgressCallback &progress = {}, Replace replace = Replace::Allowed);

// The bytes of a 16-bit big-endian stream in a packing, and back: 14-bit
// words carry 14 bits of the stream in their low bits, bit 13 copied into
// the top two, the last word's unused bits zero. Unpack gives streamBytes
// bytes, from the packed bytes that hold them.
void PackBytes(std::span<const unsigned char> stream, Packing packing, std::vector<unsigned char> &out);
void UnpackBytes(std::span<const unsigned char> packed, Packing packing, std::size_t streamBytes,
                 std::vector<unsigned char> &out);

} // namespace quarnel
