/*
 * Reads and writes the places a user types in a stream: frame numbers, times [[H:]M:]S[.fff] and
 * video time codes. ParsePosition and ParseTimeOrFrame are two front ends over the same pieces,
 * ParseFrameNumber, ParseTime and ParseTimeCode, and both yield a StreamPosition that
 * PositionFrame later resolves against a FrameIndex. PictureTimeCode, FormatTime and
 * FrameTypedTime write texts in the forms these parsers read back, so a value shown can be typed
 * again.
 */
#include "stream/position.h"

#include "stream/frameindex.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace quarnel {

namespace {

bool AllDigits(std::string_view text)
{
    // The empty text has no digits, so "" and a lone "-" fail.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::int64_t> ParseFrameNumber(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    if (!AllDigits(text))
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // from_chars leaves magnitude at 0 when out of range, so that case is set to the limit
    // explicitly; "-99999999999999999999" gives minus the 64-bit maximum.
    if (error == std::errc::result_out_of_range || magnitude > kMax)
        magnitude = kMax;
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

// Digits, then optionally a point and more digits; no sign, no exponent,
// which from_chars alone would take.
std::optional<double> ParseSeconds(std::string_view text)
{
    const std::size_t point = text.find('.');
    // Both sides of the point must hold digits: "12." and ".5" fail, as does a second point.
    if (!AllDigits(text.substr(0, point)) || (point != std::string_view::npos && !AllDigits(text.substr(point + 1))))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

struct NamedRate
{
    std::string_view name;
    VideoRate rate;
};

// NTSC rates keep the whole-number base and set the flag: "29.97" is base 30.
constexpr std::array kVideoRates{
    NamedRate{"23.976", {24, true}}, NamedRate{"24", {24, false}}, NamedRate{"25", {25, false}},
    NamedRate{"29.97", {30, true}},  NamedRate{"50", {50, false}}, NamedRate{"59.94", {60, true}},
};

// Built at compile time so that VideoRateNames can hand out a span over static storage.
constexpr std::array<std::string_view, kVideoRates.size()> kVideoRateNames = [] {
    std::array<std::string_view, kVideoRates.size()> names;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = kVideoRates[i].name;
    return names;
}();

// A field of digits no wider than a time code's hours need.
std::optional<std::int64_t> TimeCodeField(std::string_view text)
{
    std::int64_t value = 0;
    // Six digits at most keep the int64 conversion and the picture count computed from hours far
    // from overflow.
    if (!AllDigits(text) || text.size() > 6
        || std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return std::nullopt;
    return value;
}

} // namespace

std::span<const std::string_view> VideoRateNames()
{
    return kVideoRateNames;
}

std::optional<VideoRate> ParseVideoRate(std::string_view text)
{
    for (const NamedRate &named : kVideoRates) {
        if (named.name == text)
            return named.rate;
    }
    return std::nullopt;
}

bool LooksLikeTimeCode(std::string_view text)
{
    // Either separator counts; empty or over-long fields pass here and fail in ParseTimeCode.
    return std::count(text.begin(), text.end(), ':') + std::count(text.begin(), text.end(), ';') == 3
        && text.find_first_not_of("0123456789:;") == std::string_view::npos;
}

std::optional<double> ParseTimeCode(std::string_view text, VideoRate rate)
{
    if (!LooksLikeTimeCode(text))
        return std::nullopt;
    // HH:MM:SS then : or ; and FF.
    const std::size_t last = text.find_last_of(":;");
    // Only the last separator may be ';': "01:00;00:00" is none.
    if (text.substr(0, last).find(';') != std::string_view::npos)
        return std::nullopt;
    const bool dropFrame = text[last] == ';';
    std::array<std::int64_t, 4> fields{};
    std::size_t start = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t end = i + 1 < fields.size() ? text.find_first_of(":;", start) : text.size();
        const auto field = TimeCodeField(text.substr(start, end - start));
        if (!field)
            return std::nullopt;
        fields[i] = *field;
        start = end + 1;
    }
    const auto [hours, minutes, seconds, picture] = fields;
    // Hours are unbounded; pictures run 0 to base-1, so 0 to 29 at 29.97.
    if (minutes >= 60 || seconds >= 60 || picture >= rate.base)
        return std::nullopt;
    const std::int64_t allMinutes = hours * 60 + minutes;
    // Example: 01:00:00:12 at 24 is 3600 × 24 + 12 = 86412 pictures.
    std::int64_t pictures = (allMinutes * 60 + seconds) * rate.base + picture;
    if (dropFrame) {
        if (!rate.ntsc || rate.base % 30 != 0)
            return std::nullopt;
        const std::int64_t dropped = rate.base / 15; // labels a minute
        // In each minute but every tenth the first labels do not exist: 00:01:00;00 and
        // 00:01:00;01 at 29.97 are none.
        if (minutes % 10 != 0 && seconds == 0 && picture < dropped)
            return std::nullopt;
        // Example at 29.97: 00:01:00;02 is 1802 − 2 × 1 = 1800 pictures.
        pictures -= dropped * (allMinutes - allMinutes / 10);
    }
    return PictureSeconds(pictures, rate);
}

std::int64_t NearestPicture(double seconds, VideoRate rate)
{
    const double pictures = std::max(seconds, 0.0) * rate.base * 1000.0 / (rate.ntsc ? 1001 : 1000);
    // Negative seconds give picture 0.
    return static_cast<std::int64_t>(std::floor(pictures + 0.5));
}

double PictureSeconds(std::int64_t picture, VideoRate rate)
{
    return static_cast<double>(picture) * (rate.ntsc ? 1001 : 1000) / (rate.base * 1000.0);
}

std::string PictureTimeCode(std::int64_t picture, VideoRate rate, bool dropFrame)
{
    // Other rates get plain labels with ':' whatever dropFrame says.
    dropFrame = dropFrame && rate.ntsc && rate.base % 30 == 0;
    std::int64_t label = std::max<std::int64_t>(picture, 0);
    if (dropFrame) {
        // Labels skip the first few of each minute but every tenth: add back
        // those skipped before this picture.
        const std::int64_t dropped = rate.base / 15;
        const std::int64_t perMinute = rate.base * 60 - dropped;
        const std::int64_t perTenMinutes = perMinute * 10 + dropped;
        const std::int64_t tens = label / perTenMinutes, rest = label % perTenMinutes;
        // Example at 29.97: picture 1800 has rest 1800 ≥ 2, so 2 × (1798 / 1798) = 2 labels come
        // back and it reads 00:01:00;02, as ParseTimeCode maps it; picture 1799 stays 00:00:59;29.
        label += dropped * 9 * tens + (rest < dropped ? 0 : dropped * ((rest - dropped) / perMinute));
    }
    const auto frames = static_cast<long long>(label % rate.base);
    const auto seconds = static_cast<long long>(label / rate.base % 60);
    const auto minutes = static_cast<long long>(label / (rate.base * 60) % 60);
    const auto hours = static_cast<long long>(label / (rate.base * 3600));
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld%c%02lld", hours, minutes, seconds, dropFrame ? ';' : ':',
                  frames);
    return text;
}

std::optional<double> ParseTime(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t colon = text.find(':', start);
        // Splits at every colon; an empty field stays and fails its digit check below.
        fields.push_back(text.substr(start, colon == std::string_view::npos ? colon : colon - start));
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    if (fields.size() > 3)
        return std::nullopt;

    const std::optional<double> seconds = ParseSeconds(fields.back());
    // Seconds after a larger unit stay below 60; alone they may be any size.
    if (!seconds || (fields.size() > 1 && *seconds >= 60))
        return std::nullopt;
    double total = *seconds;
    double unit = 60;
    // Walks the fields before the seconds backwards, minutes at 60 and hours at 3600; only the
    // first field may reach 60, so "90:00" is 5400 s but "1:90:00" is none. Example: "1:02.5" is
    // 62.5.
    for (std::size_t i = fields.size() - 1; i-- > 0; unit *= 60) {
        const std::string_view field = fields[i];
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        if (!AllDigits(field) || error != std::errc() || (i > 0 && value >= 60))
            return std::nullopt;
        total += static_cast<double>(value) * unit;
    }
    return total;
}

std::string FormatTime(std::int64_t milliseconds)
{
    const std::int64_t ms = std::max<std::int64_t>(milliseconds, 0);
    const auto hours = static_cast<long long>(ms / 3'600'000);
    const auto minutes = static_cast<long long>(ms / 60'000 % 60);
    const auto seconds = static_cast<long long>(ms / 1000 % 60);
    const auto rest = static_cast<long long>(ms % 1000);
    char text[64];
    // Minutes lose their padding when they lead: 2:03.456.
    if (hours)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", hours, minutes, seconds, rest);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", minutes, seconds, rest);
    return text;
}

std::string SignedMilliseconds(double milliseconds)
{
    char text[48];
    // No "-0.000" for what rounds to nothing.
    std::snprintf(text, sizeof text, "%+.3f", std::abs(milliseconds) < 0.0005 ? 0.0 : milliseconds);
    return text;
}

std::string SecondsText(double seconds)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

Message VideoFrameMessage(const FrameIndex &index, const StreamPosition &position, std::string_view typed,
                          std::string_view rate)
{
    // The frame comes from PositionFrame; the last argument is that frame's start less the
    // position's time, in ms, positive when the frame starts after it.
    const std::int64_t frame = PositionFrame(index, position);
    const double start = index.startTime(static_cast<std::int32_t>(frame));
    return {MessageId::VideoFrameCut,
            {frame, std::string(typed), std::string(rate), SecondsText(start),
             SignedMilliseconds((start - position.seconds) * 1000)}};
}

std::string FrameTypedTime(const FrameIndex &index, std::int32_t n)
{
    // n == frameCount() is kept, for the end of the stream.
    n = std::clamp(n, 0, index.frameCount());
    auto ms = static_cast<std::int64_t>(std::floor(index.startTime(n) * 1000));
    // The floor of the start in milliseconds is nudged down while it would name a later frame and
    // up while it names an earlier one. Example: frames 32/3 ms apart, frame 1 starts at 10.667
    // ms, and 10 ms names frame 1, giving "0:00.010".
    while (ms > 0 && index.frameAtOrAfter(static_cast<double>(ms) / 1000) > n)
        --ms;
    while (index.frameAtOrAfter(static_cast<double>(ms) / 1000) < n)
        ++ms;
    return FormatTime(ms);
}

std::optional<StreamPosition> ParsePosition(std::string_view text, std::optional<VideoRate> rate)
{
    // A malformed time code gives none rather than falling to the other forms.
    if (rate && LooksLikeTimeCode(text)) {
        const auto seconds = ParseTimeCode(text, *rate);
        if (!seconds)
            return std::nullopt;
        return StreamPosition{true, 0, *seconds, true};
    }
    // Neither colon nor point: "120" is frame 120 and "1e3" is none.
    if (text.find_first_of(":.") == std::string_view::npos) {
        const auto frame = ParseFrameNumber(text);
        if (!frame)
            return std::nullopt;
        return StreamPosition{false, *frame, 0.0, false};
    }
    // Any colon or point makes a time, so "1.0" is one second.
    const auto seconds = ParseTime(text);
    if (!seconds)
        return std::nullopt;
    return StreamPosition{true, 0, *seconds, false};
}

std::int32_t NearestFrame(const FrameIndex &index, double seconds)
{
    const std::int32_t after = index.frameAtOrAfter(seconds);
    // When the first frame at or after seconds is frame 0 there is no earlier one to compare.
    if (after == 0)
        return 0;
    // Past the stream's duration the end, frameCount(), is nearest.
    if (after == index.frameCount() && index.duration() < seconds)
        return after;
    // A tie goes to after, the later frame.
    return seconds - index.startTime(after - 1) < index.startTime(after) - seconds ? after - 1 : after;
}

std::int64_t PositionFrame(const FrameIndex &index, const StreamPosition &position)
{
    if (!position.isTime)
        return position.frame;
    return position.videoFrame ? NearestFrame(index, position.seconds) : index.frameAtOrAfter(position.seconds);
}

std::optional<StreamPosition> ParseTimeOrFrame(std::string_view text, std::optional<VideoRate> rate)
{
    if (rate && LooksLikeTimeCode(text))
        return ParsePosition(text, rate);
    // "#" alone or "#1.5" is none; "#-1" reads as frame −1.
    if (text.starts_with('#')) {
        const auto frame = ParseFrameNumber(text.substr(1));
        if (!frame)
            return std::nullopt;
        return StreamPosition{false, *frame, 0.0};
    }
    // Unlike ParsePosition, a bare number here is seconds: "10" is 10 s, not frame 10.
    const auto seconds = ParseTime(text);
    if (!seconds)
        return std::nullopt;
    return StreamPosition{true, 0, *seconds};
}

} // namespace quarnel
