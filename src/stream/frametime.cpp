// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream/frametime.h"

#include "stream/extended.h"
#include "stream/frameindex.h"
#include "stream/handybits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quarnel {

std::string FormatSampleTime(std::int64_t samples, std::int64_t rate)
{
    // Whole seconds and the rest apart, so that no count overflows.
    const std::int64_t ms = samples / rate * 1000 + samples % rate * 1000 / rate;
    const std::int64_t h = ms / 3'600'000;
    const std::int64_t m = ms / 60'000 % 60;
    const std::int64_t s = ms / 1000 % 60;
    const std::int64_t milli = ms % 1000;
    char text[128];
    std::snprintf(text, sizeof text, "%3.3lld:%2.2lld:%2.2lld:%3.3lld (%2.2lld)", static_cast<long long>(h),
                  static_cast<long long>(m), static_cast<long long>(s), static_cast<long long>(milli),
                  static_cast<long long>(milli / 40));
    return text;
}

std::optional<std::int64_t> ExactSamplesBefore(const FrameIndex &index, std::int32_t n)
{
    const auto rate = index.sampleRate();
    const auto samples = index.samplesPerFrame();
    if (!index.fromHeaders() || !rate || !samples || *rate <= 0)
        return std::nullopt;
    // One rate and one frame length throughout: then the whole stream's
    // time is exactly its frames' samples over that rate.
    const std::int64_t total = std::int64_t{index.frameCount()} * *samples;
    if (std::abs(index.duration() - static_cast<double>(total) / *rate) > 1e-9 * (1 + index.duration()))
        return std::nullopt;
    return std::int64_t{n} * *samples;
}

std::string FrameTimeCode(const FrameIndex &index, std::int32_t n)
{
    if (const auto samples = ExactSamplesBefore(index, n))
        return FormatSampleTime(*samples, *index.sampleRate());
    return FormatTimeCode(index.startTime(n));
}

std::string RangeTimeCode(const FrameIndex &index, std::int32_t from, std::int32_t to)
{
    const auto first = ExactSamplesBefore(index, from);
    const auto last = ExactSamplesBefore(index, to);
    if (first && last)
        return FormatSampleTime(*last - *first, *index.sampleRate());
    return FormatTimeCode(index.startTime(to) - index.startTime(from));
}

namespace {

double AverageFrameSeconds(const FrameIndex &index)
{
    const StreamInfo info = index.streamInfo();
    return ExtendedQuotient(info.Duration, info.Frames);
}

} // namespace

std::string CutTimeCode(const FrameIndex &index, std::int32_t n)
{
    if (index.fromHeaders())
        return FrameTimeCode(index, n);
    return FormatTimeCode(ExtendedProduct(n, AverageFrameSeconds(index)));
}

std::string CutRangeTimeCode(const FrameIndex &index, std::int32_t from, std::int32_t to)
{
    if (index.fromHeaders())
        return RangeTimeCode(index, from, to);
    const double seconds = AverageFrameSeconds(index);
    return FormatTimeCode(static_cast<double>(Extended(to) * seconds - Extended(from) * seconds));
}

} // namespace quarnel
