#include "stream/frameindex.h"

#include "stream/extended.h"
#include "stream/file.h"
#include "stream/framescan.h"
#include "stream/ioerror.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <unistd.h>

namespace quarnel {

namespace {

constexpr std::int64_t kFirstFrameWithin = 64 * 1024;
// Large enough for few system calls, small enough that the headers read
// from it are still in the processor's cache after the kernel's copy.
constexpr std::size_t kWindowSize = std::size_t{256} << 10;
constexpr int kSampledFrames = 32;
constexpr std::size_t kMaxProblems = 1000;
constexpr std::int32_t kMaxFrames = std::numeric_limits<std::int32_t>::max();

// Where the bytes come from: a file read at offsets, or memory.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual std::int64_t size() const = 0;
    // Up to count bytes at offset; fewer only where the source ends.
    virtual std::size_t readAt(std::int64_t offset, unsigned char *into, std::size_t count) = 0;
    virtual const std::filesystem::path &path() const = 0;
};

class FileSource : public ByteSource
{
public:
    explicit FileSource(InputFile &file) : m_file(file) {}

    std::int64_t size() const override { return m_file.size(); }
    const std::filesystem::path &path() const override { return m_file.path(); }

    std::size_t readAt(std::int64_t offset, unsigned char *into, std::size_t count) override
    {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(m_file.fd(), into + done, count - done,
                                        offset + static_cast<std::int64_t>(done));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                throw IoError::FromErrno(errno, m_file.path());
            }
            if (got == 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

private:
    InputFile &m_file;
};

class MemorySource : public ByteSource
{
public:
    explicit MemorySource(std::span<const unsigned char> bytes) : m_bytes(bytes) {}

    std::int64_t size() const override { return static_cast<std::int64_t>(m_bytes.size()); }
    const std::filesystem::path &path() const override { return m_path; }

    std::size_t readAt(std::int64_t offset, unsigned char *into, std::size_t count) override
    {
        if (offset < 0 || offset >= size())
            return 0;
        const std::size_t n = std::min(count, m_bytes.size() - static_cast<std::size_t>(offset));
        std::memcpy(into, m_bytes.data() + offset, n);
        return n;
    }

private:
    std::span<const unsigned char> m_bytes;
    std::filesystem::path m_path;
};

// A buffer over the source that moves with the reader: sequential reading
// reads every byte once, in large blocks, and tells the progress callback.
class Window
{
public:
    Window(ByteSource &source, const ProgressCallback &progress, std::size_t capacity = kWindowSize)
        : m_source(source)
        , m_progress(progress)
        , m_size(source.size())
        , m_capacity(static_cast<std::size_t>(std::clamp<std::int64_t>(m_size, 1, static_cast<std::int64_t>(capacity))))
        , m_data(std::make_unique_for_overwrite<unsigned char[]>(m_capacity))
    {
    }

    // The size of the source, which shrinks if the source turns out shorter.
    std::int64_t size() const { return m_size; }

    // The bytes from offset on that the buffer holds: at least want of them,
    // or all up to the end of the source.
    std::span<const unsigned char> at(std::int64_t offset, std::size_t want)
    {
        if (offset < 0 || offset >= m_size)
            return {};
        want = static_cast<std::size_t>(std::min<std::int64_t>(want, m_size - offset));
        if (offset < m_base || offset + static_cast<std::int64_t>(want) > m_base + m_filled)
            fill(offset);
        const auto from = static_cast<std::size_t>(offset - m_base);
        return {m_data.get() + from, static_cast<std::size_t>(m_filled) - from};
    }

    bool endsSource(std::int64_t offset, std::span<const unsigned char> bytes) const
    {
        return offset + static_cast<std::int64_t>(bytes.size()) >= m_size;
    }

