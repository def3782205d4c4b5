// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameheader.h"
#include "stream/messages.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarnel {

class FrameIndex;

// How two streams differ in what matters for joining them. Each front end
// words it.
struct JoinDifference
{
    bool packing = false;    // never joined: nothing could read the result
    bool sampleRate = false; // joined only when the user allows it
    bool channels = false;   // likewise
    bool profile = false;    // likewise: "DTS-HD MA" and "DTS"
    // What the first and the second stream have where they differ.
    std::pair<Packing, Packing> packings{};
    std::pair<int, int> sampleRates{};
    std::pair<std::string, std::string> channelArrangements; // "5.1"
    std::pair<std::string, std::string> profiles;            // "DTS-HD MA"

    bool differs() const { return packing || sampleRate || channels || profile; }
    bool refused() const { return packing; }
    bool needsConsent() const { return !packing && (sampleRate || channels || profile); }
};

// What differs, worded: "sample rates differ (48000 Hz and 44100 Hz)", ...
std::vector<Message> DifferenceMessages(const JoinDifference &difference);

// Compares what both streams' headers say; what one of them doesn't know
// (a stream measured by sync distance) counts as the same.
JoinDifference CompareForJoin(const FrameIndex &first, const FrameIndex &second);

// An input that may not follow an earlier one: second with first, both
// positions among the inputs.
struct JoinConflict
{
    std::size_t first = 0;
    std::size_t second = 0;
    JoinDifference difference;
};

// Every input against every earlier one, as what one stream doesn't know
// counts as the same and so no single input can stand for the others. For
// each input, at most one conflict: with the first earlier input it is
// refused with, else the first it needs consent for (none when mixed
// streams are allowed). Null inputs are not written and take no part. Where
// only the cores are written, profiles don't count.
std::vector<JoinConflict> FindJoinConflicts(std::span<const FrameIndex *const> streams, bool allowMixed,
                                            bool coreOnly = false);

// How many times an input is written in a row.
inline constexpr std::int64_t kMinRepeatCount = 0;
inline constexpr std::int64_t kMaxRepeatCount = 99999;

// The one reading of a repeat count, wherever it is typed or stored: a
// whole number from kMinRepeatCount to kMaxRepeatCount, digits only.
std::optional<std::int64_t> ParseRepeatCount(std::string_view text);

// What stands in the way of writing a target before any byte is written.
enum class TargetProblem {
    None,
    IsFolder, // a folder can't be replaced by a stream
    Exists,   // a file would be replaced: only when asked to
};

TargetProblem CheckTarget(const std::filesystem::path &target);

} // namespace quarnel
