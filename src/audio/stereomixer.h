// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/framedecoder.h"

#include <cstdint>
#include <vector>

struct SwrContext;

namespace quarnel {

// Mixes decoded frames of any channel arrangement down to interleaved
// stereo floats (left, right), at the frames' own rate, through
// libswresample's matrix: the same number of samples comes out as goes in.
class StereoMixer
{
public:
    StereoMixer() = default;
    ~StereoMixer();
    StereoMixer(const StereoMixer &) = delete;
    StereoMixer &operator=(const StereoMixer &) = delete;

    // Appends frame.samples stereo pairs to out.
    void mix(const DecodedFrame &frame, std::vector<float> &out);

private:
    SwrContext *m_context = nullptr;
    std::uint64_t m_mask = 0;
    int m_channels = 0;
    int m_rate = 0;
};

} // namespace quarnel