    void report(std::int64_t done)
    {
        m_reported = std::max(m_reported, std::min(done, m_size));
        if (m_progress)
            m_progress(m_reported, m_size);
    }

private:
    void fill(std::int64_t offset)
    {
        std::size_t keep = 0;
        if (offset >= m_base && offset < m_base + m_filled) {
            keep = static_cast<std::size_t>(m_base + m_filled - offset);
            std::memmove(m_data.get(), m_data.get() + (offset - m_base), keep);
        }
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::int64_t>(m_capacity - keep, m_size - offset - static_cast<std::int64_t>(keep)));
        const std::size_t got = m_source.readAt(offset + static_cast<std::int64_t>(keep),
                                                m_data.get() + keep, want);
        m_base = offset;
        m_filled = static_cast<std::int64_t>(keep + got);
        if (got < want)
            m_size = m_base + m_filled; // the file was cut short meanwhile
        report(m_base + m_filled);
    }

    ByteSource &m_source;
    ProgressCallback m_progress;
    std::int64_t m_size;
    std::size_t m_capacity;
    std::unique_ptr<unsigned char[]> m_data;
    std::int64_t m_base = 0;
    std::int64_t m_filled = 0;
    std::int64_t m_reported = 0;
};

struct Frame
{
    std::int64_t offset = 0;
    FrameHeader header;

    std::int64_t end() const { return offset + header.fileSize; }
};

HeaderRead HeaderAt(Window &window, std::int64_t offset, Packing packing)
{
    const auto bytes = window.at(offset, MaxHeaderBytes());
    HeaderRead read = ReadFrameHeader(bytes, packing, window.endsSource(offset, bytes));
    if (read.status == HeaderStatus::Truncated)
        read.status = HeaderStatus::Invalid; // more bytes than there are would be needed
    return read;
}

std::optional<Packing> SyncAt(Window &window, std::int64_t offset)
{
    return SyncPackingAt(window.at(offset, 6));
}

// A valid frame at offset that is followed by another valid frame (or by
// the end of the file): two headers in a row are no accident.
std::optional<Frame> ConfirmedFrameAt(Window &window, std::int64_t offset)
{
    const std::optional<Packing> packing = SyncAt(window, offset);
    if (!packing)
        return std::nullopt;
    const HeaderRead read = HeaderAt(window, offset, *packing);
    if (read.status != HeaderStatus::Valid)
        return std::nullopt;
    const Frame frame{offset, read.header};
    if (frame.end() != window.size()) {
        const HeaderStatus next = HeaderAt(window, frame.end(), *packing).status;
        if (next != HeaderStatus::Valid && next != HeaderStatus::Partial)
            return std::nullopt;
    }
    return frame;
}

// The first four bytes of the sync word in one of the packings.
bool IsSyncStart(const unsigned char *b)
{
    const std::uint32_t word = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    return word == 0x7FFE8001 || word == 0xFE7F0180 || word == 0x1FFFE800 || word == 0xFF1F00E8;
}

std::optional<Frame> FindFrame(Window &window, std::int64_t from, std::int64_t to)
{
    for (std::int64_t offset = std::max<std::int64_t>(from, 0); offset < std::min(to, window.size());) {
        const auto bytes = window.at(offset, kWindowSize / 2);
        // Only a sync word can start a frame.
        std::size_t skip = 0;
        while (skip + 3 < bytes.size() && !IsSyncStart(bytes.data() + skip))
            ++skip;
        offset += static_cast<std::int64_t>(skip);
        if (skip == bytes.size() || offset >= to)
            continue;
        if (auto frame = ConfirmedFrameAt(window, offset))
            return frame;
        ++offset;
    }
    return std::nullopt;
}

std::string Plural(std::int64_t count, const char *one, const char *many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string RateText(int rate)
{
    return std::to_string(rate) + " Hz";
}

std::string KbitText(double kbit)
{
    char text[32];
    if (kbit == std::floor(kbit))
        std::snprintf(text, sizeof text, "%.0f kbit/s", kbit);
    else
        std::snprintf(text, sizeof text, "%.1f kbit/s", kbit);
    return text;
}

StreamProblem Problem(ProblemKind kind, std::int64_t offset, std::int64_t bytes = 0,
                      std::string from = {}, std::string to = {})
{
    return StreamProblem{kind, offset, bytes, std::move(from), std::move(to)};
}

} // namespace

// Builds an index frame by frame, keeping it compact: a stream whose frames
// follow each other at one size is stored as that size.
class FrameIndexBuilder
{
public:
    FrameIndexBuilder(FrameIndex &index, std::int64_t fileSize)
        : m(index)
    {
        m.m_basis = FrameIndex::Basis::Headers;
        m.m_probeResult = DtsInfoOk;
        m.m_fileSize = fileSize;
    }

