// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/levelsum.h"

#include <algorithm>
#include <cmath>

namespace quarnel {

void LevelSum::add(const DecodedFrame &frame, int begin, int end)
{
    for (const float *plane : frame.planes) {
        for (int i = begin; i < end; ++i) {
            const double value = plane[i];
            m_peak = std::max(m_peak, std::abs(value));
            m_squares += value * value;
        }
        m_samples += end - begin;
    }
}

void LevelSum::add(const OverviewColumn &level)
{
    m_peak = std::max(m_peak, static_cast<double>(level.peak));
    m_squares += double{level.rms} * level.rms;
    ++m_samples;
}

OverviewColumn LevelSum::level() const
{
    return {static_cast<float>(m_peak),
            m_samples > 0 ? static_cast<float>(std::sqrt(m_squares / static_cast<double>(m_samples))) : 0.0f};
}

} // namespace quarnel
