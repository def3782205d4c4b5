// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameindex.h"
#include "stream/ioerror.h"
#include "stream/progress.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quarnel {

class InputFile;
class SafeOutput;

// What a copy of frames found where the measurement promised a frame.
enum class FrameFault {
    NoFrame,       // no valid frame header: damage, or a changed file
    PackingChange, // a frame of another packing
    SizeDiffers,   // a frame of another size than was measured
};

// A copy of frames stopped because the file does not hold what its index
// says, at offset: what was found there, in frame frame of the index.
class FrameCheckError : public IoError
{
public:
    FrameCheckError(FrameFault fault, std::int64_t offset, std::int32_t frame, std::filesystem::path path,
                    std::int64_t expected = 0, std::int64_t found = 0, Packing packing = Packing::Be16,
                    Packing foundPacking = Packing::Be16);

    FrameFault fault() const noexcept { return m_fault; }
    std::int64_t offset() const noexcept { return m_offset; }
    std::int32_t frame() const noexcept { return m_frame; }
    // SizeDiffers: the measured and the found size; PackingChange: the packings.
    std::int64_t expectedSize() const noexcept { return m_expected; }
    std::int64_t foundSize() const noexcept { return m_found; }
    Packing packing() const noexcept { return m_packing; }
    Packing foundPacking() const noexcept { return m_foundPacking; }

private:
    FrameFault m_fault;
    std::int64_t m_offset;
    std::int32_t m_frame;
    std::int64_t m_expected, m_found;
    Packing m_packing, m_foundPacking;
};

// Copies frames of a measured stream to an output, reading their headers as
// their bytes pass through: every frame written has a valid header in the
// stream's packing and the size its index gives, and is followed by the
// next frame or the end of the file, as the index has it. Anything else
// stops the copy with a FrameCheckError before its bytes could count: the
// output is only ever committed after the whole copy. Each byte is read once.
class FrameCopier
{
public:
    FrameCopier(const ProgressCallback &progress, std::int64_t total);
    ~FrameCopier();

    // Copies count frames from frame from on (as many as there are), leaving
    // out bytes between frames that the index knows to be damaged.
    void copy(InputFile &source, const FrameIndex &index, std::int32_t from, std::int32_t count, SafeOutput &output);

private:
    class Run;

    ProgressCallback m_progress;
    std::int64_t m_total;
    std::int64_t m_done = 0;
    std::unique_ptr<unsigned char[]> m_buffer;
    std::vector<unsigned char> m_pending; // small runs' bytes, gathered for one write
};

} // namespace quarnel
