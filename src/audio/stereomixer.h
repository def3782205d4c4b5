// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/framedecoder.h"
#include "audio/sampleconverter.h"

#include <vector>

namespace quarnel {

// Mixes decoded frames of any channel arrangement down to interleaved
// stereo floats (left, right), at the frames' own rate, through
// libswresample's matrix (the centre and surrounds at -3 dB, as FFmpeg
// mixes): the same number of samples comes out as goes in.
class StereoMixer
{
public:
    // Appends frame.samples stereo pairs to out.
    void mix(const DecodedFrame &frame, std::vector<float> &out);

private:
    SampleConverter m_converter;
};

} // namespace quarnel
