// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameheader.h"
#include "stream/frameindex.h"
#include "stream/progress.h"
#include "writing/safeoutput.h"
#include "writing/writejob.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarnel {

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
// says: a write job of one target (see RunWriteJob).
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
