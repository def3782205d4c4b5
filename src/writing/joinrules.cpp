// SPDX-License-Identifier: GPL-3.0-or-later
#include "writing/joinrules.h"

#include "stream/file.h"
#include "stream/frameindex.h"

#include <charconv>
#include <system_error>

namespace quarnel {

JoinDifference CompareForJoin(const FrameIndex &first, const FrameIndex &second)
{
    JoinDifference difference;
    if (first.packing() != second.packing()) {
        difference.packing = true;
        difference.packings = {first.packing(), second.packing()};
    }
    const auto firstRate = first.sampleRate(), secondRate = second.sampleRate();
    if (firstRate && secondRate && *firstRate != *secondRate) {
        difference.sampleRate = true;
        difference.sampleRates = {*firstRate, *secondRate};
    }
    auto firstChannels = first.channels(), secondChannels = second.channels();
    if (firstChannels && secondChannels && *firstChannels != *secondChannels) {
        difference.channels = true;
        difference.channelArrangements = {std::move(*firstChannels), std::move(*secondChannels)};
    }
    auto firstIdentity = first.identity(), secondIdentity = second.identity();
    if (firstIdentity && secondIdentity && firstIdentity->profile != secondIdentity->profile) {
        difference.profile = true;
        difference.profiles = {std::move(firstIdentity->profile), std::move(secondIdentity->profile)};
    }
    return difference;
}

std::vector<JoinConflict> FindJoinConflicts(std::span<const FrameIndex *const> streams, bool allowMixed, bool coreOnly)
{
    std::vector<JoinConflict> conflicts;
    for (std::size_t second = 0; second < streams.size(); ++second) {
        if (!streams[second])
            continue;
        std::optional<JoinConflict> found;
        for (std::size_t first = 0; first < second; ++first) {
            if (!streams[first])
                continue;
            JoinDifference difference = CompareForJoin(*streams[first], *streams[second]);
            if (coreOnly)
                difference.profile = false;
            if (difference.refused()) {
                found = JoinConflict{first, second, std::move(difference)};
                break;
            }
            if (difference.needsConsent() && !allowMixed && !found)
                found = JoinConflict{first, second, std::move(difference)};
        }
        if (found)
            conflicts.push_back(std::move(*found));
    }
    return conflicts;
}

std::vector<Message> DifferenceMessages(const JoinDifference &difference)
{
    std::vector<Message> parts;
    if (difference.packing)
        parts.push_back({MessageId::DifferPackings,
                         {PackingWord(difference.packings.first), PackingWord(difference.packings.second)}});
    if (difference.sampleRate)
        parts.push_back({MessageId::DifferSampleRates,
                         {std::int64_t{difference.sampleRates.first}, std::int64_t{difference.sampleRates.second}}});
    const auto channels = [](const std::string &text) -> MessageArg {
        if (text == kUserDefinedChannels)
            return MessageId::UserDefinedChannels;
        return text;
    };
    if (difference.channels)
        parts.push_back(
            {MessageId::DifferChannels,
             {channels(difference.channelArrangements.first), channels(difference.channelArrangements.second)}});
    if (difference.profile)
        parts.push_back({MessageId::DifferProfiles, {difference.profiles.first, difference.profiles.second}});
    return parts;
}

std::optional<std::int64_t> ParseRepeatCount(std::string_view text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < kMinRepeatCount || value > kMaxRepeatCount)
        return std::nullopt;
    return value;
}

TargetProblem CheckTarget(const std::filesystem::path &target)
{
    const std::optional<FileStatus> status = StatFile(target);
    if (!status)
        return TargetProblem::None;
    return status->directory ? TargetProblem::IsFolder : TargetProblem::Exists;
}

} // namespace quarnel