    void identify(StreamIdentity identity) { m.m_identity = std::move(identity); }

    void problem(StreamProblem problem)
    {
        ++m.m_problemCount;
        if (m.m_problems.size() < kMaxProblems)
            m.m_problems.push_back(std::move(problem));
    }

    void add(const Frame &frame)
    {
        const FrameHeader &h = frame.header;
        if (m_total >= kMaxFrames) {
            ++m_total; // counted for the message, no longer stored
            return;
        }
        if (m_total == 0) {
            m.m_packing = h.packing;
            m.m_first = frame.offset;
            m.m_firstSize = m.m_minSize = m.m_maxSize = h.fileSize;
            m.m_core = h.core;
            m.m_extension = h.extensionSize > 0;
            m.m_segments.push_back({0, h.core.samples, h.core.sampleRate, 0, 0});
        } else {
            if (frame.offset != m.m_end)
                m.m_gaps.emplace_back(m.m_count - 1, m.m_end);
            if (m.m_constant
                && (frame.offset != m.m_first + std::int64_t{m.m_count} * m.m_firstSize
                    || h.fileSize != m.m_firstSize)) {
                m.m_constant = false;
                for (std::int32_t i = 0; i < m.m_count; ++i)
                    m.m_offsets.push(m.m_first + std::int64_t{i} * m.m_firstSize);
            }
            if (h.core.sampleRate != m_last.sampleRate)
                problem(Problem(ProblemKind::SampleRateChange, frame.offset, 0,
                                RateText(m_last.sampleRate), RateText(h.core.sampleRate)));
            if (h.core.channelMode != m_last.channelMode || h.core.lfe != m_last.lfe)
                problem(Problem(ProblemKind::ChannelChange, frame.offset, 0,
                                ChannelText(m_last.channelMode, m_last.lfe),
                                ChannelText(h.core.channelMode, h.core.lfe)));
            addSegment(h.core);
            m.m_minSize = std::min(m.m_minSize, h.fileSize);
            m.m_maxSize = std::max(m.m_maxSize, h.fileSize);
            m.m_extension = m.m_extension || h.extensionSize > 0;
            m.m_coreVaries = m.m_coreVaries || h.core.size != m.m_core.size
                             || h.core.rateCode != m.m_core.rateCode
                             || h.core.samples != m.m_core.samples
                             || h.core.sampleRate != m.m_core.sampleRate;
        }
        if (!m.m_constant)
            m.m_offsets.push(frame.offset);
        const auto block = static_cast<std::size_t>(m.m_count >> FrameIndex::kSizeBlockBits);
        if (block == m.m_blockSizes.size()) {
            m.m_blockSizes.emplace_back(h.fileSize, h.fileSize);
        } else {
            auto &[smallest, largest] = m.m_blockSizes.back();
            smallest = std::min(smallest, h.fileSize);
            largest = std::max(largest, h.fileSize);
        }
        m_last = h.core;
        m.m_end = frame.end();
        ++m.m_count;
        ++m_total;
    }

    // A stream of count frames of the first frame's kind, one after another.
    void addConstant(const Frame &first, std::int64_t count)
    {
        if (count > kMaxFrames)
            throw TooManyFrames(count, m_path);
        add(first);
        m.m_count = static_cast<std::int32_t>(count);
        m_total = count;
        m.m_end = first.offset + count * first.header.fileSize;
    }

