// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

class FrameIndex;

// A place in a stream as a user types it: a frame number, or a time that
// stands for the first frame starting at or after it.
struct StreamPosition
{
    bool isTime = false;
    std::int64_t frame = 0; // when !isTime; may lie outside the stream
    double seconds = 0.0;   // when isTime
};

// "120" or "-1" is a frame number (values past the 64-bit range saturate,
// so that they read as out of range); a value with a colon or a decimal
// point is a time [[H:]M:]S[.fff], such as "1:02.5", "0:02" or "1.0", whose
// minutes and seconds stay below 60 after a larger unit. Anything else is
// none.
std::optional<StreamPosition> ParsePosition(std::string_view text);

// A place as the window's fields read it, every one alike: a time
// [[H:]M:]S[.fff] where a number alone is seconds ("24.5", "10"), or a frame
// number written as such, "#120". Anything else is none.
std::optional<StreamPosition> ParseTimeOrFrame(std::string_view text);

// Seconds of a time [[H:]M:]S[.fff] alone, as ParsePosition reads one.
std::optional<double> ParseTime(std::string_view text);

// "1:02:03.456", or "2:03.456" below an hour: whole milliseconds as a time
// is typed.
std::string FormatTime(std::int64_t milliseconds);

// The start of frame n (clamped to the stream) as a time to type: the whole
// milliseconds at or below it that still lie above the start of the frame
// before, so that typed back it names frame n again.
std::string FrameTypedTime(const FrameIndex &index, std::int32_t n);

} // namespace quarnel
