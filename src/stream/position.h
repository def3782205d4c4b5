// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/messages.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarnel {

class FrameIndex;

// A place in a stream as a user types it: a frame number, or a time that
// stands for the first frame starting at or after it, or the time of a
// video frame, which stands for the frame boundary nearest it.
struct StreamPosition
{
    bool isTime = false;
    std::int64_t frame = 0;  // when !isTime; may lie outside the stream
    double seconds = 0.0;    // when isTime
    bool videoFrame = false; // a time that a video frame starts at
};

// The rate of the pictures a time code HH:MM:SS:FF counts: base pictures a
// second, or for NTSC rates base pictures in 1001/1000 of a second.
struct VideoRate
{
    int base = 25; // 24, 25, 30, 50 or 60
    bool ntsc = false;

    bool operator==(const VideoRate &) const = default;
};

// The rates a time code may count, as they are written: "23.976", "24",
// "25", "29.97", "50" and "59.94".
std::span<const std::string_view> VideoRateNames();
std::optional<VideoRate> ParseVideoRate(std::string_view text);

// When the picture that a time code names starts, in seconds: HH:MM:SS:FF
// counts every picture, HH:MM:SS;FF (29.97 and 59.94 only) is drop-frame,
// whose labels skip 2 (4 at 59.94) pictures at each minute but every tenth.
// None for anything else, a picture past the rate's or a dropped label.
std::optional<double> ParseTimeCode(std::string_view text, VideoRate rate);

// The picture nearest seconds at rate (of two as near, the later), when it
// starts, and its label "HH:MM:SS:FF", or drop-frame "HH:MM:SS;FF" at 29.97
// and 59.94 where dropFrame says so: what ParseTimeCode reads back.
std::int64_t NearestPicture(double seconds, VideoRate rate);
double PictureSeconds(std::int64_t picture, VideoRate rate);
std::string PictureTimeCode(std::int64_t picture, VideoRate rate, bool dropFrame = false);

// "120" or "-1" is a frame number (values past the 64-bit range saturate,
// so that they read as out of range); a value with a colon or a decimal
// point is a time [[H:]M:]S[.fff], such as "1:02.5", "0:02" or "1.0", whose
// minutes and seconds stay below 60 after a larger unit. With a video
// rate, a time code as ParseTimeCode reads it is a video frame's time.
// Anything else is none.
std::optional<StreamPosition> ParsePosition(std::string_view text, std::optional<VideoRate> rate = std::nullopt);

// Whether text has the form of a time code, so that only a rate is missing.
bool LooksLikeTimeCode(std::string_view text);

// The frame a position names: a frame number as it is, a time's first frame
// starting at or after it, a video frame's nearest frame boundary.
std::int64_t PositionFrame(const FrameIndex &index, const StreamPosition &position);

// The frame whose start lies nearest seconds (frameCount() for the end);
// of two as near, the later.
std::int32_t NearestFrame(const FrameIndex &index, double seconds);

// A place as the window's fields read it, every one alike: a time
// [[H:]M:]S[.fff] where a number alone is seconds ("24.5", "10"), or a frame
// number written as such, "#120"; with a video rate, also a time code as
// ParsePosition reads one. Anything else is none.
std::optional<StreamPosition> ParseTimeOrFrame(std::string_view text, std::optional<VideoRate> rate = std::nullopt);

// Seconds of a time [[H:]M:]S[.fff] alone, as ParsePosition reads one.
std::optional<double> ParseTime(std::string_view text);

// "1:02:03.456", or "2:03.456" below an hour: whole milliseconds as a time
// is typed.
std::string FormatTime(std::int64_t milliseconds);

// "+96.000" or "-53.333": milliseconds as reports show a difference of
// times; seconds as "10.005333".
std::string SignedMilliseconds(double milliseconds);
std::string SecondsText(double seconds);

// A video frame's time, as the frame it went to words it: "01:00:00:12 at
// 23.976 fps: frame 337838, which starts at 3600.512000 s (+0.333 ms from
// the picture)".
Message VideoFrameMessage(const FrameIndex &index, const StreamPosition &position, std::string_view typed,
                          std::string_view rate);

// The start of frame n (clamped to the stream) as a time to type: the whole
// milliseconds at or below it that still lie above the start of the frame
// before, so that typed back it names frame n again.
std::string FrameTypedTime(const FrameIndex &index, std::int32_t n);

} // namespace quarnel
