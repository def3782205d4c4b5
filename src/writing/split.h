// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameindex.h"
#include "stream/position.h"
#include "stream/progress.h"
#include "writing/safeoutput.h"
#include "writing/writejob.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarnel {

// A file name pattern with exactly one integer conversion (%d, %02d, %3i,
// %u; %% for a percent sign), as printf would fill it in.
class PartPattern
{
public:
    // None when the pattern has no integer conversion, more than one, or
    // another conversion.
    static std::optional<PartPattern> Parse(const std::string &pattern);

    std::string name(std::int64_t number) const;

private:
    std::string m_before, m_after;
    int m_width = 0;
    bool m_zeros = false;
    bool m_left = false;
};

// One part of a split: frames from...from + count, written to path. It was
// asked to start at askedSeconds and starts at startSeconds, the start of
// the first frame at or after that, or where a video frame's time was asked
// for, of the frame nearest it.
struct SplitPart
{
    std::filesystem::path path;
    std::int32_t from = 0;
    std::int32_t count = 0;
    double askedSeconds = 0;
    double startSeconds = 0;
    bool videoFrame = false;
};

// The parts of a measured stream split at the boundaries (frame numbers or
// times, in any order), numbered from 1. Each boundary goes to the frame
// its position names (see PositionFrame); boundaries at the stream's start or
// end, past it, or on a frame another boundary is on already make no part
// of their own.
std::vector<SplitPart> PlanSplit(const FrameIndex &index, std::span<const StreamPosition> boundaries,
                                 const PartPattern &pattern);

// Boundaries every interval (a frame count or a time) from the start.
std::vector<StreamPosition> EveryBoundary(const FrameIndex &index, const StreamPosition &interval);

// The job that writes the parts, each as a cut of its frames would be, all
// of them or none (see RunWriteJob). A part may not name the source.
WriteJob SplitJob(const std::shared_ptr<const StreamSource> &source, std::span<const SplitPart> parts,
                  Replace replace = Replace::Allowed);

} // namespace quarnel
