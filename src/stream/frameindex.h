#pragma once

#include "stream/extended.h"
#include "stream/frameheader.h"
#include "stream/handybits.h"
#include "stream/messages.h"
#include "stream/progress.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quarnel {

class InputFile;

// Which sync-distance probe measures a file in which no valid frame header
// is found: the trim page's ScanFrameSize or the join page's ReadDtsInfo,
// each with its own rules and failures.
enum class LegacyProbe {
    ScanFrameSize,
    ReadDtsInfo,
};

// What a measurement cost, for those who watch it.
struct MeasureStats
{
    std::int64_t bytesRead = 0;     // from the file
    std::int64_t bytesExamined = 0; // searched for sync words, parsed or run through a CRC
};

struct MeasureOptions
{
    LegacyProbe legacy = LegacyProbe::ScanFrameSize;
    // Walk every frame even where a few samples show a constant stream, so
    // that every problem is found.
    bool full = false;
    // Told the bytes read so far of the file's size while frames are walked.
    // It may throw to cancel the measurement.
    ProgressCallback progress;
    // Files up to this size are always walked whole; larger ones only when
    // their frames turn out not to be alike.
    std::int64_t walkWholeUpTo = std::int64_t{16} << 20;
    // Told what the measurement cost, when given.
    MeasureStats *stats = nullptr;
};

enum class ProblemKind {
    BytesBeforeFirstFrame, // bytes: how many
    DamagedFrame,          // bytes: how many are left out, belonging to no frame
    PartialFrame,          // a frame cut short by the end of the file; bytes: what is there
    SampleRateChange,      // from, to: the rates in Hz
    ChannelChange,         // from, to: "5.1"
    PackingChange,         // from, to: the packings' words
};

// Something found in a stream that is not as it should be, at a byte offset.
struct StreamProblem
{
    ProblemKind kind = ProblemKind::DamagedFrame;
    std::int64_t offset = 0;
    std::int64_t bytes = 0;
    // What changed, and to what: rates in Hz, channels ("5.1"), packings.
    MessageArg from, to;

    // "3 bytes before the first frame", "damaged frame at byte 102400",
    // "sample rate changes from 48000 Hz to 44100 Hz at byte 8192", ...
    Message message() const;
    std::string text() const { return EnglishText(message()); }

    bool operator==(const StreamProblem &) const = default;
};

// Frames that follow each other in the file: frames firstFrame to
// lastFrame, in bytes [offset, offset + length).
struct ByteRun
{
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::int32_t firstFrame = 0;
    std::int32_t lastFrame = 0;

    bool operator==(const ByteRun &) const = default;
};

// Words a message: English, or a front end's own language.
using MessageRenderer = std::function<std::string(const Message &)>;

// The pieces of a stream's one-line summary, for callers that lay them out
// themselves.
struct StreamSummary
{
    std::string format;                // "DTS"
    std::optional<Message> channels;   // "5.1"; none when not known
    std::optional<Message> sampleRate; // "48000 Hz"
    std::optional<Message> bitRate;    // "1509 kbit/s"
    Message frames;                    // "188 frames"
    // Where an extension makes the stream more than its core (the format
    // then names the profile, "DTS-HD MA"): the full stream's channels
    // ("7.1"), source bits ("24-bit", none when not told) and sample rate.
    std::optional<Message> fullChannels;
    std::optional<Message> bitDepth;
    std::optional<Message> fullSampleRate;
    // What is unusual about the stream: "DTS-HD", "frame sizes vary",
    // "14-bit little-endian", then the problems.
    std::vector<Message> notes;

    // The problems named among the notes; the rest are counted in one more
    // note, "2 more problems".
    static constexpr std::size_t kNamedProblems = 3;

    // "DTS 5.1 · 48000 Hz · 1509 kbit/s · 188 frames", or with an extension
    // "DTS-HD MA 7.1 · 24-bit · 48000 Hz (core 5.1 · 1509 kbit/s) · 188 frames",
    // then " · " and the notes as a list; every piece worded by render.
    std::string line(const MessageRenderer &render = EnglishText) const;
};

