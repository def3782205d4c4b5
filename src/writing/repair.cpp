// SPDX-License-Identifier: GPL-3.0-or-later
#include "writing/repair.h"

#include "stream/position.h"
#include "writing/delay.h"

#include <algorithm>
#include <cmath>

namespace quarnel {

namespace {

// The frames on either side of damage whose sizes tell how many frames it
// held.
constexpr std::int32_t kFramesAround = 8;

// The average size of the frames around the boundary before frame n.
double SizeAround(const FrameIndex &index, std::int32_t n)
{
    const std::int32_t from = std::max(n - kFramesAround, 0);
    const std::int32_t to = std::min(n + kFramesAround, index.frameCount());
    std::int64_t bytes = 0;
    for (std::int32_t i = from; i < to; ++i)
        bytes += index.frameLength(i);
    return static_cast<double>(bytes) / (to - from);
}

class Rejections
{
public:
    explicit Rejections(std::span<const RejectedFrame> rejected) : m_frames(rejected.begin(), rejected.end())
    {
        std::sort(m_frames.begin(), m_frames.end(), [](const auto &a, const auto &b) { return a.frame < b.frame; });
        m_frames.erase(std::unique(m_frames.begin(), m_frames.end(),
                                   [](const auto &a, const auto &b) { return a.frame == b.frame; }),
                       m_frames.end());
    }

    const std::vector<RejectedFrame> &frames() const { return m_frames; }

    bool contains(std::int32_t frame) const
    {
        return std::binary_search(m_frames.begin(), m_frames.end(), RejectedFrame{frame, {}},
                                  [](const auto &a, const auto &b) { return a.frame < b.frame; });
    }

    // The frame nearest the boundary before frame n that the decoder takes,
    // the one before it first; n itself (or the last) where there is none.
    std::int32_t intactNear(std::int32_t n, std::int32_t frames) const
    {
        for (std::int32_t step = 0; step < frames; ++step) {
            if (n - 1 - step >= 0 && !contains(n - 1 - step))
                return n - 1 - step;
            if (n + step < frames && !contains(n + step))
                return n + step;
        }
        return std::clamp(n, 0, frames - 1);
    }

private:
    std::vector<RejectedFrame> m_frames;
};

RepairStretch Damage(const FrameIndex &index, std::int32_t frame, std::int64_t offset, std::int64_t bytes,
                     double frames, const Rejections &rejected)
{
    RepairStretch stretch;
    stretch.frame = frame;
    stretch.offset = offset;
    stretch.bytes = bytes;
    stretch.model = rejected.intactNear(frame, index.frameCount());
    stretch.silentFrames = static_cast<std::int32_t>(frames);
    return stretch;
}

} // namespace

RepairPlan PlanRepair(const FrameIndex &index, std::span<const RejectedFrame> rejectedFrames)
{
    RepairPlan plan;
    const std::int32_t frames = index.frameCount();
    if (frames == 0)
        return plan;
    const Rejections rejected(rejectedFrames);

    // Damaged bytes between frames: as many frames as the sizes around say.
    const std::vector<ByteRun> runs = index.rangeRuns(0, frames);
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const std::int64_t offset = runs[i - 1].offset + runs[i - 1].length;
        const std::int64_t bytes = runs[i].offset - offset;
        const std::int32_t frame = runs[i].firstFrame;
        plan.stretches.push_back(Damage(index, frame, offset, bytes,
                                        std::round(static_cast<double>(bytes) / SizeAround(index, frame)), rejected));
    }
    // After the last frame: the whole frames it could hold.
    const auto &problems = index.problems();
    if (!problems.empty() && problems.back().kind == ProblemKind::DamagedFrame && problems.back().offset >= index.end())
        plan.stretches.push_back(
            Damage(index, frames, problems.back().offset, problems.back().bytes,
                   std::floor(static_cast<double>(problems.back().bytes) / SizeAround(index, frames)), rejected));

    // Runs of rejected frames, each as long as it played.
    const auto &list = rejected.frames();
    for (std::size_t i = 0; i < list.size();) {
        std::size_t j = i + 1;
        while (j < list.size() && list[j].frame == list[j - 1].frame + 1)
            ++j;
        RepairStretch stretch;
        stretch.cause = RepairStretch::Cause::Rejected;
        stretch.frame = list[i].frame;
        stretch.replaced = static_cast<std::int32_t>(j - i);
        stretch.offset = index.frameOffset(stretch.frame);
        stretch.bytes = index.rangeBytes(stretch.frame, stretch.replaced);
        stretch.model = rejected.intactNear(stretch.frame, frames);
        stretch.silentFrames = NearestFrameCount(
            (index.startTime(stretch.frame + stretch.replaced) - index.startTime(stretch.frame)) * 1000,
            FrameSeconds(index, stretch.model));
        stretch.reason = list[i].reason;
        plan.stretches.push_back(std::move(stretch));
        i = j;
    }
    // Damage before a frame comes before that frame's replacement.
    std::stable_sort(plan.stretches.begin(), plan.stretches.end(), [](const auto &a, const auto &b) {
        return a.frame != b.frame ? a.frame < b.frame : a.cause == RepairStretch::Cause::Damage && b.cause != a.cause;
    });

    // Where each starts once the silence before it stands in the stream.
    double added = 0;
    plan.frames = frames;
    for (RepairStretch &stretch : plan.stretches) {
        stretch.seconds = index.startTime(stretch.frame) + added;
        added += stretch.silentFrames * FrameSeconds(index, stretch.model)
            - (index.startTime(stretch.frame + stretch.replaced) - index.startTime(stretch.frame));
        plan.frames += stretch.silentFrames - stretch.replaced;
    }
    plan.seconds = index.duration() + added;
    return plan;
}

std::vector<WritePiece> RepairPieces(const std::shared_ptr<const StreamSource> &source, const RepairPlan &plan)
{
    std::vector<WritePiece> pieces;
    std::int32_t next = 0;
    for (const RepairStretch &stretch : plan.stretches) {
        if (stretch.frame > next)
            pieces.push_back({source, next, stretch.frame - next, 1, false});
        if (stretch.silentFrames > 0)
            pieces.push_back({source, stretch.model, stretch.silentFrames, 1, true});
        next = std::max(next, stretch.frame + stretch.replaced);
    }
    if (const std::int32_t frames = source->index().frameCount(); frames > next)
        pieces.push_back({source, next, frames - next, 1, false});
    return pieces;
}

std::vector<Message> RepairMessages(const RepairPlan &plan)
{
    std::vector<Message> lines;
    std::int64_t silent = 0;
    for (const RepairStretch &stretch : plan.stretches) {
        const std::string time = FormatTime(std::llround(stretch.seconds * 1000));
        silent += stretch.silentFrames;
        if (stretch.cause == RepairStretch::Cause::Damage)
            lines.push_back(
                {MessageId::RepairDamage, {std::int64_t{stretch.silentFrames}, time, stretch.bytes, stretch.offset}});
        else
            lines.push_back({MessageId::RepairRejected,
                             {std::int64_t{stretch.silentFrames}, time, std::int64_t{stretch.frame},
                              std::int64_t{stretch.frame + stretch.replaced - 1}, stretch.reason}});
    }
    if (plan.stretches.empty())
        return {Message{MessageId::RepairNothing, {}}};
    // One count a line, so that each takes its own singular.
    lines.push_back({MessageId::RepairSummary, {silent, plan.frames, SecondsText(plan.seconds)}});
    return lines;
}

} // namespace quarnel
