// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/framedecoder.h"
#include "stream/progress.h"
#include "stream/streamsource.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quarnel {

// Every frame of a stream decoded with the full decoder.
struct Verification
{
    std::int32_t frames = 0;
    // The frames the decoder rejected, and the first of them as kept
    // (VerifyOptions::keep).
    std::int64_t rejected = 0;
    std::vector<FrameRejection> firstRejected;
    // The walk of the frames found damaged bytes or a partial frame.
    bool damaged = false;

    // No frame rejected, no damage.
    bool passed() const { return rejected == 0 && !damaged; }
};

struct VerifyOptions
{
    // Told each frame the decoder rejects as soon as it is known, in the
    // order of the frames: a list of any length, without holding it.
    std::function<void(const FrameRejection &)> rejected;
    // How many of the first rejections the result keeps.
    std::size_t keep = 0;
    // Told the bytes decoded so far of those of the frames; may throw to
    // cancel.
    ProgressCallback progress;
    // The threads that decode (0: one a processor) and the frames each
    // decodes at a time (0: chosen by the stream's length).
    int threads = 0;
    std::int32_t runFrames = 0;
};

// Decodes every frame of a stream whose every frame was walked (measured
// with MeasureOptions::full), through the descriptor it was measured
// through. Runs of frames are decoded on every processor, each run after
// frames that settle its decoder; the rejections are those of one decoder
// going through the stream, told in the same order. Lets IoError and
// DecoderError through.
Verification VerifyStream(const StreamSource &source, const VerifyOptions &options = {});

} // namespace quarnel