// Everything known about the frames of one stream: where each starts and
// ends, how long each plays, and what is wrong with the stream.
//
// Where the frame headers are valid they are read and trusted. Where no
// valid header is found, the stream is measured by the distance between its
// first two sync words (the probe chosen in MeasureOptions): all frames of
// that size from byte 0, 512 samples at 48 kHz each.
//
// Frame numbers are 0-based; frame offsets are those of the file.
class FrameIndex
{
public:
    enum class Basis {
        Headers,      // walked or sampled from valid frame headers
        SyncDistance, // measured by the first two sync words
        None,         // not a stream: see probeResult()
    };

    FrameIndex() = default;

    // Measures the file. Fails with IoError as the legacy probe would, and
    // with "Too many frames: ..." past 2^31 - 1 frames. With the ReadDtsInfo
    // probe, files that are not streams give an index whose probeResult()
    // says why instead.
    static FrameIndex Measure(const std::filesystem::path &path, const MeasureOptions &options = {});

    // Measures a file already open, through its descriptor. A file that
    // holds no stream fails with IoError saying why: "Not a DTS stream: ...".
    static FrameIndex Measure(InputFile &file, const MeasureOptions &options = {});

    // Measures bytes held in memory. Without valid headers the result is
    // Basis::None with probeResult() DtsInfoNoFrameSize: the sync-distance
    // probes read files only.
    static FrameIndex MeasureBytes(std::span<const unsigned char> bytes, const MeasureOptions &options = {});

    // The index of a stream measured by the sync distance.
    static FrameIndex FromStreamInfo(const StreamInfo &info);

    Basis basis() const { return m_basis; }
    bool fromHeaders() const { return m_basis == Basis::Headers; }
    // DtsInfoOk, or the ReadDtsInfo code that says why this is no stream.
    int probeResult() const { return m_probeResult; }

    std::int64_t fileSize() const { return m_fileSize; }
    Packing packing() const { return m_packing; }
    std::int64_t firstFrameOffset() const { return m_first; }
    std::int32_t frameCount() const { return m_count; }

    // Offset and bytes of frame n, 0 <= n < frameCount().
    std::int64_t frameOffset(std::int32_t n) const;
    std::int64_t frameLength(std::int32_t n) const;
    // The byte after the last whole frame.
    std::int64_t end() const { return m_end; }

    std::int64_t frameSize() const { return m_firstSize; } // the first frame's
    std::int64_t minFrameSize() const { return m_minSize; }
    std::int64_t maxFrameSize() const { return m_maxSize; }
    bool sizesVary() const { return m_minSize != m_maxSize; }
    bool hasExtension() const { return m_extension; }
    // The first frame's core in bytes, unpacked; whether the cores' sizes
    // (or rates) differ among the frames read.
    std::int64_t coreSize() const { return m_core.size; }
    bool coreVaries() const { return m_coreVaries; }
    // The slot every frame is padded to with zeros (the padding belongs to
    // the frame); 0 for frames that follow each other at once.
    std::int64_t paddedTo() const { return m_paddedTo; }

    // A stream held in the PCM data of a RIFF/WAVE file, as on DTS CDs.
    struct WavContainer
    {
        std::int64_t dataOffset = 0; // where its data chunk's bytes start
        std::int64_t dataSize = 0;
        int sampleRate = 0; // the PCM rate its header gives
    };
    const std::optional<WavContainer> &wav() const { return m_wav; }

    // Known from the headers only: none for a stream measured by sync distance.
    std::optional<int> samplesPerFrame() const;
    std::optional<int> sampleRate() const;
    std::optional<std::string> channels() const;
    // kbit/s that the core frames take, from their size and playing time;
    // none when the header gives an open, variable or lossless rate, or the
    // core's size changes.
    std::optional<double> bitRate() const;
    // The profile and the full stream's figures, from the first frame.
    std::optional<StreamIdentity> identity() const;