    void finish(const std::filesystem::path &path)
    {
        if (m_total > kMaxFrames)
            throw TooManyFrames(m_total, path);
    }

    void setPath(const std::filesystem::path &path) { m_path = path; }

private:
    void addSegment(const CoreHeader &core)
    {
        const FrameIndex::Segment &last = m.m_segments.back();
        if (core.samples == last.samples && core.sampleRate == last.rate)
            return;
        const std::int64_t samples = last.samplesAtRate
                                     + std::int64_t{m.m_count - last.firstFrame} * last.samples;
        if (core.sampleRate == last.rate) {
            m.m_segments.push_back({m.m_count, core.samples, core.sampleRate, samples, last.secondsBefore});
        } else {
            const Extended seconds = last.secondsBefore + Extended(samples) / last.rate;
            m.m_segments.push_back({m.m_count, core.samples, core.sampleRate, 0, seconds});
        }
    }

    FrameIndex &m;
    CoreHeader m_last;
    std::int64_t m_total = 0;
    std::filesystem::path m_path;
};

namespace {

bool Alike(const FrameHeader &a, const FrameHeader &b)
{
    return a.packing == b.packing && a.fileSize == b.fileSize && a.extensionSize == b.extensionSize
           && a.core.size == b.core.size && a.core.samples == b.core.samples
           && a.core.sampleRate == b.core.sampleRate && a.core.rateCode == b.core.rateCode
           && a.core.channelMode == b.core.channelMode && a.core.lfe == b.core.lfe;
}

// True when frames of the first one's kind stand at a few dozen offsets
// spread over the file and at the last whole frame's: then the stream is
// taken to be constant without reading the rest.
bool SamplesAgree(Window &window, const Frame &first, std::int64_t count)
{
    for (int k = 1; k <= kSampledFrames + 1; ++k) {
        const std::int64_t n = k > kSampledFrames ? count - 1 : k * (count - 1) / kSampledFrames;
        const std::int64_t offset = first.offset + n * first.header.fileSize;
        const HeaderRead read = HeaderAt(window, offset, first.header.packing);
        if (read.status != HeaderStatus::Valid || !Alike(read.header, first.header))
            return false;
    }
    return true;
}

// Walks every frame from the first one, finding the next valid frame after
// any damage.
void Walk(Window &window, FrameIndexBuilder &builder, Frame pending)
{
    for (;;) {
        const std::int64_t next = pending.end();
        if (next >= window.size()) {
            if (next == window.size())
                builder.add(pending);
            else // the frame runs past the end of the file
                builder.problem(Problem(ProblemKind::PartialFrame, pending.offset,
                                        window.size() - pending.offset));
            return;
        }
        const HeaderRead read = HeaderAt(window, next, pending.header.packing);
        if (read.status == HeaderStatus::Valid) {
            builder.add(pending);
            pending = Frame{next, read.header};
            continue;
        }
        if (read.status == HeaderStatus::Partial) {
            builder.add(pending);
            builder.problem(Problem(ProblemKind::PartialFrame, next, window.size() - next));
            return;
        }

        // Either this frame was cut short and a later one starts inside it,
        // or the bytes after it are damaged.
        const std::optional<Frame> found = FindFrame(window, pending.offset + 1, window.size());
        if (found && found->offset < next) {
            builder.problem(Problem(ProblemKind::DamagedFrame, pending.offset, found->offset - pending.offset));
        } else {
            builder.add(pending);
            if (!found) {
                const std::int64_t rest = window.size() - next;
                const bool partial = rest < pending.header.fileSize && SyncAt(window, next).has_value();
                builder.problem(Problem(partial ? ProblemKind::PartialFrame : ProblemKind::DamagedFrame,
                                        next, rest));
                return;
            }
            if (found->offset > next) // else a frame of another packing follows at once
                builder.problem(Problem(ProblemKind::DamagedFrame, next, found->offset - next));
        }
        if (found->header.packing != pending.header.packing)
            builder.problem(Problem(ProblemKind::PackingChange, found->offset, 0,
                                    std::string(PackingName(pending.header.packing)),
                                    std::string(PackingName(found->header.packing))));
        pending = *found;
    }
}

// The index of the stream in source, or none when no valid frame starts in
// its first 64 KiB.
std::optional<FrameIndex> MeasureHeaders(ByteSource &source, const MeasureOptions &options)
{
    Window window(source, options.progress);
    const std::optional<Frame> first = FindFrame(window, 0, kFirstFrameWithin);
    if (!first)
        return std::nullopt;

    FrameIndex index;
    FrameIndexBuilder builder(index, source.size());
    builder.setPath(source.path());
    if (first->offset > 0)
        builder.problem(Problem(ProblemKind::BytesBeforeFirstFrame, 0, first->offset));
    const auto frameBytes = static_cast<std::size_t>(first->header.fileSize);
    const auto firstBytes = window.at(first->offset, frameBytes);
    builder.identify(IdentifyFrame(firstBytes.first(std::min(firstBytes.size(), frameBytes)), first->header.packing));

    const std::int64_t count = (window.size() - first->offset) / first->header.fileSize;
    // Each sample reads one frame and the first bytes after it (enough to see
    // that no extension block follows a core, in any packing), so that
    // measuring a large constant stream costs little more than its first
    // 64 KiB.
    constexpr std::size_t kPastTheFrame = 64;
    const auto sampled = [&] {
        Window samples(source, {}, static_cast<std::size_t>(first->header.fileSize) + kPastTheFrame);
        return SamplesAgree(samples, *first, count);
    };
    if (!options.full && window.size() > options.walkWholeUpTo && sampled()) {
        builder.addConstant(*first, count);
        const std::int64_t end = first->offset + count * first->header.fileSize;
        if (end < window.size())
            builder.problem(Problem(ProblemKind::PartialFrame, end, window.size() - end));
    } else {
        window.report(0);
        Walk(window, builder, *first);
        window.report(window.size());
    }
    builder.finish(source.path());
    return index;
}

} // namespace

void FrameIndex::OffsetTable::push(std::int64_t offset)
{
    const auto high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(offset) >> 32);
    if (m_high.empty() || m_high.back().second != high)
        m_high.emplace_back(m_size, high);
    const auto chunk = static_cast<std::size_t>(m_size >> kChunkBits);
    if (chunk == m_chunks.size()) {
        m_chunks.emplace_back();
        m_chunks.back().reserve(std::size_t{1} << kChunkBits);
    }
    m_chunks[chunk].push_back(static_cast<std::uint32_t>(offset));
    ++m_size;
}

