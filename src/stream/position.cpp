#include "stream/position.h"

#include "stream/frameindex.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace quarnel {

namespace {

bool AllDigits(std::string_view text)
{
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
    if (!AllDigits(text.substr(0, point)) || (point != std::string_view::npos && !AllDigits(text.substr(point + 1))))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> ParseTime(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t colon = text.find(':', start);
        fields.push_back(text.substr(start, colon == std::string_view::npos ? colon : colon - start));
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    if (fields.size() > 3)
        return std::nullopt;

    const std::optional<double> seconds = ParseSeconds(fields.back());
    if (!seconds || (fields.size() > 1 && *seconds >= 60))
        return std::nullopt;
    double total = *seconds;
    double unit = 60;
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
    if (hours)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", hours, minutes, seconds, rest);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", minutes, seconds, rest);
    return text;
}

std::string FrameTypedTime(const FrameIndex &index, std::int32_t n)
{
    n = std::clamp(n, 0, index.frameCount());
    auto ms = static_cast<std::int64_t>(std::floor(index.startTime(n) * 1000));
    while (ms > 0 && index.frameAtOrAfter(static_cast<double>(ms) / 1000) > n)
        --ms;
    while (index.frameAtOrAfter(static_cast<double>(ms) / 1000) < n)
        ++ms;
    return FormatTime(ms);
}

std::optional<StreamPosition> ParsePosition(std::string_view text)
{
    if (text.find_first_of(":.") == std::string_view::npos) {
        const auto frame = ParseFrameNumber(text);
        if (!frame)
            return std::nullopt;
        return StreamPosition{false, *frame, 0.0};
    }
    const auto seconds = ParseTime(text);
    if (!seconds)
        return std::nullopt;
    return StreamPosition{true, 0, *seconds};
}

std::optional<StreamPosition> ParseTimeOrFrame(std::string_view text)
{
    if (text.starts_with('#')) {
        const auto frame = ParseFrameNumber(text.substr(1));
        if (!frame)
            return std::nullopt;
        return StreamPosition{false, *frame, 0.0};
    }
    const auto seconds = ParseTime(text);
    if (!seconds)
        return std::nullopt;
    return StreamPosition{true, 0, *seconds};
}

} // namespace quarnel
