// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameindex.h"
#include "stream/messages.h"
#include "stream/streamsource.h"
#include "writing/writejob.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quarnel {

// How long frame n plays, in seconds.
double FrameSeconds(const FrameIndex &index, std::int32_t n);

// The whole number of frames of frameSeconds each nearest milliseconds (of
// two as near, the larger); fails with TooManyFrames past what a stream can
// hold.
std::int32_t NearestFrameCount(double milliseconds, double frameSeconds, const std::filesystem::path &path = {});

// What a delay makes of a run of frames: silent frames before them, or some
// of them left out at the start, and with a length asked for, frames left
// out at the end or silent frames after them.
struct DelayPlan
{
    std::int32_t runFrom = 0; // the run: runCount frames from runFrom on
    std::int32_t runCount = 0;
    double askedMilliseconds = 0;
    std::int32_t silentFrames = 0; // before the frames, made to the measure of the run's first
    std::int32_t from = 0;         // the run's frames written: count from from on
    std::int32_t count = 0;
    std::int32_t endSilentFrames = 0;   // after them, made to the measure of the run's last
    double appliedMilliseconds = 0;     // what the silence adds, or minus what the frames left out played
    std::optional<double> askedSeconds; // the length asked for
    double seconds = 0;                 // the length written

    std::int32_t startLeftOut() const { return from - runFrom; }
    std::int32_t endLeftOut() const { return runFrom + runCount - from - count; }
    double remainingMilliseconds() const { return askedMilliseconds - appliedMilliseconds; }
    std::int64_t frames() const { return std::int64_t{silentFrames} + count + endSilentFrames; }
};

// The plan of a delay of milliseconds of count frames from from on: a
// positive delay writes the nearest whole number of silent frames before
// them, made to the measure of the first, a negative one leaves out the
// frames whose end lies nearest it; what remains is at most half a frame.
// With a length (seconds), the frames written end at the frame boundary
// nearest it: frames are left out at the end, or silent frames made to the
// measure of the last follow them. Fails with IoError, naming path, where
// nothing would be written (DelayLeavesNothing, LengthHoldsNoFrame).
DelayPlan PlanDelay(const FrameIndex &index, std::int32_t from, std::int32_t count, double milliseconds,
                    std::optional<double> seconds = std::nullopt, const std::filesystem::path &path = {});

// The pieces of a target that the plan writes from source.
std::vector<WritePiece> DelayPieces(const std::shared_ptr<const StreamSource> &source, const DelayPlan &plan);

// That the silent frames the job writes stand for frames of a DTS-HD
// stream and carry its core only (SilenceCoreOnly); none where no silent
// frame does, or where the job writes every frame's core alone.
std::optional<Message> CoreOnlySilence(const WriteJob &job);

// What the plan does, a line each: the delay, and the length where one
// was asked for.
std::vector<Message> DelayMessages(const DelayPlan &plan);

} // namespace quarnel
