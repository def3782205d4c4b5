// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/framedecoder.h"
#include "audio/overview.h"

#include <cstdint>

namespace quarnel {

// A level in the making: the largest magnitude and the sum of squares of
// what was added, every channel pooled. The waveform's columns, the detail
// strip's bars and the bars pooled for a narrower strip are all summed here.
class LevelSum
{
public:
    // Samples [begin, end) of every channel of a decoded frame.
    void add(const DecodedFrame &frame, int begin, int end);
    void add(const DecodedFrame &frame) { add(frame, 0, frame.samples); }
    // A level already summed, weighing as one sample: pooled only with
    // levels of as many samples as its own.
    void add(const OverviewColumn &level);

    // The peak, and the root of the mean square; zero when nothing was added.
    OverviewColumn level() const;

private:
    double m_peak = 0.0;
    double m_squares = 0.0;
    std::int64_t m_samples = 0;
};

} // namespace quarnel
