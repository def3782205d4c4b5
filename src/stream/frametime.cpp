// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream/frametime.h"

#include "stream/extended.h"
#include "stream/frameindex.h"
#include "stream/handybits.h"

#include <cstdio>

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

std::string FrameTimeCode(const FrameIndex &index, std::int32_t n)
{
    if (const auto start = index.samplesBefore(n))
        return FormatSampleTime(start->samples, start->rate);
    return FormatTimeCode(index.startTime(n));
}

std::string RangeTimeCode(const FrameIndex &index, std::int32_t from, std::int32_t to)
{
    const auto first = index.samplesBefore(from);
    const auto last = index.samplesBefore(to);
    if (first && last)
        return FormatSampleTime(last->samples - first->samples, last->rate);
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

std::string JoinedTimeCode(std::span<const RepeatedStream> streams)
{
    std::int64_t samples = 0, rate = 0;
    bool exact = true;
    double seconds = 0;
    for (const RepeatedStream &stream : streams) {
        const FrameIndex &index = *stream.index;
        seconds += index.duration() * static_cast<double>(stream.repeats);
        const auto whole = index.samplesBefore(index.frameCount());
        std::int64_t repeated = 0;
        exact = exact && whole && (rate == 0 || whole->rate == rate)
            && !__builtin_mul_overflow(whole->samples, stream.repeats, &repeated)
            && !__builtin_add_overflow(samples, repeated, &samples);
        if (exact)
            rate = whole->rate;
    }
    if (exact && rate > 0)
        return FormatSampleTime(samples, rate);
    return FormatTimeCode(seconds);
}

} // namespace quarnel