std::int64_t FrameIndex::OffsetTable::at(std::int32_t n) const
{
    const auto high = std::upper_bound(m_high.begin(), m_high.end(), n,
                                       [](std::int32_t frame, const auto &entry) { return frame < entry.first; });
    const std::uint32_t low = m_chunks[static_cast<std::size_t>(n >> kChunkBits)]
                                      [static_cast<std::size_t>(n & ((1 << kChunkBits) - 1))];
    return static_cast<std::int64_t>(std::uint64_t{std::prev(high)->second} << 32 | low);
}

FrameIndex FrameIndex::Measure(const std::filesystem::path &path, const MeasureOptions &options)
{
    if (options.legacy == LegacyProbe::ReadDtsInfo && !FileExists(path)) {
        FrameIndex index;
        index.m_probeResult = DtsInfoNoFile;
        return index;
    }
    {
        InputFile file(path);
        FileSource source(file);
        if (std::optional<FrameIndex> index = MeasureHeaders(source, options)) {
            file.close();
            return std::move(*index);
        }
        file.close();
    }

    if (options.legacy == LegacyProbe::ReadDtsInfo) {
        StreamInfo info;
        const int result = ReadDtsInfo(path, info);
        if (result != DtsInfoOk) {
            FrameIndex index;
            index.m_probeResult = result;
            return index;
        }
        return FromStreamInfo(info);
    }
    const StreamInfo scanned = ScanFrameSize(path);
    return FromStreamInfo(MeasureStream(scanned.Size, scanned.FrameSize, path));
}

