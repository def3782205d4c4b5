// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/overview.h"

#include "audio/framedecoder.h"
#include "audio/levelsum.h"
#include "audio/paralleldecoding.h"
#include "stream/extended.h"

#include <algorithm>
#include <optional>

namespace quarnel {

ColumnMap::ColumnMap(std::int32_t frames, int columns)
    : m_frames(std::max(frames, 0))
    , m_columns(std::max(columns, 1))
    , m_scale(ExtendedQuotient(m_columns, std::max(m_frames, 1)))
{
}

int ColumnMap::columnOf(std::int32_t frame) const
{
    return static_cast<int>(Trunc(Extended(frame) * m_scale));
}

std::int32_t ColumnMap::firstFrameAtOrAfter(int column) const
{
    // An estimate from the inverse, then the exact frame by the forward
    // mapping, so that both agree with the selector to the frame.
    auto frame = static_cast<std::int32_t>(std::clamp<std::int64_t>(Trunc(Extended(column) / m_scale), 0, m_frames));
    while (frame > 0 && columnOf(frame - 1) >= column)
        --frame;
    while (frame < m_frames && columnOf(frame) < column)
        ++frame;
    return frame;
}

std::pair<std::int32_t, std::int32_t> ColumnMap::framesOf(int column) const
{
    return {firstFrameAtOrAfter(column), column + 1 >= m_columns ? m_frames : firstFrameAtOrAfter(column + 1)};
}

namespace {

// Decodes up to budget frames of [first, end) in runs spread evenly over it.
bool DecodeSpread(FrameDecoder &decoder, std::int32_t first, std::int32_t end, int budget, int runs, LevelSum &level)
{
    const std::int32_t frames = end - first;
    const auto sink = [&](const DecodedFrame &frame) {
        level.add(frame);
        return true;
    };
    if (frames <= budget)
        return decoder.decode(first, frames, sink);
    runs = std::clamp(runs, 1, budget);
    const int perRun = budget / runs;
    for (int run = 0; run < runs; ++run) {
        // Each run in the middle of its share of the column.
        const std::int64_t share = std::int64_t{frames} * run / runs;
        const std::int64_t shareEnd = std::int64_t{frames} * (run + 1) / runs;
        const auto start = static_cast<std::int32_t>(first + (share + shareEnd - perRun) / 2);
        if (!decoder.decode(start, perRun, sink))
            return false;
    }
    return true;
}

} // namespace

bool ComputeOverview(const StreamSource &source, std::int32_t from, std::int32_t count, int columns,
                     const std::function<void(const std::vector<OverviewColumn> &, bool complete)> &ready,
                     std::stop_token stop, const OverviewOptions &options)
{
    const FrameIndex &index = source.index();
    from = std::clamp(from, 0, index.frameCount());
    count = std::clamp(count, 0, index.frameCount() - from);
    const ColumnMap map(count, columns);
    std::vector<OverviewColumn> levels(static_cast<std::size_t>(map.columns()));
    DecoderOptions decoderOptions;
    decoderOptions.coreOnly = true;
    decoderOptions.settleFrames = 1;

    struct Column
    {
        std::optional<OverviewColumn> level; // none for a column without a frame of its own
        bool sampled = false;                // decoded only in part
    };
    bool sampled = false; // some column was decoded only in part
    const auto pass = [&](int budget, int runs) {
        sampled = false;
        int column = 0; // the next one delivered
        return DecodeInOrder<Column>(
            source, decoderOptions, options.threads, map.columns(),
            [&](FrameDecoder &decoder, std::int64_t item) {
                const auto [first, end] = map.framesOf(static_cast<int>(item));
                Column result;
                if (first >= end || stop.stop_requested())
                    return result;
                LevelSum level;
                DecodeSpread(decoder, from + first, from + end, budget, runs, level);
                result.level = level.level();
                result.sampled = end - first > budget;
                return result;
            },
            [&](Column &&result) {
                if (stop.stop_requested())
                    return false;
                if (result.level)
                    levels[column] = *result.level;
                else if (column > 0) // a frame wider than a column: that frame's level
                    levels[column] = levels[column - 1];
                sampled = sampled || result.sampled;
                ++column;
                return true;
            });
    };
    if (!pass(std::max(options.coarseFrames, 1), 1))
        return false;
    const bool whole = !sampled;
    if (ready)
        ready(levels, whole);
    if (whole)
        return true;
    if (!pass(std::max(options.refinedFrames, 1), options.refinedRuns))
        return false;
    if (ready)
        ready(levels, true);
    return true;
}

} // namespace quarnel
