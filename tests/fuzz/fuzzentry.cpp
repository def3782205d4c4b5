/*
 * Feeds arbitrary bytes to the frame header reader and the frame index measurer, aborting through
 * Require when a result breaks an expected invariant. FuzzFrames reads headers at the start and
 * one byte in, then measures the buffer with options picked from the first byte. It then measures
 * the same bytes again through UnreliableSource, which misreports its size and reads short.
 * CheckIndex walks each measured index for frame order, lengths, times and lookups.
 */
#include "fuzzentry.h"

#include "stream/bytesource.h"
#include "stream/frameheader.h"
#include "stream/frameindex.h"
#include "stream/framewalk.h"
#include "writing/joinrules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

using namespace quarnel;

namespace {

// Aborts so the fuzzer records the input as a crash, naming the broken check on stderr.
void Require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

void CheckHeaders(std::span<const unsigned char> bytes)
{
    for (const Packing packing : kPackings) {
        for (const bool atEnd : {false, true}) {
            const HeaderRead read = ReadFrameHeader(bytes, packing, atEnd);
            if (read.status == HeaderStatus::Valid || read.status == HeaderStatus::Partial) {
                Require(read.header.core.size >= 96 && read.header.core.size <= 16384, "core size");
                Require(read.header.streamSize >= read.header.core.size, "stream size");
                Require(read.header.fileSize >= read.header.streamSize, "file size");
                // A Valid header read at the end must describe a file no larger than the buffer;
                // Partial reads are exempt.
                Require(!atEnd || read.status == HeaderStatus::Partial
                            || read.header.fileSize <= static_cast<std::int64_t>(bytes.size()),
                        "a valid frame fits");
            }
            // Truncated is allowed only when more bytes could follow, asking for more than it has
            // but at most the largest header.
            if (read.status == HeaderStatus::Truncated)
                Require(!atEnd && read.bytesNeeded > bytes.size() && read.bytesNeeded <= MaxHeaderBytes(),
                        "bytes needed");
        }
    }
}

void CheckIndex(const FrameIndex &index, std::int64_t size)
{
    const std::int32_t count = index.frameCount();
    Require(count >= 0, "count");
    // Any basis other than Headers means no frames were found, so the count must be zero and
    // nothing else is checked.
    if (index.basis() != FrameIndex::Basis::Headers) {
        Require(count == 0, "no frames without headers");
        return;
    }
    Require(count > 0, "a stream has a frame");
    Require(index.firstFrameOffset() >= 0 && index.end() <= size, "bounds");
    Require(index.minFrameSize() <= index.frameSize() && index.frameSize() <= index.maxFrameSize(), "sizes");

    std::int64_t previousEnd = index.firstFrameOffset();
    std::int64_t sum = 0;
    double previousTime = -1;
    for (std::int32_t n = 0; n < count; ++n) {
        const std::int64_t offset = index.frameOffset(n);
        const std::int64_t length = index.frameLength(n);
        // Frames may leave gaps between them but never overlap or go backwards.
        Require(offset >= previousEnd, "frames in order, apart");
        Require(length >= index.minFrameSize() && length <= index.maxFrameSize(), "frame length");
        previousEnd = offset + length;
        sum += length;
        const double time = index.startTime(n);
        Require(time > previousTime, "times increase");
        Require(index.frameAtOrAfter(time) == n, "frame at its own start time");
        previousTime = time;
    }
    Require(previousEnd == index.end(), "end");
    Require(index.duration() > previousTime, "duration");
    // A time past the duration must map to count, one past the last frame.
    Require(index.frameAtOrAfter(index.duration() + 1) == count, "past the end");
    Require(index.rangeBytes(0, count) == sum, "range bytes");
    // Covers the last two thirds: count 7 gives frames 2 to 6, which the first and last runs must
    // reach.
    const auto runs = index.rangeRuns(count / 3, count);
    if (!runs.empty())
        Require(runs.front().firstFrame == count / 3 && runs.back().lastFrame == count - 1, "runs");
    for (const StreamProblem &problem : index.problems())
        Require(problem.offset >= 0 && problem.offset <= size && !problem.text().empty(), "problem");
    Require(!index.summary().line().empty() && !index.frameSizeText().empty(), "texts");
    // Compares the index with itself only so that code runs under the fuzzer; the result is not
    // used.
    CompareForJoin(index, index);
}

// A file that claims a size it does not have and whose reads come up short
// from some byte on, as a file cut short or grown while it is read.
class UnreliableSource : public ByteSource
{
public:
    UnreliableSource(std::span<const unsigned char> bytes, std::int64_t claimed, std::int64_t shortFrom)
        : m_bytes(bytes)
        , m_claimed(claimed)
        , m_shortFrom(shortFrom)
    {
    }

    std::int64_t size() const override { return m_claimed; }
    const std::filesystem::path &path() const override { return m_path; }
    std::size_t readAt(std::int64_t offset, unsigned char *into, std::size_t count) override
    {
        // Readable bytes stop at the buffer end or shortFrom, whichever comes first; a negative
        // shortFrom makes every read return 0.
        const auto end = std::min<std::int64_t>(static_cast<std::int64_t>(m_bytes.size()), m_shortFrom);
        if (offset < 0 || offset >= end)
            return 0;
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), end - offset));
        std::copy_n(m_bytes.data() + offset, n, into);
        return n;
    }

private:
    std::span<const unsigned char> m_bytes;
    std::int64_t m_claimed;
    std::int64_t m_shortFrom;
    std::filesystem::path m_path;
};

} // namespace

void FuzzFrames(const std::uint8_t *data, std::size_t size)
{
    const std::span<const unsigned char> bytes(data, size);
    CheckHeaders(bytes);
    // Retries with the first byte dropped so headers are also tried one byte in; an empty buffer
    // stays empty.
    CheckHeaders(bytes.subspan(std::min<std::size_t>(size, 1)));

    // The first byte picks the way the stream is measured: walked whole, or
    // sampled where it is larger than a few hundred bytes.
    MeasureOptions options;
    options.full = size > 0 && (data[0] & 1) != 0;
    options.walkWholeUpTo = size > 0 && (data[0] & 2) != 0 ? 256 : options.walkWholeUpTo;
    CheckIndex(FrameIndex::MeasureBytes(bytes, options), static_cast<std::int64_t>(size));

    // The same bytes from a file that lies about its size and reads short.
    if (size >= 2) {
        const auto actual = static_cast<std::int64_t>(size);
        // The low nibble adds steps of 997, the high nibble removes steps of 31: byte 0x23 on 100
        // bytes claims 100 + 2991 - 62 = 3029.
        const std::int64_t claimed = actual + (data[1] & 0x0F) * 997 - (data[1] >> 4) * 31;
        // Reads come up short 13 bytes per step of the first byte's top six bits; the claim is
        // clamped at zero.
        UnreliableSource source(bytes, std::max<std::int64_t>(claimed, 0), actual - (data[0] >> 2) * 13);
        if (const std::optional<FrameIndex> index = MeasureHeaders(source, options))
            CheckIndex(*index, actual);
    }
}