FrameIndex FrameIndex::MeasureBytes(std::span<const unsigned char> bytes, const MeasureOptions &options)
{
    MemorySource source(bytes);
    if (std::optional<FrameIndex> index = MeasureHeaders(source, options))
        return std::move(*index);
    FrameIndex index;
    index.m_fileSize = source.size();
    return index;
}

FrameIndex FrameIndex::FromStreamInfo(const StreamInfo &info)
{
    // Every frame of the first one's size from byte 0, 512 samples at 48 kHz:
    // 93.75 frames a second.
    FrameIndex index;
    index.m_basis = Basis::SyncDistance;
    index.m_probeResult = DtsInfoOk;
    index.m_fileSize = info.Size;
    index.m_count = info.Frames;
    index.m_firstSize = index.m_minSize = index.m_maxSize = info.FrameSize;
    index.m_end = std::int64_t{info.Frames} * info.FrameSize;
    index.m_segments.push_back({0, 512, 48000, 0, 0});
    return index;
}

std::int64_t FrameIndex::frameOffset(std::int32_t n) const
{
    if (n <= 0 || m_count == 0)
        return m_first;
    if (n >= m_count)
        return m_end;
    return m_constant ? m_first + std::int64_t{n} * m_firstSize : m_offsets.at(n);
}

std::int64_t FrameIndex::frameEnd(std::int32_t n) const
{
    const auto gap = std::lower_bound(m_gaps.begin(), m_gaps.end(), n,
                                      [](const auto &entry, std::int32_t frame) { return entry.first < frame; });
    if (gap != m_gaps.end() && gap->first == n)
        return gap->second;
    return frameOffset(n + 1);
}

std::int64_t FrameIndex::frameLength(std::int32_t n) const
{
    if (n < 0 || n >= m_count)
        return 0;
    return frameEnd(n) - frameOffset(n);
}

std::optional<int> FrameIndex::samplesPerFrame() const
{
    return fromHeaders() ? std::optional(m_core.samples) : std::nullopt;
}

std::optional<int> FrameIndex::sampleRate() const
{
    return fromHeaders() ? std::optional(m_core.sampleRate) : std::nullopt;
}

std::optional<std::string> FrameIndex::channels() const
{
    return fromHeaders() ? std::optional(ChannelText(m_core.channelMode, m_core.lfe)) : std::nullopt;
}

std::optional<double> FrameIndex::bitRate() const
{
    if (!fromHeaders() || m_coreVaries || !NominalBitRate(m_core.rateCode))
        return std::nullopt;
    const Extended bits = Extended(m_core.size) * 8 * m_core.sampleRate / m_core.samples;
    return std::round(static_cast<double>(bits / 100)) / 10;
}

std::optional<StreamIdentity> FrameIndex::identity() const
{
    return fromHeaders() ? std::optional(m_identity) : std::nullopt;
}

double FrameIndex::startTime(std::int32_t n) const
{
    if (m_segments.empty())
        return 0.0;
    n = std::clamp(n, 0, m_count);
    const auto segment = std::prev(std::upper_bound(
        m_segments.begin(), m_segments.end(), n,
        [](std::int32_t frame, const Segment &s) { return frame < s.firstFrame; }));
    const std::int64_t samples = segment->samplesAtRate + std::int64_t{n - segment->firstFrame} * segment->samples;
    return static_cast<double>(segment->secondsBefore + Extended(samples) / segment->rate);
}

