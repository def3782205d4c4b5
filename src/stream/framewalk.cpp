// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream/framewalk.h"

#include "stream/bytesource.h"
#include "stream/extended.h"
#include "stream/handybits.h"
#include "stream/ioerror.h"
#include "stream/syncscan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace quarnel {

namespace {

constexpr std::int64_t kFirstFrameWithin = 64 * 1024;
constexpr int kSampledFrames = 32;
constexpr std::size_t kMaxProblems = 1000;
constexpr std::int32_t kMaxFrames = std::numeric_limits<std::int32_t>::max();
// Bytes a search may spend on extension header CRCs that find nothing: this
// many, and one for every kCrcEarnedPer bytes it passes, so that no file,
// however crafted, costs more than about one pass over its bytes. A real
// stream spends almost none: a CRC that is right is not counted.
constexpr std::int64_t kCrcAllowance = 64 * 1024;
constexpr std::int64_t kCrcEarnedPer = 4;
// How many unconfirmed headers at the start of a file are looked at for
// another one alike, before the file is taken to hold no valid header.
constexpr int kCorroborationAttempts = 16;
// The largest slot a padded stream's frames are taken to fill.
constexpr std::int64_t kMaxSlot = 64 * 1024;
// Bytes a search asks its window for at least, beyond where it stands.
constexpr std::size_t kSearchStep = 4096;
// Roughly what parsing a header costs, in bytes examined.
constexpr std::int64_t kHeaderCost = 16;

struct Frame
{
    std::int64_t offset = 0;
    FrameHeader header;

    std::int64_t end() const { return offset + header.fileSize; }
};

bool Alike(const FrameHeader &a, const FrameHeader &b)
{
    return a.packing == b.packing && a.fileSize == b.fileSize && a.extensionSize == b.extensionSize
        && a.core.size == b.core.size && a.core.samples == b.core.samples && a.core.sampleRate == b.core.sampleRate
        && a.core.rateCode == b.core.rateCode && a.core.channelMode == b.core.channelMode && a.core.lfe == b.core.lfe;
}

StreamProblem Problem(ProblemKind kind, std::int64_t offset, std::int64_t bytes = 0, MessageArg from = {},
                      MessageArg to = {})
{
    return StreamProblem{kind, offset, bytes, std::move(from), std::move(to)};
}

MessageArg ChannelArg(int channelMode, int lfe)
{
    std::string text = ChannelText(channelMode, lfe);
    if (text == kUserDefinedChannels)
        return MessageId::UserDefinedChannels;
    return text;
}

// The last few distinct values seen: the frame sizes a stream has, for
// telling a frame that fits among them from a stray header. Fixed in size,
// so that a stream whose sizes all differ costs no memory for them.
class RecentSizes
{
public:
    // One slot a size, chosen by the size: a few steps whatever is known.
    void add(std::int64_t size) { m_sizes[Slot(size)] = size; }
    bool contains(std::int64_t size) const { return size > 0 && m_sizes[Slot(size)] == size; }

    // The sizes known below limit.
    template <class Use>
    void forEachBelow(std::int64_t limit, Use use) const
    {
        for (const std::int64_t size : m_sizes) {
            if (size > 0 && size < limit)
                use(size);
        }
    }

private:
    static std::size_t Slot(std::int64_t size)
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(size) * 0x9E3779B97F4A7C15ULL) >> 58);
    }

    std::array<std::int64_t, 64> m_sizes{};
};

} // namespace

// Builds an index frame by frame, keeping it compact: a stream whose frames
// follow each other at one size is stored as that size.
class FrameIndexBuilder
{
public:
    FrameIndexBuilder(FrameIndex &index, std::int64_t fileSize, std::filesystem::path path)
        : m(index)
        , m_path(std::move(path))
    {
        m.m_basis = FrameIndex::Basis::Headers;
        m.m_probeResult = DtsInfoOk;
        m.m_fileSize = fileSize;
    }

