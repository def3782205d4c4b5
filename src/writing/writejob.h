// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameheader.h"
#include "stream/progress.h"
#include "stream/streamsource.h"
#include "writing/safeoutput.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quarnel {

// How a job writes the frames it copies. The default writes them as they are.
struct FrameFormat
{
    bool coreOnly = false;          // leave out every frame's extension substream block
    std::optional<Packing> packing; // repack every frame bit for bit; none keeps the source's
    std::int64_t slot = 0;          // pad every frame with zeros up to this many bytes; 0: none
    bool wav = false;               // wrap the frames in a WAV file of 16-bit stereo PCM at the stream's rate
    bool dtsCd = false;             // a DTS CD: every frame at 44100 Hz and within its slot
    bool wavAsSource = true;        // a stream that came in a WAV file goes out in one, as it came

    bool rewrites() const { return coreOnly || packing || slot > 0; }
};

// The largest slot a frame may be padded to: the largest Quarnel reads back.
inline constexpr std::int64_t kMaxSlot = 64 * 1024;

// The format of a DTS CD for a stream: 14-bit little-endian, every frame in
// a slot of 4 bytes a sample, in a WAV file at 44100 Hz. Fails with IoError
// for a stream at another rate or without headers.
FrameFormat DtsCdFormat(const FrameIndex &index, const std::filesystem::path &path);

// Frames from...from + count of a source, written repeats times in a row.
// Of a source measured by the sync distance, the frames' bytes from
// from * frame size; of one not measured, or with count kAllFrames of one
// measured by the sync distance, the whole file. A piece of silence is
// count silent frames made to the measure of frame from (see SilentFrames).
struct WritePiece
{
    static constexpr std::int32_t kAllFrames = std::numeric_limits<std::int32_t>::max();

    std::shared_ptr<const StreamSource> source;
    std::int32_t from = 0;
    std::int32_t count = kAllFrames;
    std::int64_t repeats = 1;
    bool silence = false;
};

// Where a job's frames go: by default a stream file (as the format says,
// perhaps in a WAV file). Another kind of target (a container) gives a sink
// of its own, which is given every frame, checked, one at a time.
class FrameSink
{
public:
    virtual ~FrameSink() = default;
    // Before the first frame: how many frames will come.
    virtual void begin(std::int64_t frames) = 0;
    // A frame, as a measured stream holds it: header read from its bytes,
    // in the source's packing; offset is its byte in source.
    virtual void frame(const std::filesystem::path &source, std::int64_t offset, const FrameHeader &header,
                       std::span<const unsigned char> bytes) = 0;
    // After the last frame, before the output is synced and put in place.
    virtual void end() = 0;
};

// Makes the sink of a target that writes to output.
using FrameSinkFactory = std::function<std::unique_ptr<FrameSink>(SafeOutput &output, const FrameFormat &format)>;

// One file a job writes: its pieces one after another.
struct WriteTarget
{
    std::filesystem::path path;
    std::vector<WritePiece> pieces;
    // None: a stream file.
    FrameSinkFactory sink = {};
};

// What a cut, a join or a split writes: one file or several, every frame as
// format says, all of them or none.
struct WriteJob
{
    std::vector<WriteTarget> targets;
    FrameFormat format;
    Replace replace = Replace::Allowed;
    // A target may name a source (read through its own descriptor, a source
    // is never lost to its target); a split's parts may not.
    bool targetsMayNameSources = true;
    // Runs once every target is complete and every source found unchanged,
    // just before they are put in place; throwing there leaves nothing in place.
    std::function<void()> beforeCommit;
};

// What a job wrote to a target.
struct WrittenTarget
{
    std::filesystem::path path;
    std::int64_t frames = 0;
    std::int64_t bytes = 0;
};

// The format a job writes once its sources have their say: a stream that
// came in a WAV file goes out in one, as a DTS CD where it was one.
FrameFormat EffectiveFormat(const WriteJob &job);

// Refuses, with IoError, what can't be written as asked, before anything is
// written: frames that are unknown (a rewrite of a stream measured by the
// sync distance, or its silence), a slot that is odd or too large, a DTS CD
// of a stream not at 44100 Hz, a silent frame that can't be made for a
// stream, two targets that are one file, a target that is a folder, in a
// folder that does not exist, or (where not allowed) names a source.
void CheckWriteJob(const WriteJob &job);

// Runs the job: writes every target to a temporary file, reading each
// frame from its source's descriptor and checking it (a valid header of
// the size measured, followed by the next frame where the index has one),
// checks that each source is still the file that was measured, then puts
// every target in place at once. On any failure, cancellation (progress
// throwing) or signal, no target is in place and no file that existed is
// touched. A frame not where or what it was measured to be fails the job
// with an IoError whose isFrameFault() is true.
std::vector<WrittenTarget> RunWriteJob(const WriteJob &job, const ProgressCallback &progress = {});

// What a job writes to one target, told before it runs: the frames, the
// bytes, and the size each frame is written at (the first's, the smallest
// and the largest).
struct TargetEstimate
{
    std::int64_t frames = 0;
    std::int64_t bytes = 0;
    std::int64_t firstFrameSize = 0, minFrameSize = 0, maxFrameSize = 0;

    bool operator==(const TargetEstimate &) const = default;
};

// The sizes of frames whose headers had to be read for an estimate (where
// the index alone does not tell them), kept for the next estimate of the
// same source. Not for several threads at once.
class FrameSizeCache
{
public:
    // Bytes of frame n's stream, unpacked: all of it, or its core alone.
    std::int64_t streamBytes(const std::shared_ptr<const StreamSource> &source, std::int32_t n, bool core);

private:
    std::weak_ptr<const StreamSource> m_source;
    std::vector<std::int32_t> m_sizes[2]; // by core; -1 where not read yet
};

// What RunWriteJob would write to each target, from the frames as measured
// and the rules it writes them by (the effective format, core only, packing,
// slots, a WAV file's header and padding), without writing or checking the
// frames; the targets' names are not looked at. Fails with the IoError the
// job would fail with for a source (unmeasured frames to rewrite, a DTS CD of
// another rate) or a frame that would not fit its slot or packing. Frames
// whose written size the index does not tell have their headers read through
// the source, into cache where one is given.
std::vector<TargetEstimate> EstimateWriteJob(const WriteJob &job, FrameSizeCache *cache = nullptr);

} // namespace quarnel
