// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameindex.h"
#include "stream/messages.h"
#include "stream/streamsource.h"
#include "writing/writejob.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quarnel {

// A frame the decoder rejects, and its reason.
struct RejectedFrame
{
    std::int32_t frame = 0;
    std::string reason;
};

// A stretch of a stream that a repair replaces with silence: damaged bytes,
// which belong to no frame, or a run of frames the decoder rejects.
struct RepairStretch
{
    enum class Cause {
        Damage,
        Rejected
    };
    Cause cause = Cause::Damage;
    // The first frame it replaces; for damage, the frame it lies before.
    std::int32_t frame = 0;
    std::int32_t replaced = 0; // frames: 0 for damage
    std::int64_t offset = 0;   // the source's bytes it stands for
    std::int64_t bytes = 0;
    std::int32_t silentFrames = 0;
    std::int32_t model = 0; // the frame whose measure the silence is made to
    double seconds = 0;     // where it starts in the repaired stream
    std::string reason;     // the decoder's, for rejected frames
};

struct RepairPlan
{
    std::vector<RepairStretch> stretches; // in the stream's order
    std::int64_t frames = 0;              // those of the repaired stream
    double seconds = 0;                   // how long it plays
};

// The plan of a repair that keeps a stream's timeline: each stretch of
// damaged bytes between two frames is replaced by as many silent frames as
// the time it covered (its bytes over the size of the frames around it,
// each playing as long as the frame before it), and so is damage after the
// last frame, by the whole frames it could hold; each run of frames the
// decoder rejects is replaced by silence as long as it played. The silence
// is made to the measure of the nearest frame the decoder takes. Bytes
// before the first frame and a partial frame at the end are left out, as a
// cut leaves them out. The index must have been measured frame by frame
// (MeasureOptions::full), so that it knows every damaged stretch.
RepairPlan PlanRepair(const FrameIndex &index, std::span<const RejectedFrame> rejected);

// The pieces of a target that the plan writes from source.
std::vector<WritePiece> RepairPieces(const std::shared_ptr<const StreamSource> &source, const RepairPlan &plan);

// What the plan replaces, a line a stretch, then what the repaired stream
// holds; or that there is nothing to replace.
std::vector<Message> RepairMessages(const RepairPlan &plan);

} // namespace quarnel