    // Zeros at the end of a WAV file's data, from..end: silence after the
    // last frame, PCM like any other, not damage.
    void setSilentTail(std::int64_t from, std::int64_t end)
    {
        m_silentFrom = from;
        m_silentEnd = end;
    }

    void problem(StreamProblem problem)
    {
        if ((problem.kind == ProblemKind::PartialFrame || problem.kind == ProblemKind::DamagedFrame)
            && problem.offset >= m_silentFrom && problem.offset + problem.bytes == m_silentEnd)
            return;
        // Damage that runs on from the last is one stretch of it.
        if (problem.kind == ProblemKind::DamagedFrame && problem.offset == m_damageEnd) {
            m_damageEnd += problem.bytes;
            if (m_damageStored)
                m.m_problems.back().bytes += problem.bytes;
            return;
        }
        m_damageEnd = problem.kind == ProblemKind::DamagedFrame ? problem.offset + problem.bytes : -1;
        ++m.m_problemCount;
        m_damageStored = m.m_problems.size() < kMaxProblems;
        if (m_damageStored)
            m.m_problems.push_back(std::move(problem));
    }

    void identify(StreamIdentity identity) { m.m_identity = std::move(identity); }

    // Where the stream's bytes start (after a WAV file's header), what holds
    // them, and the slot its frames are padded to.
    void setStreamStart(std::int64_t start, const std::optional<FrameIndex::WavContainer> &wav, std::int64_t slot)
    {
        m_streamStart = start;
        m.m_wav = wav;
        m.m_paddedTo = slot;
    }

    bool empty() const { return m_total == 0; }
    Packing lastPacking() const { return m_lastPacking; }

