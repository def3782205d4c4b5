#include "stream/frameindex.h"

#include "stream/bytesource.h"
#include "stream/extended.h"
#include "stream/file.h"
#include "stream/framescan.h"
#include "stream/framewalk.h"
#include "stream/ioerror.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace quarnel {

namespace {

std::string KbitText(double kbit)
{
    char text[32];
    if (kbit == std::floor(kbit))
        std::snprintf(text, sizeof text, "%.0f kbit/s", kbit);
    else
        std::snprintf(text, sizeof text, "%.1f kbit/s", kbit);
    return text;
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
    const std::uint32_t low =
        m_chunks[static_cast<std::size_t>(n >> kChunkBits)][static_cast<std::size_t>(n & ((1 << kChunkBits) - 1))];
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

FrameIndex FrameIndex::Measure(InputFile &file, const MeasureOptions &options)
{
    if (file.size() == 0)
        throw IoError(Message{MessageId::EmptyFile, {}}, file.path());
    {
        FileSource source(file);
        if (std::optional<FrameIndex> index = MeasureHeaders(source, options))
            return std::move(*index);
    }
    StreamInfo info;
    if (options.legacy == LegacyProbe::ReadDtsInfo) {
        switch (ReadDtsInfo(file, info)) {
        case DtsInfoOk:
            return FromStreamInfo(info);
        case DtsInfoBadFirstByte:
            throw IoError(Message{MessageId::NotAStreamFirstByte, {}}, file.path());
        default: {
            IoError error(Message{MessageId::NotAStreamNoFrameSize, {}}, file.path());
            // The probe does not count a sync word that no frame could follow.
            unsigned char last[4];
            if (file.size() >= 8 && file.readAt(file.size() - 4, last, 4) == 4
                && std::equal(std::begin(last), std::end(last), DtsSyncWord.begin()))
                error.withDetail({MessageId::DetailSyncWordLast, {}});
            throw error;
        }
        }
    }
    try {
        info = ScanFrameSize(file);
    } catch (const IoError &error) {
        if (error.kind() != MessageId::ReadBeyondEnd)
            throw;
        info.FrameSize = 0;
    }
    if (info.FrameSize <= 0)
        throw IoError(Message{MessageId::NotAStreamNoFrameSize, {}}, file.path());
    return FromStreamInfo(MeasureStream(info.Size, info.FrameSize, file.path()));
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

const FrameIndex::Segment &FrameIndex::segmentOf(std::int32_t n) const
{
    return *std::prev(std::upper_bound(m_segments.begin(), m_segments.end(), n,
                                       [](std::int32_t frame, const Segment &s) { return frame < s.firstFrame; }));
}

double FrameIndex::startTime(std::int32_t n) const
{
    if (m_segments.empty())
        return 0.0;
    n = std::clamp(n, 0, m_count);
    const Segment &segment = segmentOf(n);
    const std::int64_t samples = segment.samplesAtRate + std::int64_t{n - segment.firstFrame} * segment.samples;
    return static_cast<double>(segment.secondsBefore + Extended(samples) / segment.rate);
}

std::optional<FrameIndex::SampleCount> FrameIndex::samplesBefore(std::int32_t n) const
{
    if (m_segments.empty())
        return std::nullopt;
    n = std::clamp(n, 0, m_count);
    if (n == 0)
        return SampleCount{0, m_segments.front().rate};
    // What lies before frame n ends with the frame before it; a segment that
    // follows a change of rate carries the time before it.
    const Segment &segment = segmentOf(n - 1);
    if (segment.secondsBefore != 0)
        return std::nullopt;
    return SampleCount{segment.samplesAtRate + std::int64_t{n - segment.firstFrame} * segment.samples, segment.rate};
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

Message StreamProblem::message() const
{
    const MessageArg at = offset;
    switch (kind) {
    case ProblemKind::BytesBeforeFirstFrame:
        return {MessageId::ProblemBytesBefore, {bytes}};
    case ProblemKind::DamagedFrame:
        return {MessageId::ProblemDamagedFrame, {at}};
    case ProblemKind::PartialFrame:
        return {MessageId::ProblemPartialFrame, {at}};
    case ProblemKind::SampleRateChange:
        return {MessageId::ProblemRateChange, {from, to, at}};
    case ProblemKind::ChannelChange:
        return {MessageId::ProblemChannelChange, {from, to, at}};
    case ProblemKind::PackingChange:
        return {MessageId::ProblemPackingChange, {from, to, at}};
    }
    return {};
}

std::string StreamSummary::line(const MessageRenderer &render) const
{
    const auto word = [&](const std::optional<Message> &part) { return part ? render(*part) : std::string(); };
    std::string text = format;
    if (fullChannels) {
        text += " " + render(*fullChannels);
        for (const std::optional<Message> *part : {&bitDepth, &fullSampleRate}) {
            if (*part)
                text += " · " + render(**part);
        }
        std::string core = word(channels);
        if (bitRate)
            core += " · " + render(*bitRate);
        text += " (" + render({MessageId::CoreOf, {core}}) + ") · " + render(frames);
    } else {
        if (channels)
            text += " " + render(*channels);
        for (const std::optional<Message> *part : {&sampleRate, &bitRate}) {
            if (*part)
                text += " · " + render(**part);
        }
        text += " · " + render(frames);
    }
    const std::string separator = render({MessageId::ListSeparator, {}});
    for (std::size_t i = 0; i < notes.size(); ++i)
        text += (i == 0 ? " · " : separator) + render(notes[i]);
    return text;
}

namespace {

Message ChannelsMessage(const std::string &channels)
{
    if (channels == kUserDefinedChannels)
        return {MessageId::UserDefinedChannels, {}};
    return {MessageId::Other, {channels}};
}

} // namespace

StreamSummary FrameIndex::summary() const
{
    StreamSummary summary;
    summary.format = "DTS";
    if (const auto channels = this->channels())
        summary.channels = ChannelsMessage(*channels);
    if (const auto rate = sampleRate())
        summary.sampleRate = Message{MessageId::SampleRate, {std::int64_t{*rate}}};
    if (const auto kbit = bitRate())
        summary.bitRate = Message{MessageId::Other, {KbitText(*kbit)}};
    summary.frames = {MessageId::Frames, {std::int64_t{m_count}}};
    if (fromHeaders() && m_identity.profile != "DTS") {
        summary.format = m_identity.profile;
        summary.fullChannels = ChannelsMessage(m_identity.channels);
        summary.fullSampleRate = Message{MessageId::SampleRate, {std::int64_t{m_identity.sampleRate}}};
        if (m_identity.bitsPerSample > 0)
            summary.bitDepth = Message{MessageId::BitDepth, {std::int64_t{m_identity.bitsPerSample}}};
    }

    if (m_extension && !summary.format.starts_with("DTS-HD"))
        summary.notes.push_back({MessageId::Other, {std::string("DTS-HD")}});
    if (sizesVary())
        summary.notes.push_back({MessageId::NoteSizesVary, {}});
    if (m_paddedTo > 0)
        summary.notes.push_back({MessageId::NotePadded, {m_paddedTo}});
    if (m_wav)
        summary.notes.push_back({MessageId::NoteInWav, {}});
    if (m_packing != Packing::Be16)
        summary.notes.push_back({PackingWord(m_packing), {}});
    for (std::size_t i = 0; i < std::min(m_problems.size(), StreamSummary::kNamedProblems); ++i)
        summary.notes.push_back(m_problems[i].message());
    const std::int64_t more =
        m_problemCount - static_cast<std::int64_t>(std::min(m_problems.size(), StreamSummary::kNamedProblems));
    if (more > 0)
        summary.notes.push_back({MessageId::NoteMoreProblems, {more}});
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

} // namespace quarnel
