// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/framelevels.h"

#include <algorithm>
#include <cmath>

namespace quarnel {

bool ComputeFrameLevels(FrameDecoder &decoder, std::int32_t first, std::int32_t count, int bars,
                        std::vector<OverviewColumn> &levels, std::stop_token stop)
{
    const std::int32_t frames = decoder.index().frameCount();
    first = std::clamp(first, 0, frames);
    count = std::clamp(count, 0, frames - first);
    bars = std::max(bars, 1);
    levels.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(bars), OverviewColumn{});
    if (count == 0)
        return true;
    return decoder.decode(first, count, [&](const DecodedFrame &frame) {
        const std::size_t at = static_cast<std::size_t>(frame.frame - first) * static_cast<std::size_t>(bars);
        for (int bar = 0; bar < bars; ++bar) {
            const int begin = frame.samples * bar / bars;
            const int end = frame.samples * (bar + 1) / bars;
            float peak = 0.0f;
            double squares = 0.0;
            for (const float *plane : frame.planes) {
                for (int i = begin; i < end; ++i) {
                    peak = std::max(peak, std::abs(plane[i]));
                    squares += double{plane[i]} * plane[i];
                }
            }
            const auto samples = static_cast<double>(end - begin) * static_cast<double>(frame.planes.size());
            levels[at + static_cast<std::size_t>(bar)] = {
                peak, samples > 0 ? static_cast<float>(std::sqrt(squares / samples)) : 0.0f};
        }
        return !stop.stop_requested();
    });
}

} // namespace quarnel
