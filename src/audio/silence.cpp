// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/silence.h"

#include "audio/framelevels.h"
#include "audio/levelsum.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace quarnel {

namespace {

// A quarter of a frame on each side of a boundary.
constexpr int kBars = 4;

} // namespace

double Dbfs(double level)
{
    return level > 0 ? 20.0 * std::log10(level) : -std::numeric_limits<double>::infinity();
}

QuietBoundary FindQuietBoundary(FrameDecoder &decoder, std::int32_t around, double seconds, std::int32_t lowest,
                                std::int32_t highest, std::stop_token stop)
{
    const FrameIndex &index = decoder.index();
    const std::int32_t frames = index.frameCount();
    around = std::clamp(around, 0, frames);
    lowest = std::clamp(lowest, 0, frames);
    highest = std::clamp(highest, lowest, frames);
    // The boundaries whose time lies within seconds of around's.
    const double at = index.startTime(around);
    std::int32_t first = std::max(index.frameAtOrAfter(at - seconds), lowest);
    std::int32_t last = index.frameAtOrAfter(at + seconds);
    if (last > 0 && index.startTime(last) > at + seconds)
        --last;
    last = std::min(last, highest);
    if (first > last)
        first = last = std::clamp(around, lowest, highest);

    // The frames on either side of them.
    const std::int32_t from = std::max(first - 1, 0);
    const std::int32_t to = std::min(last + 1, frames);
    std::vector<OverviewColumn> levels;
    if (!ComputeFrameLevels(decoder, from, to - from, kBars, levels, stop))
        return {around, 0.0};

    QuietBoundary best{around, std::numeric_limits<double>::infinity()};
    for (std::int32_t b = first; b <= last; ++b) {
        LevelSum sum;
        if (b > from)
            sum.add(levels[static_cast<std::size_t>(b - from) * kBars - 1]);
        if (b < to)
            sum.add(levels[static_cast<std::size_t>(b - from) * kBars]);
        const double dbfs = Dbfs(sum.level().rms);
        const bool nearer = std::abs(b - around) < std::abs(best.frame - around);
        if (dbfs < best.dbfs || (dbfs == best.dbfs && nearer))
            best = {b, dbfs};
    }
    return best;
}

} // namespace quarnel
