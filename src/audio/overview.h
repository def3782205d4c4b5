// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameindex.h"
#include "stream/streamsource.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <utility>
#include <vector>

namespace quarnel {

// The level of one column of a waveform: every channel's samples pooled.
struct OverviewColumn
{
    float peak = 0.0f; // the largest magnitude, 1.0 at full scale
    float rms = 0.0f;  // the root of the mean square

    bool operator==(const OverviewColumn &) const = default;
};

// Frames map to columns as the range selector maps them to pixels of its
// track: frame f lies in column trunc(f * columns / frames), the scale
// formed in extended precision and rounded to double once.
class ColumnMap
{
public:
    ColumnMap(std::int32_t frames, int columns);

    int columns() const { return m_columns; }
    int columnOf(std::int32_t frame) const;
    // The frames of a column, [first, end); empty where a frame is wider
    // than a column.
    std::pair<std::int32_t, std::int32_t> framesOf(int column) const;

private:
    std::int32_t firstFrameAtOrAfter(int column) const;

    std::int32_t m_frames;
    int m_columns;
    double m_scale;
};

struct OverviewOptions
{
    // Frames decoded in each column of the first, quick pass, and at most
    // in each column of the refined one, spread over runs of frames that
    // follow each other. Columns of fewer frames are decoded whole.
    int coarseFrames = 1;
    int refinedFrames = 24;
    int refinedRuns = 4;
    // The threads that decode the columns (0: one a processor).
    int threads = 0;
};

// Computes the levels of a waveform of columns columns over frames
// [from, from + count) of a stream, read through the descriptor it was
// measured through: a coarse pass first, then a refined one, the columns of
// each decoded on every processor. ready is called with all columns after
// each pass (complete is true after the last). Memory is that of the
// columns, whatever the stream's length. Returns false, leaving out the
// passes not done, when stop is requested. Lets IoError and DecoderError
// through.
bool ComputeOverview(const StreamSource &source, std::int32_t from, std::int32_t count, int columns,
                     const std::function<void(const std::vector<OverviewColumn> &, bool complete)> &ready,
                     std::stop_token stop = {}, const OverviewOptions &options = {});

} // namespace quarnel
