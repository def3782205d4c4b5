// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/container.h"
#include "stream/frameheader.h"
#include "stream/progress.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace quarnel {

class SafeOutput;

// What a track's first and last packets tell of it, found without reading
// the packets between: where the container has an index (Matroska's cues,
// an MP4 sample table), by a few mebibytes at its start and end.
struct TrackEstimate
{
    FrameHeader first;       // of the first packet that holds a whole frame
    StreamIdentity identity; // of that frame
    double start = 0;        // seconds: the first packet's time, as ffprobe's
    double end = 0;          // seconds: where the last packet ends
    // Frames from start to end at the first frame's length; counted where
    // the container's index lists every packet (framesCounted).
    std::int64_t frames = 0;
    bool framesCounted = false;
    std::int64_t bytesRead = 0; // of the container, its header included

    double duration() const { return end - start; }
};

// Estimates the DTS track. Fails with UnmeasuredFrames where none of the
// track's first packets holds a whole frame, and as the container's reads
// fail.
TrackEstimate EstimateTrack(Container &container, const AudioTrack &track);

// Each DTS track's duration as its first and last packets give it, as info
// estimates it: a container's own (an M2TS file's, from its times) may be a
// frame or two short, and Matroska tells none. Where the packets give none,
// the container's stays: opening the track tells what is wrong.
void EstimateDurations(Container &container, std::vector<AudioTrack> &tracks);

enum class TrackTarget {
    Dts,      // the frames' bytes, as ffmpeg -c copy -f dts writes them
    Matroska, // an audio-only Matroska file (.mka) of the track
};

struct ExtractOptions
{
    TrackTarget target = TrackTarget::Dts;
    // Matroska: when the first frame starts in the target (a delay or the
    // source's own time kept); later ones keep their distance from it as
    // the packets' times have it. At least 0.
    std::chrono::nanoseconds start{0};
    // Told the container's bytes read of its size; may throw to cancel.
    ProgressCallback progress;
};

struct ExtractResult
{
    std::int64_t frames = 0; // packets written, a frame each
    std::int64_t bytes = 0;  // of those frames
};

// Writes the DTS track to output, reading the container once, and checks
// every packet as it passes: one whole frame with a valid header in the
// first one's packing. Any other packet stops the job with DamagedPacket
// (the packet named by time and position) before the output could count:
// the caller commits it only after this returns. Fails with
// UnmeasuredFrames for a track without packets, and as reads and writes
// fail.
ExtractResult ExtractTrack(Container &container, const AudioTrack &track, SafeOutput &output,
                           const ExtractOptions &options = {});

} // namespace quarnel
