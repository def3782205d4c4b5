// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/framedecoder.h"
#include "stream/progress.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quarnel {

// Every frame of a stream decoded with the full decoder.
struct Verification
{
    std::int32_t frames = 0;
    std::vector<FrameRejection> rejected;
    // The walk of the frames found damaged bytes or a partial frame.
    bool damaged = false;

    // No frame rejected, no damage.
    bool passed() const { return rejected.empty() && !damaged; }
};

// Decodes every frame of a stream whose every frame was walked (measured
// with MeasureOptions::full). progress is told the bytes decoded so far of
// those of the frames, and may throw to cancel. Lets IoError and
// DecoderError through.
Verification VerifyStream(const std::filesystem::path &file, const FrameIndex &index,
                          const ProgressCallback &progress = {});

} // namespace quarnel
