// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/messages.h"
#include "stream/streamsource.h"
#include "writing/writejob.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quarnel {

// A stream of a seamless join, written repeats times in a row.
struct SeamlessInput
{
    std::shared_ptr<const StreamSource> source;
    std::int64_t repeats = 1;
};

// The gap at a seam that the streams themselves tell, in milliseconds (as
// the time stamps of a container's packets do); none where they don't.
using SeamGapFinder = std::function<std::optional<double>(const StreamSource &before, const StreamSource &after)>;

// Where one written stream meets the next: the frames at the start of the
// next that repeat the end of the one before, written once, and silence
// for a gap between them.
struct Seam
{
    std::size_t before = 0; // the inputs on either side
    std::size_t after = 0;
    std::int64_t first = 1; // the seam's number, counted from 1
    std::int64_t alike = 1; // seams alike in a row (an input repeated), this one and those after it
    std::int32_t repeated = 0;
    double gapMilliseconds = 0;
    std::int32_t silentFrames = 0;  // made to the measure of the last frame before the seam
    double silenceMilliseconds = 0; // what they play

    double remainingMilliseconds() const { return gapMilliseconds - silenceMilliseconds; }
};

struct SeamlessJoin
{
    std::vector<WritePiece> pieces;
    std::vector<Seam> seams;
};

// The most a stream's end and the next one's start are searched for frames
// they repeat: this many bytes of each.
inline constexpr std::int64_t kRepeatSearchBytes = std::int64_t{4} << 20;

// How many frames at the start of after repeat, byte for byte, as many
// frames at the end of before: the fewest that do (frames that recur within
// a stream may repeat in longer runs by chance), within kRepeatSearchBytes. Streams without frame headers, or of two
// packings, repeat none. Reads each stream through its own descriptor.
std::int32_t RepeatedFrames(const StreamSource &before, const StreamSource &after);

// The pieces of a join of the inputs in which each stream's frames that
// repeat the end of the one written before it are left out, and where the
// seams have a gap, silent frames fill it: the nearest whole number, made
// to the measure of the last frame before it. gaps holds the milliseconds
// declared at each seam in turn, or one value for all of them; a seam with
// none declared has the gap found tells, or none, and where that is a gap
// the streams' own times part them: none of their frames repeat. Inputs
// written no time take no part. Fails with IoError (GapCount) where gaps
// are given neither for one nor for every seam.
SeamlessJoin PlanSeamlessJoin(std::span<const SeamlessInput> inputs, std::span<const double> gaps = {},
                              const SeamGapFinder &found = {});

// A line for each seam, or seams alike, where frames were left out or
// silence added.
std::vector<Message> SeamMessages(const SeamlessJoin &join, std::span<const SeamlessInput> inputs);

} // namespace quarnel