    // Seconds from the start to the start of frame n, 0 <= n <= frameCount():
    // the samples before it over their rate, summed exactly.
    double startTime(std::int32_t n) const;
    // The samples before frame n, 0 <= n <= frameCount(), counted exactly
    // where every frame before it plays at one rate; none past a change of
    // rate, where only startTime() tells.
    struct SampleCount
    {
        std::int64_t samples = 0;
        std::int32_t rate = 0;
    };
    std::optional<SampleCount> samplesBefore(std::int32_t n) const;
    double duration() const { return startTime(m_count); }
    // The first frame that starts at or after seconds; frameCount() when none.
    std::int32_t frameAtOrAfter(double seconds) const;

    // Bytes of count frames from frame from on, and where they lie: runs of
    // frames that follow each other, split where damaged bytes lie between.
    std::int64_t rangeBytes(std::int32_t from, std::int32_t count) const;
    std::vector<ByteRun> rangeRuns(std::int32_t from, std::int32_t count) const;

    // Problems in the order of their offsets. Past a thousand only the count
    // is kept.
    const std::vector<StreamProblem> &problems() const { return m_problems; }
    std::int64_t problemCount() const { return m_problemCount; }

    // Size, first frame size, whole frames and duration, as the older
    // probes report them.
    StreamInfo streamInfo() const;

    StreamSummary summary() const;
    // "1024", or for sizes that vary the first and the range: "4264 (2424–5192)".
    std::string frameSizeText() const;
    // Likewise for count frames from frame from on: the first of them and
    // the range among them.
    std::string frameSizeText(std::int32_t from, std::int32_t count) const;
    // The smallest and largest of count frames from frame from on.
    std::pair<std::int64_t, std::int64_t> rangeSizes(std::int32_t from, std::int32_t count) const;

private:
    friend class FrameIndexBuilder;

    // Frames of one length and sample rate. Times are counted in samples
    // since the rate last changed, so that a stream of one rate is timed by
    // one exact division.
    struct Segment
    {
        std::int32_t firstFrame;
        std::int32_t samples;
        std::int32_t rate;
        std::int64_t samplesAtRate; // before firstFrame, since the rate changed
        Extended secondsBefore;     // before the rate changed
    };

    // Offsets of frames whose sizes vary: the low 32 bits of each, and the
    // frames from which the high bits take a new value.
    class OffsetTable
    {
    public:
        void push(std::int64_t offset);
        std::int64_t at(std::int32_t n) const;
        std::int32_t size() const { return m_size; }

    private:
        static constexpr int kChunkBits = 14;
        std::vector<std::vector<std::uint32_t>> m_chunks;
        std::vector<std::pair<std::int32_t, std::uint32_t>> m_high;
        std::int32_t m_size = 0;
    };

    std::int64_t frameEnd(std::int32_t n) const;
    // The segment frame n, 0 <= n <= frameCount(), belongs to.
    const Segment &segmentOf(std::int32_t n) const;

    Basis m_basis = Basis::None;
    int m_probeResult = DtsInfoNoFrameSize;
    std::int64_t m_fileSize = 0;
    Packing m_packing = Packing::Be16;
    std::int64_t m_first = 0;
    std::int32_t m_count = 0;
    std::int64_t m_end = 0;
    std::int64_t m_firstSize = 0, m_minSize = 0, m_maxSize = 0;
    bool m_constant = true;                                    // frame n at m_first + n * m_firstSize
    OffsetTable m_offsets;                                     // otherwise
    std::vector<std::pair<std::int32_t, std::int64_t>> m_gaps; // a frame and its end, where damage follows
    // The smallest and largest frame of each run of kSizeBlock frames, so
    // that a range's sizes take a few thousand steps at most.
    static constexpr int kSizeBlockBits = 10;
    std::vector<std::pair<std::int64_t, std::int64_t>> m_blockSizes;
    std::vector<Segment> m_segments;
    CoreHeader m_core;         // of the first frame
    StreamIdentity m_identity; // likewise
    bool m_extension = false;
    std::int64_t m_paddedTo = 0;
    std::optional<WavContainer> m_wav;
    bool m_coreVaries = false;
    std::vector<StreamProblem> m_problems;
    std::int64_t m_problemCount = 0;
};

} // namespace quarnel