    void add(const Frame &frame)
    {
        const FrameHeader &h = frame.header;
        if (m_total >= kMaxFrames) {
            ++m_total; // counted for the message, no longer stored
            return;
        }
        if (m_total == 0) {
            if (frame.offset > m_streamStart)
                problem(Problem(ProblemKind::BytesBeforeFirstFrame, m_streamStart, frame.offset - m_streamStart));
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
                problem(Problem(ProblemKind::SampleRateChange, frame.offset, 0, std::int64_t{m_last.sampleRate},
                                std::int64_t{h.core.sampleRate}));
            if (h.core.channelMode != m_last.channelMode || h.core.lfe != m_last.lfe)
                problem(Problem(ProblemKind::ChannelChange, frame.offset, 0, ChannelArg(m_last.channelMode, m_last.lfe),
                                ChannelArg(h.core.channelMode, h.core.lfe)));
            addSegment(h.core);
            m.m_minSize = std::min(m.m_minSize, h.fileSize);
            m.m_maxSize = std::max(m.m_maxSize, h.fileSize);
            m.m_extension = m.m_extension || h.extensionSize > 0;
            m.m_coreVaries = m.m_coreVaries || h.core.size != m.m_core.size || h.core.rateCode != m.m_core.rateCode
                || h.core.samples != m.m_core.samples || h.core.sampleRate != m.m_core.sampleRate;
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
        m_lastPacking = h.packing;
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

    // A source that turned out shorter than it claimed (a file cut short
    // meanwhile, a container's track) has the size found.
    void finish(std::int64_t foundSize)
    {
        if (m_total > kMaxFrames)
            throw TooManyFrames(m_total, m_path);
        m.m_fileSize = std::min(m.m_fileSize, foundSize);
    }

private:
    void addSegment(const CoreHeader &core)
    {
        const FrameIndex::Segment &last = m.m_segments.back();
        if (core.samples == last.samples && core.sampleRate == last.rate)
            return;
        const std::int64_t samples = last.samplesAtRate + std::int64_t{m.m_count - last.firstFrame} * last.samples;
        if (core.sampleRate == last.rate) {
            m.m_segments.push_back({m.m_count, core.samples, core.sampleRate, samples, last.secondsBefore});
        } else {
            const Extended seconds = last.secondsBefore + Extended(samples) / last.rate;
            m.m_segments.push_back({m.m_count, core.samples, core.sampleRate, 0, seconds});
        }
    }

    FrameIndex &m;
    std::filesystem::path m_path;
    CoreHeader m_last;
    Packing m_lastPacking = Packing::Be16;
    std::int64_t m_total = 0;
    std::int64_t m_streamStart = 0;
    std::int64_t m_silentFrom = -1, m_silentEnd = -1;
    std::int64_t m_damageEnd = -1; // of the last problem, when it is damage
    bool m_damageStored = false;
};

namespace {

// Reads frame headers out of a window and finds frames after damage, each
// byte about once: a search never goes back over bytes it has passed, and
// the CRCs it runs in vain are bounded by the bytes it passes.
class FrameReader
{
public:
    FrameReader(ByteWindow &window, MeasureStats *stats) : m_window(window), m_stats(stats) { }

    ByteWindow &window() { return m_window; }

    // The header at offset in the packing, its extension checked.
    HeaderRead headerAt(std::int64_t offset, Packing packing) { return read(offset, packing, ExtensionCheck::Now); }

    struct Found
    {
        Frame frame;
        // Followed by another frame or by the end of the file: two headers in
        // a row are no accident.
        bool confirmed = false;
    };

    // The first frame in [from, to) that is followed by another frame; or,
    // when none starts within the first valid frame found, that frame.
    std::optional<Found> find(std::int64_t from, std::int64_t to)
    {
        from = std::max({from, m_scanned, std::int64_t{0}});
        std::optional<Found> candidate;
        std::int64_t limit = std::min(to, m_window.size());
        std::int64_t offset = from;
        while (offset < limit) {
            // A small want: the window then moves seldom and keeps little.
            const auto bytes = m_window.at(offset, kSearchStep);
            if (bytes.size() < 4)
                break;
            const auto stop = static_cast<std::size_t>(
                std::min<std::int64_t>(limit - offset, static_cast<std::int64_t>(bytes.size()) - 3));
            const std::size_t skip = FindSyncStart(bytes.data(), stop);
            pass(offset + static_cast<std::int64_t>(skip));
            offset += static_cast<std::int64_t>(skip);
            if (skip == stop)
                continue;
            if (std::optional<Found> found = candidateAt(offset)) {
                if (found->confirmed) {
                    m_scanned = offset;
                    return found;
                }
                if (!candidate) {
                    candidate = found;
                    limit = std::min(limit, found->frame.end());
                }
            }
            ++offset;
        }
        pass(limit);
        m_scanned = std::max(m_scanned, limit);
        return candidate;
    }

    // Whether a frame of the same kind as the frame's stands two or three
    // of its lengths further on, as where every other frame is damaged: a
    // stray header is seldom met again in step with itself.
    bool metAgain(const Frame &frame)
    {
        const auto alike = [&](std::int64_t offset) {
            const HeaderRead read = this->read(offset, frame.header.packing, ExtensionCheck::Deferred);
            return read.status == HeaderStatus::Valid && Alike(CoreOnly(read.header), CoreOnly(frame.header));
        };
        for (const std::int64_t k : {2, 3}) {
            if (alike(frame.offset + k * frame.header.fileSize))
                return true;
        }
        // Or the next sync word after it, within a frame's length, as where
        // every frame's extension is broken.
        const std::int64_t from = frame.end();
        const auto bytes = m_window.at(from, static_cast<std::size_t>(frame.header.fileSize) + 8);
        if (bytes.size() < 8)
            return false;
        const std::size_t within = std::min(bytes.size() - 4, static_cast<std::size_t>(frame.header.fileSize));
        const std::size_t next = FindSyncStart(bytes.data(), within);
        return next < within && alike(from + static_cast<std::int64_t>(next));
    }

    // Whether a frame of another size than its header says stands inside the
    // frame, at one of the sizes the stream's frames have: then the header
    // lies about its size, and the frame is damaged.
    std::optional<std::int64_t> truerSize(const Frame &frame, const RecentSizes &sizes)
    {
        std::optional<std::int64_t> found;
        sizes.forEachBelow(frame.header.fileSize, [&](std::int64_t size) {
            if (found)
                return;
            const std::int64_t at = frame.offset + size;
            const std::optional<Packing> packing = SyncPackingAt(m_window.at(at, 6));
            if (packing && followedAt(at) && read(at, *packing, ExtensionCheck::Deferred).status == HeaderStatus::Valid)
                found = size;
        });
        return found;
    }

private:
    HeaderRead read(std::int64_t offset, Packing packing, ExtensionCheck check)
    {
        if (m_cached && m_cachedOffset == offset && m_cachedPacking == packing
            && (check == ExtensionCheck::Deferred || !m_cachedRead.header.extensionUnchecked)) {
            return m_cachedRead;
        }
        const auto bytes = m_window.at(offset, MaxHeaderBytes());
        HeaderRead read = ReadFrameHeader(bytes, packing, m_window.endsSource(offset, bytes), check);
        examined(kHeaderCost);
        if (check == ExtensionCheck::Now && read.header.extensionSize > 0)
            examined(read.header.extensionHeaderSize);
        if (read.status == HeaderStatus::Truncated)
            read.status = HeaderStatus::Invalid; // more bytes than there are would be needed
        m_cached = true;
        m_cachedOffset = offset;
        m_cachedPacking = packing;
        m_cachedRead = read;
        return read;
    }

    // Whether a frame of any packing starts at offset, or the file ends there.
    bool followedAt(std::int64_t offset)
    {
        if (offset == m_window.size())
            return true;
        if (syncPrefixAt(offset))
            return true;
        const std::optional<Packing> packing = SyncPackingAt(m_window.at(offset, 6));
        if (!packing)
            return false;
        const HeaderStatus status = read(offset, *packing, ExtensionCheck::Deferred).status;
        return status == HeaderStatus::Valid || status == HeaderStatus::Partial;
    }

    // The frame whose valid header stands at offset, if any. Its extension
    // block counts only when a frame follows the block and the block's
    // header CRC is right; the cheap test comes first.
    std::optional<Found> candidateAt(std::int64_t offset)
    {
        const std::optional<Packing> packing = SyncPackingAt(m_window.at(offset, 6));
        if (!packing)
            return std::nullopt;
        HeaderRead read = this->read(offset, *packing, ExtensionCheck::Deferred);
        // An extension that would run past the end of the file may be
        // damage after a whole core.
        if (read.status == HeaderStatus::Partial && read.header.extensionSize > 0
            && offset + CoreOnly(read.header).fileSize <= m_window.size()) {
            read.header = CoreOnly(read.header);
            read.status = HeaderStatus::Valid;
        }
        if (read.status != HeaderStatus::Valid)
            return std::nullopt;
        Frame frame{offset, read.header};
        if (frame.header.extensionUnchecked) {
            const FrameHeader header = frame.header;
            const auto cost = static_cast<std::int64_t>(ExtensionHeaderBytes(header));
            // Followed by a frame, or (while looking for the first frame) by
            // zeros up to one, as in a padded stream.
            std::int64_t end = frame.end();
            if (!followedAt(end) && m_slotSearch) {
                const std::int64_t zeros = ZerosFrom(end);
                end = zeros > end && zeros - offset <= kMaxSlot && followedAt(zeros) ? zeros : -1;
            } else if (!followedAt(end)) {
                end = -1;
            }
            if (end >= 0 && cost <= m_crcBudget) {
                examined(cost);
                if (CheckExtensionHeader(m_window.at(offset, static_cast<std::size_t>(cost)), header)) {
                    frame.header.extensionUnchecked = false;
                    frame.header.fileSize = end - offset;
                    return Found{frame, true};
                }
                m_crcBudget -= cost;
            }
            frame.header = CoreOnly(header);
        }
        if (followedAt(frame.end()))
            return Found{frame, true};
        if (m_slotSearch) {
            // Zeros up to a frame: a stream padded to fixed slots.
            const std::int64_t end = ZerosFrom(frame.end());
            if (end > frame.end() && end - offset <= kMaxSlot && followedAt(end)) {
                frame.header.fileSize = end - offset;
                return Found{frame, true};
            }
        }
        return Found{frame, false};
    }

    // Where the zeros from offset end (offset itself where there are none),
    // looking kMaxSlot bytes at most; a run of zeros is looked through once.
    std::int64_t ZerosFrom(std::int64_t offset)
    {
        if (offset >= m_zerosFrom && offset <= m_zerosTo)
            return m_zerosTo;
        std::int64_t end = offset;
        while (end < m_window.size() && end - offset < kMaxSlot) {
            const auto bytes = m_window.at(end, kSearchStep);
            std::size_t zeros = 0;
            while (zeros < bytes.size() && bytes[zeros] == 0)
                ++zeros;
            examined(static_cast<std::int64_t>(zeros));
            end += static_cast<std::int64_t>(zeros);
            if (zeros < bytes.size())
                break;
        }
        m_zerosFrom = offset;
        m_zerosTo = end;
        return end;
    }

public:
    // Whether the file ends at offset within the first bytes of a sync word:
    // a frame cut short by the end of the file.
    bool syncPrefixAt(std::int64_t offset)
    {
        const auto rest = m_window.at(offset, 6);
        if (rest.empty() || rest.size() >= 6 || offset + static_cast<std::int64_t>(rest.size()) != m_window.size())
            return false;
        return std::any_of(kSyncWords.begin(), kSyncWords.end(), [&](const SyncWord &sync) {
            return std::equal(rest.begin(), rest.end(), sync.bytes.begin());
        });
    }

    // Padding is looked for while the first frame is: a stream is padded
    // from its start or not at all.
    void searchSlots(bool on) { m_slotSearch = on; }

    // The frame as one of a stream padded to slot: its slot whole when the
    // bytes after it up to there are zeros.
    Frame padded(Frame frame, std::int64_t slot)
    {
        if (slot <= frame.header.fileSize || frame.offset + slot > m_window.size())
            return frame;
        const auto bytes = m_window.at(frame.offset, static_cast<std::size_t>(slot));
        if (static_cast<std::int64_t>(bytes.size()) >= slot
            && FrameTakes(frame.header, slot, bytes.first(static_cast<std::size_t>(slot)))) {
            examined(slot - frame.header.fileSize);
            frame.header.fileSize = slot;
        }
        return frame;
    }

private:
    void pass(std::int64_t offset)
    {
        if (offset > m_passed) {
            examined(offset - m_passed);
            m_crcBudget = std::min(m_crcBudget + (offset - m_passed) / kCrcEarnedPer, std::int64_t{1} << 40);
            m_passed = offset;
        }
    }

    void examined(std::int64_t bytes)
    {
        if (m_stats)
            m_stats->bytesExamined += bytes;
    }

    ByteWindow &m_window;
    MeasureStats *m_stats;
    std::int64_t m_scanned = 0; // a search never goes back before this
    std::int64_t m_passed = 0;
    std::int64_t m_crcBudget = kCrcAllowance;
    bool m_slotSearch = false;
    std::int64_t m_zerosFrom = -1, m_zerosTo = -1;
    bool m_cached = false;
    std::int64_t m_cachedOffset = 0;
    Packing m_cachedPacking = Packing::Be16;
    HeaderRead m_cachedRead;
};

// True when frames of the first one's kind stand at a few dozen offsets
// spread over the file and at the last whole frame's: then the stream is
// taken to be constant without reading the rest.
bool SamplesAgree(FrameReader &reader, const Frame &first, std::int64_t count, std::int64_t slot)
{
    for (int k = 1; k <= kSampledFrames + 1; ++k) {
        const std::int64_t n = k > kSampledFrames ? count - 1 : k * (count - 1) / kSampledFrames;
        const std::int64_t offset = first.offset + n * first.header.fileSize;
        const HeaderRead read = reader.headerAt(offset, first.header.packing);
        if (read.status != HeaderStatus::Valid)
            return false;
        FrameHeader header = read.header;
        if (slot > 0 && header.fileSize < slot)
            header.fileSize = slot; // its padding is checked as it is copied
        if (!Alike(header, first.header))
            return false;
    }
    return true;
}

// Walks every frame from the first one. A frame that no frame follows is
// kept when its size is one the stream's intact frames have (a DTS-HD frame
// whose core is: as that core alone), and taken for damage otherwise; then
// the next frame is looked for.
void Walk(FrameReader &reader, FrameIndexBuilder &builder, Frame pending, std::int64_t slot)
{
    ByteWindow &window = reader.window();
    RecentSizes sizes, cores;        // of frames followed by a frame
    RecentSizes onceSeen, twiceSeen; // of frames not followed by one
    bool anyConfirmed = false;
    const auto seen = [&](const FrameHeader &h) {
        if (onceSeen.contains(h.fileSize))
            twiceSeen.add(h.fileSize);
        onceSeen.add(h.fileSize);
    };
    const auto confirmed = [&](const Frame &frame) {
        anyConfirmed = true;
        sizes.add(frame.header.fileSize);
        cores.add(frame.header.core.size);
        builder.add(frame);
    };

    for (;;) {
        const std::int64_t next = pending.end();
        if (next >= window.size()) {
            if (next == window.size())
                confirmed(pending);
            else // the frame runs past the end of the file
                builder.problem(Problem(ProblemKind::PartialFrame, pending.offset, window.size() - pending.offset));
            return;
        }
        const HeaderRead read = reader.headerAt(next, pending.header.packing);
        if (read.status != HeaderStatus::Valid && next >= window.size())
            continue; // the source turned out to end there
        if (read.status == HeaderStatus::Valid) {
            confirmed(pending);
            const Frame frame{next, read.header};
            // A core frame of a size the stream has not had, with a frame
            // where one of its sizes ends: its size field lies.
            if (slot == 0 && frame.header.extensionSize == 0 && !sizes.contains(frame.header.fileSize)) {
                if (const std::optional<std::int64_t> size = reader.truerSize(frame, sizes)) {
                    builder.problem(Problem(ProblemKind::DamagedFrame, next, *size));
                    const HeaderRead after = reader.headerAt(next + *size, frame.header.packing);
                    if (after.status == HeaderStatus::Valid) {
                        pending = Frame{next + *size, after.header};
                        continue;
                    }
                }
            }
            pending = reader.padded(frame, slot);
            continue;
        }
        if (read.status == HeaderStatus::Partial || reader.syncPrefixAt(next)) {
            confirmed(pending);
            builder.problem(Problem(ProblemKind::PartialFrame, next, window.size() - next));
            return;
        }

        // No frame follows this one: it was cut short, or lies about its
        // size, or damage follows it.
        const std::optional<FrameReader::Found> found = reader.find(pending.offset + 1, window.size());
        seen(pending.header);
        if (found) {
            seen(found->frame.header);
            if (found->confirmed) {
                anyConfirmed = true;
                sizes.add(found->frame.header.fileSize);
                cores.add(found->frame.header.core.size);
            }
        }
        // A frame that fits among the intact ones is kept; so is the core of
        // a DTS-HD frame whose core does, when its extension is what's wrong.
        const Frame core{pending.offset, CoreOnly(pending.header)};
        const bool coreFits = cores.contains(pending.header.core.size) && (!found || found->frame.offset >= core.end());
        std::int64_t damageFrom = pending.offset;
        if (found && found->frame.offset < next) {
            if (coreFits) {
                builder.add(core);
                damageFrom = core.end();
            }
        } else if (sizes.contains(pending.header.fileSize)
                   || (!anyConfirmed && twiceSeen.contains(pending.header.fileSize))) {
            // Where no frame is followed by one, frames alike are what intact
            // frames there are.
            builder.add(pending);
            damageFrom = next;
        } else if (coreFits) {
            builder.add(core);
            damageFrom = core.end();
        }
        if (!found) {
            const std::int64_t rest = window.size() - damageFrom;
            const bool partial =
                damageFrom == next && rest < pending.header.fileSize && SyncPackingAt(window.at(next, 6)).has_value();
            builder.problem(Problem(partial ? ProblemKind::PartialFrame : ProblemKind::DamagedFrame, damageFrom, rest));
            return;
        }
        if (found->frame.offset > damageFrom && !builder.empty()) // else they are bytes before the first frame
            builder.problem(Problem(ProblemKind::DamagedFrame, damageFrom, found->frame.offset - damageFrom));
        if (!builder.empty() && found->frame.header.packing != builder.lastPacking())
            builder.problem(Problem(ProblemKind::PackingChange, found->frame.offset, 0,
                                    PackingWord(builder.lastPacking()), PackingWord(found->frame.header.packing)));
        pending = reader.padded(found->frame, slot);
    }
}

std::uint32_t LittleEndian(const unsigned char *bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// The data chunk of a RIFF/WAVE file of 16-bit stereo PCM at 44.1 or 48 kHz
// whose data begin, after any silence, with a DTS sync word: a stream carried
// as PCM. The chunks are walked wherever the data chunk starts.
std::optional<FrameIndex::WavContainer> FindWavStream(ByteSource &source)
{
    unsigned char riff[12];
    if (source.readAt(0, riff, sizeof riff) < sizeof riff || std::memcmp(riff, "RIFF", 4) != 0
        || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return std::nullopt;
    bool pcm = false;
    int rate = 0;
    for (std::int64_t at = 12; at + 8 <= source.size();) {
        unsigned char chunk[24];
        const std::size_t got = source.readAt(at, chunk, sizeof chunk);
        if (got < 8)
            return std::nullopt;
        const std::uint32_t size = LittleEndian(chunk + 4, 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && got == sizeof chunk) {
            rate = static_cast<int>(LittleEndian(chunk + 12, 4));
            pcm = LittleEndian(chunk + 8, 2) == 1 && LittleEndian(chunk + 10, 2) == 2
                && LittleEndian(chunk + 22, 2) == 16 && (rate == 44100 || rate == 48000);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!pcm)
                return std::nullopt;
            const std::int64_t offset = at + 8;
            // A size too large (as written to a pipe) reaches the file's end.
            const std::int64_t bytes = std::min<std::int64_t>(size, source.size() - offset);
            // Every sync word starts with a byte that is not zero: the first
            // such byte within the first frame's reach is where a stream
            // starts, if it starts with a sync word.
            std::vector<unsigned char> head(
                static_cast<std::size_t>(std::clamp<std::int64_t>(bytes, 0, kFirstFrameWithin)));
            head.resize(source.readAt(offset, head.data(), head.size()));
            const auto first = std::find_if(head.begin(), head.end(), [](unsigned char byte) { return byte != 0; });
            const auto from = static_cast<std::size_t>(first - head.begin());
            if (head.size() - from < 6 || !SyncPackingAt(std::span(head).subspan(from, 6)))
                return std::nullopt;
            return FrameIndex::WavContainer{offset, bytes, rate};
        }
        at += 8 + static_cast<std::int64_t>(size) + (size & 1);
    }
    return std::nullopt;
}

// Where the walk starts: the first frame in the first 64 KiB that a frame
// follows, or that is met again in step with itself; or, where an earlier
// frame is neither, that one, for the walk to keep if it fits among the
// frames that follow.
std::optional<Frame> FirstFrame(FrameReader &reader, std::int64_t start)
{
    std::optional<Frame> unconfirmed;
    std::int64_t from = start;
    reader.searchSlots(true);
    struct SlotSearchEnds
    {
        FrameReader &reader;
        ~SlotSearchEnds() { reader.searchSlots(false); }
    } slotSearchEnds{reader};
    for (int attempt = 0; attempt < kCorroborationAttempts; ++attempt) {
        const std::optional<FrameReader::Found> found = reader.find(from, start + kFirstFrameWithin);
        if (!found)
            return std::nullopt;
        const Frame &frame = found->frame;
        if (found->confirmed || reader.metAgain(frame))
            return unconfirmed ? unconfirmed : frame;
        if (!unconfirmed)
            unconfirmed = frame;
        from = frame.offset + 1;
    }
    return std::nullopt;
}

} // namespace

std::optional<FrameIndex> MeasureHeaders(ByteSource &whole, const MeasureOptions &options)
{
    // A stream in a WAV file's PCM data is measured there, its header and
    // any chunks after the data being no damage.
    const std::optional<FrameIndex::WavContainer> wav = FindWavStream(whole);
    LimitedSource source(whole, wav ? wav->dataOffset + wav->dataSize : whole.size());
    ByteWindow window(source, options.progress);
    FrameReader reader(window, options.stats);
    const std::optional<Frame> first = FirstFrame(reader, wav ? wav->dataOffset : 0);
    if (!first)
        return std::nullopt;
    // Zeros after the first frame up to the next are its slot, and every
    // frame's.
    const std::int64_t slot = first->header.fileSize > PackedSize(first->header.streamSize, first->header.packing)
        ? first->header.fileSize
        : 0;

    FrameIndex index;
    FrameIndexBuilder builder(index, whole.size(), whole.path());
    // Silence before a WAV file's first frame is PCM like any other.
    std::int64_t streamStart = wav ? wav->dataOffset : 0;
    if (wav) {
        const auto leading = static_cast<std::size_t>(first->offset - streamStart);
        const auto before = window.at(streamStart, leading);
        if (before.size() >= leading
            && std::ranges::all_of(before.first(leading), [](unsigned char byte) { return byte == 0; }))
            streamStart = first->offset;
    }
    builder.setStreamStart(streamStart, wav, slot);
    if (wav) {
        const std::int64_t end = window.size();
        const auto tail = static_cast<std::size_t>(std::min<std::int64_t>(end - first->offset, kFirstFrameWithin));
        std::vector<unsigned char> bytes(tail);
        if (source.readAt(end - static_cast<std::int64_t>(tail), bytes.data(), tail) == tail) {
            const auto last = std::find_if(bytes.rbegin(), bytes.rend(), [](unsigned char byte) { return byte != 0; });
            builder.setSilentTail(end - (last - bytes.rbegin()), end);
        }
    }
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
        ByteWindow samples(source, {}, static_cast<std::size_t>(first->header.fileSize) + kPastTheFrame);
        FrameReader sampleReader(samples, options.stats);
        return SamplesAgree(sampleReader, *first, count, slot);
    };
    if (!options.full && window.size() > options.walkWholeUpTo && sampled()) {
        builder.addConstant(*first, count);
        const std::int64_t end = first->offset + count * first->header.fileSize;
        if (end < window.size())
            builder.problem(Problem(ProblemKind::PartialFrame, end, window.size() - end));
    } else {
        window.report(0);
        Walk(reader, builder, *first, slot);
        window.report(window.size());
    }
    if (options.stats)
        options.stats->bytesRead += window.bytesRead();
    builder.finish(window.size() < source.size() ? window.size() : whole.size());
    if (index.frameCount() == 0)
        return std::nullopt; // no frame kept: no header to measure by
    return index;
}

} // namespace quarnel
