// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quarnel {

class FrameIndex;

// "000:00:00:480 (12)" for whole milliseconds counted exactly: samples at a
// rate, truncated to the millisecond; (NN) is the picture within the second
// at 25 pictures a second.
std::string FormatSampleTime(std::int64_t samples, std::int64_t rate);

// The samples before frame n, when the stream plays one number of samples a
// frame at one rate throughout; none otherwise (a stream measured by its sync
// words, or one whose rate changes).
std::optional<std::int64_t> ExactSamplesBefore(const FrameIndex &index, std::int32_t n);

// The time at which frame n starts (n == frameCount() for the end), from
// exact sample counts where the stream has them, so that a time that is a
// whole millisecond never shows a millisecond short.
std::string FrameTimeCode(const FrameIndex &index, std::int32_t n);
// The playing time of frames from up to but not including to.
std::string RangeTimeCode(const FrameIndex &index, std::int32_t from, std::int32_t to);

// The times of a cut as the window shows them: FrameTimeCode and
// RangeTimeCode where the headers were read; in a stream measured by its
// sync words alone every frame plays as long as the average, its duration
// over its frames.
std::string CutTimeCode(const FrameIndex &index, std::int32_t n);
std::string CutRangeTimeCode(const FrameIndex &index, std::int32_t from, std::int32_t to);

} // namespace quarnel
