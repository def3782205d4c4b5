// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/framelevels.h"

#include "audio/levelsum.h"

#include <algorithm>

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
            LevelSum sum;
            sum.add(frame, frame.samples * bar / bars, frame.samples * (bar + 1) / bars);
            levels[at + static_cast<std::size_t>(bar)] = sum.level();
        }
        return !stop.stop_requested();
    });
}

} // namespace quarnel
