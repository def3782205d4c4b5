// SPDX-License-Identifier: GPL-3.0-or-later
#include "writing/split.h"

#include "stream/ioerror.h"
#include "writing/writejob.h"

#include <algorithm>
#include <cmath>

namespace quarnel {

std::optional<PartPattern> PartPattern::Parse(const std::string &pattern)
{
    PartPattern parsed;
    bool found = false;
    std::string *text = &parsed.m_before;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            *text += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            *text += '%';
            ++i;
            continue;
        }
        if (found)
            return std::nullopt;
        found = true;
        std::size_t j = i + 1;
        for (; j < pattern.size() && (pattern[j] == '0' || pattern[j] == '-'); ++j)
            (pattern[j] == '0' ? parsed.m_zeros : parsed.m_left) = true;
        for (; j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])); ++j) {
            parsed.m_width = parsed.m_width * 10 + (pattern[j] - '0');
            if (parsed.m_width > 64)
                return std::nullopt;
        }
        if (j >= pattern.size() || (pattern[j] != 'd' && pattern[j] != 'i' && pattern[j] != 'u'))
            return std::nullopt;
        i = j;
        text = &parsed.m_after;
    }
    if (!found)
        return std::nullopt;
    return parsed;
}

std::string PartPattern::name(std::int64_t number) const
{
    std::string digits = std::to_string(number);
    const std::size_t width = static_cast<std::size_t>(m_width);
    if (digits.size() < width) {
        if (m_left)
            digits.append(width - digits.size(), ' ');
        else
            digits.insert(0, width - digits.size(), m_zeros ? '0' : ' ');
    }
    return m_before + digits + m_after;
}

std::vector<SplitPart> PlanSplit(const FrameIndex &index, std::span<const StreamPosition> boundaries,
                                 const PartPattern &pattern)
{
    // Each boundary's frame and the time it asked for.
    struct Start
    {
        std::int32_t frame;
        double seconds;
        bool videoFrame;
    };
    std::vector<Start> starts;
    for (const StreamPosition &boundary : boundaries) {
        if (boundary.isTime) {
            starts.push_back(
                {static_cast<std::int32_t>(PositionFrame(index, boundary)), boundary.seconds, boundary.videoFrame});
        } else if (boundary.frame > 0 && boundary.frame < index.frameCount()) {
            const auto frame = static_cast<std::int32_t>(boundary.frame);
            starts.push_back({frame, index.startTime(frame), false});
        }
    }
    std::stable_sort(starts.begin(), starts.end(), [](const auto &a, const auto &b) { return a.frame < b.frame; });
    std::erase_if(starts, [&](const auto &s) { return s.frame <= 0 || s.frame >= index.frameCount(); });
    starts.erase(
        std::unique(starts.begin(), starts.end(), [](const auto &a, const auto &b) { return a.frame == b.frame; }),
        starts.end());
    starts.insert(starts.begin(), {0, 0.0, false});

    std::vector<SplitPart> parts;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::int32_t end = i + 1 < starts.size() ? starts[i + 1].frame : index.frameCount();
        SplitPart part;
        part.path = pattern.name(static_cast<std::int64_t>(i) + 1);
        part.from = starts[i].frame;
        part.count = end - starts[i].frame;
        part.askedSeconds = starts[i].seconds;
        part.startSeconds = index.startTime(part.from);
        part.videoFrame = starts[i].videoFrame;
        parts.push_back(std::move(part));
    }
    return parts;
}

std::vector<StreamPosition> EveryBoundary(const FrameIndex &index, const StreamPosition &interval)
{
    // At most one boundary a frame, however short the interval.
    std::vector<StreamPosition> boundaries;
    if (interval.isTime) {
        if (!(interval.seconds > 0))
            return boundaries;
        const double duration = index.duration();
        for (double k = 1; k * interval.seconds < duration;) {
            const double seconds = k * interval.seconds;
            boundaries.push_back({true, 0, seconds, false});
            // The next multiple that lies past the frame this one lands on.
            const std::int32_t frame = index.frameAtOrAfter(seconds);
            if (frame >= index.frameCount())
                break;
            k = std::max(k + 1, std::floor(index.startTime(frame) / interval.seconds) + 1);
        }
    } else if (interval.frame > 0) {
        for (std::int64_t frame = interval.frame; frame < index.frameCount(); frame += interval.frame)
            boundaries.push_back({false, frame, 0.0, false});
    }
    return boundaries;
}

WriteJob SplitJob(const std::shared_ptr<const StreamSource> &source, std::span<const SplitPart> parts, Replace replace)
{
    WriteJob job;
    job.replace = replace;
    job.targetsMayNameSources = false;
    for (const SplitPart &part : parts)
        job.targets.push_back({part.path, {{source, part.from, part.count}}});
    return job;
}

} // namespace quarnel
