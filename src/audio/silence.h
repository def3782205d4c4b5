// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/framedecoder.h"

#include <cstdint>
#include <stop_token>

namespace quarnel {

// A frame boundary, the one before frame (frameCount() for the end), and how
// loud the sound is there.
struct QuietBoundary
{
    std::int32_t frame = 0;
    double dbfs = 0.0; // the RMS level around it in dB below full scale; -infinity for digital silence
};

// The boundary within seconds of the one before frame around, and within
// [lowest, highest], where the sound is quietest: each boundary judged by the
// RMS of the quarter frame before it and the quarter frame after it, every
// channel pooled. Of boundaries equally quiet, the nearest to around. An edit
// belongs in a silent passage: there a cut or a join makes no click. Returns
// around itself when stop is requested. Lets IoError through.
QuietBoundary FindQuietBoundary(FrameDecoder &decoder, std::int32_t around, double seconds, std::int32_t lowest,
                                std::int32_t highest, std::stop_token stop = {});

// A level as dB below full scale: 20 log10(level), -infinity for 0.
double Dbfs(double level);

} // namespace quarnel
