// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quarnel {

class FrameIndex;

// "000:00:00:480 (12)" for whole milliseconds counted exactly, in integers:
// samples at a rate, truncated to the millisecond; (NN) is the picture
// within the second at 25 pictures a second. The form of FormatTimeCode().
std::string FormatSampleTime(std::int64_t samples, std::int64_t rate);

// The time at which frame n starts (n == frameCount() for the end), from
// exact sample counts where the stream has them (every frame before it at
// one rate), so that a time that is a whole millisecond never shows a
// millisecond short: 45 frames of 512 samples at 48 kHz are 000:00:00:480.
std::string FrameTimeCode(const FrameIndex &index, std::int32_t n);
// The playing time of frames from up to but not including to.
std::string RangeTimeCode(const FrameIndex &index, std::int32_t from, std::int32_t to);

// The times of a cut as the window shows them: FrameTimeCode and
// RangeTimeCode where the headers were read; in a stream measured by its
// sync words alone every frame plays as long as the average, its duration
// over its frames.
std::string CutTimeCode(const FrameIndex &index, std::int32_t n);
std::string CutRangeTimeCode(const FrameIndex &index, std::int32_t from, std::int32_t to);

// A whole stream written repeats times in a row, as a join does.
struct RepeatedStream
{
    const FrameIndex *index = nullptr;
    std::int64_t repeats = 1;
};

// The playing time of the streams one after another: from exact sample
// counts where they all play at one rate.
std::string JoinedTimeCode(std::span<const RepeatedStream> streams);

} // namespace quarnel