std::int32_t FrameIndex::frameAtOrAfter(double seconds) const
{
    if (!(seconds > 0))
        return 0;
    std::int32_t low = 0, high = m_count; // the answer lies in [low, high]
    if (startTime(high) < seconds)
        return m_count;
    while (low < high) {
        const std::int32_t middle = low + (high - low) / 2;
        if (startTime(middle) >= seconds)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

std::vector<ByteRun> FrameIndex::rangeRuns(std::int32_t from, std::int32_t count) const
{
    std::vector<ByteRun> runs;
    if (from < 0 || count <= 0 || from >= m_count)
        return runs;
    const std::int32_t last = from + std::min(count, m_count - from) - 1;
    std::int32_t first = from;
    std::int64_t start = frameOffset(from);
    auto gap = std::lower_bound(m_gaps.begin(), m_gaps.end(), from,
                                [](const auto &entry, std::int32_t frame) { return entry.first < frame; });
    for (; gap != m_gaps.end() && gap->first < last; ++gap) {
        runs.push_back({start, gap->second - start, first, gap->first});
        first = gap->first + 1;
        start = frameOffset(first);
    }
    runs.push_back({start, frameEnd(last) - start, first, last});
    return runs;
}

std::int64_t FrameIndex::rangeBytes(std::int32_t from, std::int32_t count) const
{
    std::int64_t bytes = 0;
    for (const ByteRun &run : rangeRuns(from, count))
        bytes += run.length;
    return bytes;
}

StreamInfo FrameIndex::streamInfo() const
{
    StreamInfo info;
    info.Size = m_fileSize;
    info.FrameSize = m_firstSize;
    info.Frames = m_count;
    info.Duration = duration();
    return info;
}

std::string StreamProblem::text() const
{
    const std::string at = " at byte " + std::to_string(offset);
    switch (kind) {
    case ProblemKind::BytesBeforeFirstFrame:
        return Plural(bytes, "byte", "bytes") + " before the first frame";
    case ProblemKind::DamagedFrame:
        return "damaged frame" + at;
    case ProblemKind::PartialFrame:
        return "partial frame" + at;
    case ProblemKind::SampleRateChange:
        return "sample rate changes from " + from + " to " + to + at;
    case ProblemKind::ChannelChange:
        return "channels change from " + from + " to " + to + at;
    case ProblemKind::PackingChange:
        return "packing changes from " + from + " to " + to + at;
    }
    return {};
}

std::string StreamSummary::line() const
{
    std::string text = format;
    if (!fullChannels.empty()) {
        text += " " + fullChannels;
        for (const std::string *part : {&bitDepth, &fullSampleRate}) {
            if (!part->empty())
                text += " · " + *part;
        }
        text += " (core " + channels + (bitRate.empty() ? "" : " · " + bitRate) + ")";
        if (!frames.empty())
            text += " · " + frames;
    } else {
        if (!channels.empty())
            text += " " + channels;
        for (const std::string *part : {&sampleRate, &bitRate, &frames}) {
            if (!part->empty())
                text += " · " + *part;
        }
    }
    for (std::size_t i = 0; i < notes.size(); ++i)
        text += (i == 0 ? " · " : ", ") + notes[i];
    return text;
}

StreamSummary FrameIndex::summary() const
{
    StreamSummary summary;
    summary.format = "DTS";
    summary.channels = channels().value_or("");
    if (const auto rate = sampleRate())
        summary.sampleRate = RateText(*rate);
    if (const auto kbit = bitRate())
        summary.bitRate = KbitText(*kbit);
    summary.frames = Plural(m_count, "frame", "frames");
    if (fromHeaders() && m_identity.profile != "DTS") {
        summary.format = m_identity.profile;
        summary.fullChannels = m_identity.channels;
        summary.fullSampleRate = RateText(m_identity.sampleRate);
        if (m_identity.bitsPerSample > 0)
            summary.bitDepth = std::to_string(m_identity.bitsPerSample) + "-bit";
    }

    if (m_extension && !summary.format.starts_with("DTS-HD"))
        summary.notes.emplace_back("DTS-HD");
    if (sizesVary())
        summary.notes.emplace_back("frame sizes vary");
    if (m_packing != Packing::Be16)
        summary.notes.emplace_back(PackingName(m_packing));
    for (std::size_t i = 0; i < std::min(m_problems.size(), StreamSummary::kNamedProblems); ++i)
        summary.notes.push_back(m_problems[i].text());
    const std::int64_t more = m_problemCount - static_cast<std::int64_t>(std::min(m_problems.size(), StreamSummary::kNamedProblems));
    if (more > 0)
        summary.notes.push_back(Plural(more, "more problem", "more problems"));
    return summary;
}

std::string FrameIndex::frameSizeText() const
{
    std::string text = std::to_string(m_firstSize);
    if (sizesVary())
        text += " (" + std::to_string(m_minSize) + "–" + std::to_string(m_maxSize) + ")";
    return text;
}

std::pair<std::int64_t, std::int64_t> FrameIndex::rangeSizes(std::int32_t from, std::int32_t count) const
{
    from = std::clamp(from, 0, m_count);
    const std::int32_t to = from + std::clamp(count, 0, m_count - from);
    if (from == to)
        return {0, 0};
    if (!sizesVary())
        return {m_firstSize, m_firstSize};
    constexpr std::int32_t kBlock = std::int32_t{1} << kSizeBlockBits;
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max(), largest = 0;
    for (std::int32_t n = from; n < to;) {
        if (n % kBlock == 0 && to - n >= kBlock) {
            const auto &[low, high] = m_blockSizes[static_cast<std::size_t>(n >> kSizeBlockBits)];
            smallest = std::min(smallest, low);
            largest = std::max(largest, high);
            n += kBlock;
        } else {
            const std::int64_t length = frameLength(n++);
            smallest = std::min(smallest, length);
            largest = std::max(largest, length);
        }
    }
    return {smallest, largest};
}

std::string FrameIndex::frameSizeText(std::int32_t from, std::int32_t count) const
{
    const auto [smallest, largest] = rangeSizes(from, count);
    std::string text = std::to_string(frameLength(from));
    if (smallest != largest)
        text += " (" + std::to_string(smallest) + "–" + std::to_string(largest) + ")";
    return text;
}

bool FrameStartsAt(InputFile &file, std::int64_t offset, std::int64_t length)
{
    FileSource source(file);
    Window window(source, {});
    const std::optional<Packing> packing = SyncAt(window, offset);
    if (!packing)
        return false;
    const HeaderRead read = HeaderAt(window, offset, *packing);
    return read.status == HeaderStatus::Valid && (length == 0 || read.header.fileSize == length);
}

JoinDifference CompareForJoin(const FrameIndex &first, const FrameIndex &second)
{
    JoinDifference difference;
    std::vector<std::string> parts;
    const auto differ = [&](bool &flag, std::pair<std::string, std::string> &values, const char *what,
                            std::string a, std::string b) {
        if (a == b)
            return;
        flag = true;
        parts.push_back(std::string(what) + " differ (" + a + " and " + b + ")");
        values = {std::move(a), std::move(b)};
    };
    differ(difference.packing, difference.packings, "packings", std::string(PackingName(first.packing())),
           std::string(PackingName(second.packing())));
    if (first.sampleRate() && second.sampleRate())
        differ(difference.sampleRate, difference.sampleRates, "sample rates", RateText(*first.sampleRate()),
               RateText(*second.sampleRate()));
    if (first.channels() && second.channels())
        differ(difference.channels, difference.channelArrangements, "channels", *first.channels(),
               *second.channels());
    if (first.identity() && second.identity())
        differ(difference.profile, difference.profiles, "profiles", first.identity()->profile,
               second.identity()->profile);
    for (std::size_t i = 0; i < parts.size(); ++i)
        difference.text += (i == 0 ? "" : ", ") + parts[i];
    return difference;
}

} // namespace quarnel
