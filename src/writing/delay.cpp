// SPDX-License-Identifier: GPL-3.0-or-later
#include "writing/delay.h"

#include "stream/ioerror.h"
#include "stream/position.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarnel {

double FrameSeconds(const FrameIndex &index, std::int32_t n)
{
    return index.startTime(n + 1) - index.startTime(n);
}

std::int32_t NearestFrameCount(double milliseconds, double frameSeconds, const std::filesystem::path &path)
{
    constexpr auto kMost = std::numeric_limits<std::int32_t>::max();
    const double frames = std::round(milliseconds / (frameSeconds * 1000));
    if (!(frames <= kMost))
        throw IoError::TooManyFrames(std::isfinite(frames) ? static_cast<std::int64_t>(frames) : kMost, kMost, path);
    return static_cast<std::int32_t>(std::max(frames, 0.0));
}

DelayPlan PlanDelay(const FrameIndex &index, std::int32_t from, std::int32_t count, double milliseconds,
                    std::optional<double> seconds, const std::filesystem::path &path)
{
    if (from < 0 || count <= 0 || from > index.frameCount() - count)
        throw IoError::InvalidFrameRange(path);
    DelayPlan plan;
    plan.runFrom = plan.from = from;
    plan.runCount = plan.count = count;
    plan.askedMilliseconds = milliseconds;
    plan.askedSeconds = seconds;
    const std::int32_t end = from + count;
    const double first = FrameSeconds(index, from);
    const double last = FrameSeconds(index, end - 1);
    const double start = index.startTime(from);
    if (milliseconds >= 0) {
        plan.silentFrames = NearestFrameCount(milliseconds, first, path);
        plan.appliedMilliseconds = plan.silentFrames * first * 1000;
    } else {
        plan.from = std::clamp(NearestFrame(index, start - milliseconds / 1000), from, end);
        if (plan.from == end)
            throw IoError(
                Message{MessageId::DelayLeavesNothing, {SignedMilliseconds(milliseconds), std::int64_t{count}}}, path);
        plan.count = end - plan.from;
        plan.appliedMilliseconds = (start - index.startTime(plan.from)) * 1000;
    }

    if (seconds) {
        const double lead = plan.silentFrames * first;
        const double written = lead + index.startTime(end) - index.startTime(plan.from);
        if (*seconds >= written) {
            plan.endSilentFrames = NearestFrameCount((*seconds - written) * 1000, last, path);
        } else if (*seconds > lead) {
            const double at = index.startTime(plan.from) + *seconds - lead;
            plan.count = std::clamp(NearestFrame(index, at), plan.from, end) - plan.from;
        } else { // silence only, as much of it as the length holds
            plan.silentFrames = NearestFrameCount(*seconds * 1000, first, path);
            plan.count = 0;
        }
        if (plan.frames() == 0)
            throw IoError(Message{MessageId::LengthHoldsNoFrame, {SecondsText(*seconds)}}, path);
    }
    plan.seconds = plan.silentFrames * first + index.startTime(plan.from + plan.count) - index.startTime(plan.from)
        + plan.endSilentFrames * last;
    return plan;
}

std::vector<WritePiece> DelayPieces(const std::shared_ptr<const StreamSource> &source, const DelayPlan &plan)
{
    std::vector<WritePiece> pieces;
    if (plan.silentFrames > 0)
        pieces.push_back({source, plan.runFrom, plan.silentFrames, 1, true});
    if (plan.count > 0)
        pieces.push_back({source, plan.from, plan.count, 1, false});
    if (plan.endSilentFrames > 0)
        pieces.push_back({source, plan.runFrom + plan.runCount - 1, plan.endSilentFrames, 1, true});
    return pieces;
}

std::optional<Message> CoreOnlySilence(const WriteJob &job)
{
    if (job.format.coreOnly)
        return std::nullopt;
    std::int64_t frames = 0;
    for (const WriteTarget &target : job.targets) {
        for (const WritePiece &piece : target.pieces) {
            if (piece.silence && piece.source->index().hasExtension())
                frames += std::int64_t{piece.count} * piece.repeats;
        }
    }
    if (frames == 0)
        return std::nullopt;
    return Message{MessageId::SilenceCoreOnly, {frames}};
}

std::vector<Message> DelayMessages(const DelayPlan &plan)
{
    std::vector<Message> lines;
    const bool leftOut = plan.askedMilliseconds < 0;
    lines.push_back(
        {leftOut ? MessageId::DelayLeftOut : MessageId::DelaySilence,
         {std::int64_t{leftOut ? plan.startLeftOut() : plan.silentFrames}, SignedMilliseconds(plan.appliedMilliseconds),
          SignedMilliseconds(plan.askedMilliseconds), SignedMilliseconds(plan.remainingMilliseconds())}});
    if (plan.askedSeconds) {
        const bool trimmed = plan.endLeftOut() > 0;
        lines.push_back(
            {trimmed ? MessageId::LengthTrimmed : MessageId::LengthPadded,
             {std::int64_t{trimmed ? plan.endLeftOut() : plan.endSilentFrames}, SecondsText(plan.seconds),
              SecondsText(*plan.askedSeconds), SignedMilliseconds((*plan.askedSeconds - plan.seconds) * 1000)}});
    }
    return lines;
}

} // namespace quarnel
