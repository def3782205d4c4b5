// SPDX-License-Identifier: GPL-3.0-or-later
#include "writing/writejob.h"

#include "stream/bytesource.h"
#include "stream/file.h"
#include "stream/ioerror.h"
#include "stream/packing.h"
#include "writing/copy.h"
#include "writing/silentframe.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel {

namespace {

// Reads are large enough for few system calls and hold any frame whole.
constexpr std::size_t kReadBlock = std::size_t{4} << 20;
// Writes gather small pieces into blocks of this size; larger ones go at once.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;
constexpr std::size_t kWavHeader = 44;
constexpr int kDtsCdRate = 44100;
constexpr std::int64_t kMaxWavData = std::int64_t{0xFFFFFFFF} - 36;

void PutLe(unsigned char *at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The canonical 44-byte header of 16-bit stereo PCM: the frames play as
// such from a CD or an S/PDIF link.
std::array<unsigned char, kWavHeader> WavHeader(int rate, std::uint32_t dataBytes)
{
    std::array<unsigned char, kWavHeader> h{};
    std::memcpy(h.data(), "RIFF", 4);
    PutLe(h.data() + 4, dataBytes == 0xFFFFFFFF ? dataBytes : dataBytes + 36, 4);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    PutLe(h.data() + 16, 16, 4);
    PutLe(h.data() + 20, 1, 2); // PCM
    PutLe(h.data() + 22, 2, 2); // channels
    PutLe(h.data() + 24, static_cast<std::uint32_t>(rate), 4);
    PutLe(h.data() + 28, static_cast<std::uint32_t>(rate) * 4, 4); // bytes a second
    PutLe(h.data() + 32, 4, 2);                                    // bytes a sample frame
    PutLe(h.data() + 34, 16, 2);                                   // bits a sample
    std::memcpy(h.data() + 36, "data", 4);
    PutLe(h.data() + 40, dataBytes, 4);
    return h;
}

bool Measured(const StreamSource &source)
{
    return source.index().fromHeaders();
}

// The frames of a piece that are written: all of them, or those the range
// names, as far as the stream has them.
std::pair<std::int32_t, std::int32_t> FramesOf(const WritePiece &piece)
{
    const std::int32_t frames = piece.source->index().frameCount();
    const std::int32_t from = std::clamp(piece.from, 0, frames);
    return {from, std::clamp(piece.count, 0, frames - from)};
}

// The bytes of a piece's source that a copy without a frame header takes:
// the frames' bytes of a stream measured by the sync distance, else the
// whole file.
std::pair<std::int64_t, std::int64_t> RawBytesOf(const WritePiece &piece)
{
    const FrameIndex &index = piece.source->index();
    if (index.basis() != FrameIndex::Basis::SyncDistance || piece.count == WritePiece::kAllFrames) {
        // A pipe is read to its end.
        const InputFile *file = piece.source->file();
        return {0, file && !file->isRegular() ? std::numeric_limits<std::int64_t>::max() : piece.source->size()};
    }
    const std::int64_t size = index.frameSize();
    const std::int64_t offset = std::int64_t{std::max(piece.from, 0)} * size;
    const std::int64_t end = std::min(offset + std::int64_t{std::max(piece.count, 0)} * size, piece.source->size());
    return {offset, std::max<std::int64_t>(end - offset, 0)};
}

std::int64_t PieceBytes(const WritePiece &piece)
{
    const FrameIndex &index = piece.source->index();
    if (piece.silence) // about as many as the frame it is made for takes
        return index.frameLength(piece.from) * std::max(piece.count, 0);
    if (!Measured(*piece.source)) {
        const InputFile *file = piece.source->file();
        return file && !file->isRegular() ? 0 : RawBytesOf(piece).second;
    }
    const auto [from, count] = FramesOf(piece);
    return index.rangeBytes(from, count);
}

// The frames a piece writes, once.
std::int64_t PieceFrames(const WritePiece &piece)
{
    if (piece.silence)
        return std::max(piece.count, 0);
    return Measured(*piece.source) ? FramesOf(piece).second : 0;
}

// Throws unless the bytes at offset are frame n as index measured it: a
// valid header in the stream's packing, taking length bytes (its own size,
// its core's alone, or its size and zeros up to its slot). bytes holds the
// frame's length bytes.
FrameHeader CheckFrame(const FrameIndex &index, const std::filesystem::path &path, std::int32_t n, std::int64_t offset,
                       std::span<const unsigned char> bytes)
{
    const auto length = static_cast<std::int64_t>(bytes.size());
    const HeaderRead read = ReadFrameHeader(bytes, index.packing(), true);
    if (read.status == HeaderStatus::Valid && FrameTakes(read.header, length, bytes))
        return read.header;
    if (read.status == HeaderStatus::Valid || read.status == HeaderStatus::Partial)
        throw IoError::FrameSizeDiffers(offset, n, read.header.fileSize, length, path);
    if (const std::optional<Packing> other = SyncPackingAt(bytes.first(std::min<std::size_t>(bytes.size(), 6)));
        other && *other != index.packing() && ReadFrameHeader(bytes, *other, true).status != HeaderStatus::Invalid)
        throw IoError::PackingChangeAt(offset, n, index.packing(), *other, path);
    throw IoError::NoFrameAt(offset, n, path);
}

// Gathers small writes into large ones.
class Sink
{
public:
    explicit Sink(SafeOutput &output) : m_output(output) { }

    SafeOutput &output() { return m_output; }
    std::int64_t total() const { return m_total; }

    void append(std::span<const unsigned char> bytes)
    {
        if (bytes.size() >= kWriteBlock / 4) {
            flush();
            m_output.write(bytes.data(), bytes.size()); // as it stands, no copy
        } else {
            if (m_pending.size() + bytes.size() > kWriteBlock)
                flush();
            m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
        }
        m_total += static_cast<std::int64_t>(bytes.size());
    }
    void zeros(std::int64_t count)
    {
        while (count > 0) {
            const auto now = static_cast<std::size_t>(std::min<std::int64_t>(count, kWriteBlock));
            if (m_pending.size() + now > kWriteBlock)
                flush();
            m_pending.resize(m_pending.size() + now, 0);
            m_total += static_cast<std::int64_t>(now);
            count -= static_cast<std::int64_t>(now);
        }
    }
    void flush()
    {
        if (m_pending.empty())
            return;
        m_output.write(m_pending.data(), m_pending.size());
        m_pending.clear();
    }

private:
    SafeOutput &m_output;
    std::vector<unsigned char> m_pending;
    std::int64_t m_total = 0;
};

// A stream file: a WAV header where asked, the frames as they come or each
// rewritten, and the WAV header's sizes at the end.
class StreamSink : public FrameSink
{
public:
    StreamSink(SafeOutput &output, const FrameFormat &format, int wavRate)
        : m_sink(output)
        , m_format(format)
        , m_rate(wavRate)
    {
    }

    // Whether runs of frames go out as they are, whole (see bytes()).
    bool copiesAsTheyAre() const { return !m_format.rewrites() && !m_format.dtsCd; }

    void begin(std::int64_t frames) override
    {
        if (!m_format.wav)
            return;
        if (m_sink.output().isRegular()) {
            m_sink.zeros(kWavHeader); // the header once the data's size is known
            return;
        }
        // A pipe can't go back: the size as far as it is known ahead.
        const std::int64_t data = frames * m_format.slot;
        const auto header =
            WavHeader(m_rate, m_format.slot > 0 && data <= kMaxWavData ? static_cast<std::uint32_t>(data) : 0xFFFFFFFF);
        m_sink.append(header);
    }

    // Frames that are written as they are.
    void bytes(std::span<const unsigned char> bytes) { m_sink.append(bytes); }

    void frame(const std::filesystem::path &path, std::int64_t offset, const FrameHeader &header,
               std::span<const unsigned char> bytes) override
    {
        const Packing source = header.packing;
        const Packing target = m_format.packing.value_or(source);
        if (m_format.dtsCd && header.core.sampleRate != kDtsCdRate)
            throw IoError(Message{MessageId::DtsCdRateChange, {std::int64_t{header.core.sampleRate}, offset}}, path);
        std::span<const unsigned char> written = bytes;
        // A repacking or repadding writes the frame's own bytes, without the
        // padding it may have come with.
        if (m_format.rewrites()) {
            const auto streamBytes = static_cast<std::size_t>(m_format.coreOnly ? header.core.size : header.streamSize);
            if (target == Packing::Le16 && streamBytes % 2 != 0)
                throw IoError::OddFrameSize(offset, static_cast<std::int64_t>(streamBytes), path);
            if (source == target && source == Packing::Be16) {
                written = bytes.first(streamBytes);
            } else {
                std::span<const unsigned char> stream = bytes.first(std::min(streamBytes, bytes.size()));
                if (source != Packing::Be16) {
                    UnpackBytes(bytes, source, streamBytes, m_stream);
                    stream = m_stream;
                }
                PackBytes(stream, target, m_packed);
                written = m_packed;
            }
        }
        const auto size = static_cast<std::int64_t>(written.size());
        if (m_format.slot > 0 && size > m_format.slot)
            throw IoError::FrameOverSlot(offset, size, m_format.slot, target, m_format.dtsCd, path);
        m_sink.append(written);
        if (m_format.slot > 0)
            m_sink.zeros(m_format.slot - size);
    }

    void end() override
    {
        if (m_format.wav) {
            // Whole sample frames of 4 bytes.
            const std::int64_t data = m_sink.total() - static_cast<std::int64_t>(kWavHeader);
            m_sink.zeros((4 - data % 4) % 4);
            const std::int64_t padded = m_sink.total() - static_cast<std::int64_t>(kWavHeader);
            if (padded > kMaxWavData)
                throw IoError(Message{MessageId::WavTooLarge, {}}, m_sink.output().path());
            m_sink.flush();
            if (m_sink.output().isRegular()) {
                const auto header = WavHeader(m_rate, static_cast<std::uint32_t>(padded));
                if (::pwrite(m_sink.output().fd(), header.data(), header.size(), 0)
                    != static_cast<ssize_t>(header.size()))
                    throw IoError::FromErrno(errno, m_sink.output().path());
            }
        }
        m_sink.flush();
    }

    // Bytes of a source copied as they are, around the frames.
    void raw(const WritePiece &piece, Copier &copier, const std::function<void(std::int64_t)> &read);

private:
    Sink m_sink;
    const FrameFormat &m_format;
    int m_rate;
    std::vector<unsigned char> m_stream, m_packed;
};

// Checks that a frame starts at offset, as frame n of the index: the frame
// that follows a run of written frames.
void CheckFollowedAt(ByteWindow &window, const StreamSource &source, std::int32_t n, std::int64_t offset)
{
    const FrameIndex &index = source.index();
    const auto bytes = window.at(offset, MaxHeaderBytes());
    const HeaderRead read = ReadFrameHeader(bytes, index.packing(), window.endsSource(offset, bytes));
    if (read.status == HeaderStatus::Valid || read.status == HeaderStatus::Partial
        || read.status == HeaderStatus::Truncated)
        return;
    const auto length = static_cast<std::size_t>(index.frameLength(n));
    CheckFrame(index, source.path(), n, offset, window.at(offset, length).first(std::min(length, bytes.size())));
}

// The window over the source the last piece was read from: a piece that
// goes on where the one before it stopped (a run of frames after a piece of
// silence) finds its bytes read already.
class SourceWindow
{
public:
    ByteWindow &of(const StreamSource &source)
    {
        if (m_source != &source) {
            m_window.emplace(source.bytes(), ProgressCallback{}, kReadBlock);
            m_source = &source;
        }
        return *m_window;
    }

private:
    const StreamSource *m_source = nullptr;
    std::optional<ByteWindow> m_window;
};

// Where the frames of a target go, and what has been read for them.
struct Destination
{
    FrameSink &sink;
    StreamSink *asTheyAre; // runs of frames go here whole, where it is given
    const std::function<void(std::int64_t)> &read;
    SourceWindow &window;
};

// Writes the frames of a piece once, each checked as it is read.
void CopyFrames(const WritePiece &piece, const Destination &to)
{
    const StreamSource &source = *piece.source;
    const FrameIndex &index = source.index();
    const auto [from, count] = FramesOf(piece);
    if (count == 0)
        return;
    ByteWindow &window = to.window.of(source);
    for (const ByteRun &run : index.rangeRuns(from, count)) {
        std::int32_t n = run.firstFrame;
        while (n <= run.lastFrame) {
            const std::int64_t start = index.frameOffset(n);
            const auto held = window.at(start, static_cast<std::size_t>(index.frameLength(n)));
            // Every frame the window holds whole.
            std::int64_t end = start;
            std::int32_t next = n;
            for (; next <= run.lastFrame; ++next) {
                const std::int64_t length = index.frameLength(next);
                if (end - start + length > static_cast<std::int64_t>(held.size()))
                    break;
                const auto bytes =
                    held.subspan(static_cast<std::size_t>(end - start), static_cast<std::size_t>(length));
                const FrameHeader header = CheckFrame(index, source.path(), next, end, bytes);
                if (!to.asTheyAre)
                    to.sink.frame(source.path(), end, header, bytes);
                end += length;
            }
            if (next == n)
                throw IoError::NoFrameAt(start, n, source.path()); // the file was cut short
            if (to.asTheyAre)
                to.asTheyAre->bytes(held.first(static_cast<std::size_t>(end - start)));
            to.read(end - start);
            n = next;
        }
        // What follows the run: the file's end, or a frame where the index
        // has one; damage the index knows of was weighed when measuring.
        const std::int64_t end = run.offset + run.length;
        if (end != window.size() && n < index.frameCount() && index.frameOffset(n) == end)
            CheckFollowedAt(window, source, n, end);
    }
}

// The silent frame for the frames of a piece of silence, as its source
// holds them: padded to their slot where they are.
struct Silence
{
    SilentFrame frame;
    std::int64_t offset = 0; // of the frame it is made for
};

Silence SilenceOf(const WritePiece &piece, SilentFrames &made)
{
    const StreamSource &source = *piece.source;
    const FrameIndex &index = source.index();
    if (!index.fromHeaders() || piece.from < 0 || piece.from >= index.frameCount())
        throw IoError::UnmeasuredFrames(source.path());
    const std::int64_t offset = index.frameOffset(piece.from);
    const auto length = static_cast<std::size_t>(index.frameLength(piece.from));
    std::vector<unsigned char> bytes(length);
    bytes.resize(source.bytes().readAt(offset, bytes.data(), length));
    const FrameHeader header = CheckFrame(index, source.path(), piece.from, offset, bytes);
    Silence silence{made.frameFor(bytes, header, source.path()), offset};
    if (index.paddedTo() > static_cast<std::int64_t>(silence.frame.bytes.size()))
        silence.frame.bytes.resize(static_cast<std::size_t>(index.paddedTo()), 0);
    return silence;
}

void WriteSilence(const WritePiece &piece, SilentFrames &made, const Destination &to)
{
    const Silence silence = SilenceOf(piece, made);
    const std::span<const unsigned char> bytes = silence.frame.bytes;
    for (std::int64_t i = 0; i < std::int64_t{std::max(piece.count, 0)}; ++i) {
        if (to.asTheyAre)
            to.asTheyAre->bytes(bytes);
        else
            to.sink.frame(piece.source->path(), silence.offset, silence.frame.header, bytes);
        to.read(static_cast<std::int64_t>(bytes.size()));
    }
}

// Copies a piece's bytes as they are: a stream without frame headers.
void StreamSink::raw(const WritePiece &piece, Copier &copier, const std::function<void(std::int64_t)> &read)
{
    const auto [offset, length] = RawBytesOf(piece);
    m_sink.flush();
    if (const InputFile *file = piece.source->file()) {
        copier.copy(*file, offset, m_sink.output(), length);
        return;
    }
    ByteWindow window(piece.source->bytes(), {}, kReadBlock);
    for (std::int64_t at = offset; at < offset + length;) {
        const auto bytes = window.at(at, kReadBlock);
        if (bytes.empty())
            break;
        const auto now = static_cast<std::size_t>(std::min<std::int64_t>(offset + length - at, bytes.size()));
        m_sink.append(bytes.first(now));
        read(static_cast<std::int64_t>(now));
        at += static_cast<std::int64_t>(now);
    }
    m_sink.flush();
}

// The folder a target is written in and its name there, as the file system
// knows them: two paths naming one file give the same.
struct TargetKey
{
    std::uint64_t device = 0, inode = 0;
    std::string name;
    auto operator<=>(const TargetKey &) const = default;
};

TargetKey KeyOf(const std::filesystem::path &target)
{
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::optional<FileIdentity> identity = IdentityOf(folder);
    const std::optional<FileStatus> status = StatFile(folder);
    if (!identity || !status || !status->directory)
        throw IoError(Message{MessageId::NoSuchFolder, {folder.string()}}, target);
    return {identity->device, identity->inode, target.filename().string()};
}

void CheckSourcesUnchanged(const WriteJob &job, MessageId error)
{
    for (const WriteTarget &target : job.targets) {
        for (const WritePiece &piece : target.pieces) {
            const std::filesystem::path &path = piece.source->path();
            if (piece.source->unchanged())
                continue;
            if (!IdentityOf(path))
                throw IoError::FromErrno(ENOENT, path); // moved or deleted since
            throw IoError(Message{error, {}}, path);
        }
    }
}

} // namespace

FrameFormat DtsCdFormat(const FrameIndex &index, const std::filesystem::path &path)
{
    if (!index.fromHeaders())
        throw IoError::DtsCdRate(0, path);
    if (*index.sampleRate() != kDtsCdRate)
        throw IoError::DtsCdRate(*index.sampleRate(), path);
    FrameFormat format;
    format.packing = Packing::Le14;
    format.slot = std::int64_t{4} * *index.samplesPerFrame();
    format.wav = true;
    format.dtsCd = true;
    return format;
}

FrameFormat EffectiveFormat(const WriteJob &job)
{
    FrameFormat format = job.format;
    for (const WriteTarget &target : job.targets) {
        for (const WritePiece &piece : target.pieces) {
            const FrameIndex &index = piece.source->index();
            if (!format.wavAsSource || !index.fromHeaders() || !index.wav())
                continue;
            // A stream that came in a WAV file goes out in one, a rewrite of
            // its frames in the slots they came in.
            format.wav = true;
            if (format.rewrites() && format.slot == 0 && !format.packing)
                format.slot = index.paddedTo();
            format.dtsCd = format.dtsCd
                || (index.sampleRate() == kDtsCdRate && index.paddedTo() > 0
                    && (index.packing() == Packing::Le14 || index.packing() == Packing::Be14));
            return format;
        }
    }
    return format;
}

void CheckWriteJob(const WriteJob &job)
{
    const FrameFormat format = EffectiveFormat(job);
    std::map<TargetKey, const std::filesystem::path *> targets;
    SilentFrames made;
    for (const WriteTarget &target : job.targets) {
        const std::optional<FileStatus> status = StatFile(target.path);
        if (status && status->directory)
            throw IoError::FromErrno(EISDIR, target.path).withDetail({MessageId::DetailTargetIsFolder, {}});
        const auto [named, fresh] = targets.emplace(KeyOf(target.path), &target.path);
        if (!fresh)
            throw IoError(Message{MessageId::PartsNameOneFile, {named->second->string()}}, target.path);
        for (const WritePiece &piece : target.pieces) {
            const StreamSource &source = *piece.source;
            if (!job.targetsMayNameSources && IdentityOf(target.path) == source.identity())
                throw IoError::PartIsSource(target.path);
            if (piece.repeats <= 0)
                continue;
            if (piece.silence) {
                SilenceOf(piece, made); // a stream no silent frame can match is refused now
                continue;
            }
            if (Measured(source))
                continue;
            if (format.rewrites() || format.dtsCd || target.sink)
                throw IoError::UnmeasuredFrames(source.path());
            if (format.wav)
                throw IoError(Message{MessageId::UnmeasuredWav, {}}, source.path());
        }
    }
    if (format.slot > 0) {
        const Packing packing =
            format.packing.value_or(job.targets.empty() || job.targets.front().pieces.empty()
                                        ? Packing::Be16
                                        : job.targets.front().pieces.front().source->index().packing());
        if (format.slot % 2 != 0)
            throw IoError(Message{MessageId::OddSlot, {format.slot, PackingWord(packing)}});
        if (format.slot > kMaxSlot)
            throw IoError(Message{MessageId::SlotTooLarge, {format.slot, kMaxSlot}});
    }
    if (format.dtsCd) {
        for (const WriteTarget &target : job.targets) {
            for (const WritePiece &piece : target.pieces) {
                const FrameIndex &index = piece.source->index();
                if (index.sampleRate() != kDtsCdRate)
                    throw IoError::DtsCdRate(index.sampleRate().value_or(0), piece.source->path());
            }
        }
    }
}

std::vector<WrittenTarget> RunWriteJob(const WriteJob &job, const ProgressCallback &progress)
{
    CheckWriteJob(job);
    CheckSourcesUnchanged(job, MessageId::SourceChanged);
    const FrameFormat format = EffectiveFormat(job);

    std::int64_t total = 0;
    for (const WriteTarget &target : job.targets) {
        for (const WritePiece &piece : target.pieces)
            total += PieceBytes(piece) * std::max<std::int64_t>(piece.repeats, 0);
    }
    std::int64_t done = 0;
    const auto report = [&](std::int64_t bytes) {
        done += bytes;
        if (progress)
            progress(done, total);
    };
    report(0);

    // A source that came in a WAV file gives its stream's rate, not the one
    // its own header claims.
    int rate = kDtsCdRate;
    for (const WriteTarget &target : job.targets) {
        for (const WritePiece &piece : target.pieces) {
            if (const auto sampleRate = piece.source->index().sampleRate(); sampleRate && rate == kDtsCdRate) {
                rate = *sampleRate;
                break;
            }
        }
    }
    if (format.dtsCd)
        rate = kDtsCdRate;

    OutputSet outputs;
    SilentFrames silentFrames;
    std::vector<WrittenTarget> written;
    for (const WriteTarget &target : job.targets) {
        SafeOutput &output = outputs.add(target.path, job.replace);
        StreamSink stream(output, format, rate);
        const std::unique_ptr<FrameSink> own = target.sink ? target.sink(output, format) : nullptr;
        FrameSink &sink = own ? *own : stream;
        SourceWindow window;
        const Destination to{sink, !own && stream.copiesAsTheyAre() ? &stream : nullptr, report, window};
        Copier copier([&, before = done](std::int64_t copied, std::int64_t) { report(before + copied - done); }, total);
        std::int64_t frames = 0;
        for (const WritePiece &piece : target.pieces)
            frames += PieceFrames(piece) * std::max<std::int64_t>(piece.repeats, 0);
        sink.begin(frames);
        for (const WritePiece &piece : target.pieces) {
            for (std::int64_t r = 0; r < piece.repeats; ++r) {
                if (piece.silence)
                    WriteSilence(piece, silentFrames, to);
                else if (Measured(*piece.source))
                    CopyFrames(piece, to);
                else
                    stream.raw(piece, copier, report);
            }
        }
        sink.end();
        // Each part goes to the disk as soon as it is complete.
        if (job.targets.size() > 1)
            outputs.finish(output);
        written.push_back({target.path, frames, output.written()});
    }
    // What was written is what was measured only if every source still is.
    CheckSourcesUnchanged(job, MessageId::SourceReplaced);
    if (job.beforeCommit)
        job.beforeCommit();
    outputs.commit();
    return written;
}

std::int64_t FrameSizeCache::streamBytes(const std::shared_ptr<const StreamSource> &source, std::int32_t n, bool core)
{
    const FrameIndex &index = source->index();
    if (m_source.lock() != source) {
        m_source = source;
        for (auto &sizes : m_sizes)
            sizes.assign(static_cast<std::size_t>(index.frameCount()), -1);
    }
    std::int32_t &kept = m_sizes[core ? 1 : 0][static_cast<std::size_t>(n)];
    if (kept >= 0)
        return kept;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(index.frameLength(n)));
    const std::size_t got = source->bytes().readAt(index.frameOffset(n), bytes.data(), bytes.size());
    const HeaderRead read = ReadFrameHeader(std::span(bytes).first(got), index.packing(), true);
    if (read.status != HeaderStatus::Valid)
        throw IoError::NoFrameAt(index.frameOffset(n), n, source->path());
    // As the copy writes it: no more of the stream than the frame holds.
    const std::int64_t size = core
        ? read.header.core.size
        : std::min(read.header.streamSize,
                   index.packing() == Packing::Be16 ? index.frameLength(n) : read.header.streamSize);
    kept = static_cast<std::int32_t>(size);
    return size;
}

namespace {

// The size a frame of stream bytes is written at, or the error that stops
// the job there.
std::int64_t WrittenFrameSize(const FrameFormat &format, Packing source, std::int64_t streamBytes,
                              const StreamSource &from, std::int32_t n)
{
    const Packing target = format.packing.value_or(source);
    const std::int64_t offset = from.index().frameOffset(n);
    if (target == Packing::Le16 && streamBytes % 2 != 0)
        throw IoError::OddFrameSize(offset, streamBytes, from.path());
    const std::int64_t size = PackedSize(streamBytes, target);
    if (format.slot > 0 && size > format.slot)
        throw IoError::FrameOverSlot(offset, size, format.slot, target, format.dtsCd, from.path());
    return format.slot > 0 ? format.slot : size;
}

// What a piece's frames, once, give a target.
TargetEstimate EstimateFrames(const WritePiece &piece, const FrameFormat &format, FrameSizeCache &cache,
                              std::int64_t &bytes)
{
    const FrameIndex &index = piece.source->index();
    const auto [from, count] = FramesOf(piece);
    TargetEstimate estimate;
    const auto take = [&](std::int64_t size) {
        estimate.firstFrameSize = estimate.frames == 0 ? size : estimate.firstFrameSize;
        estimate.minFrameSize = estimate.frames == 0 ? size : std::min(estimate.minFrameSize, size);
        estimate.maxFrameSize = std::max(estimate.maxFrameSize, size);
    };
    if (count == 0)
        return estimate;
    if (!format.rewrites() && !format.dtsCd) {
        const auto [least, most] = index.rangeSizes(from, count);
        estimate = {count, 0, index.frameLength(from), least, most};
        bytes += index.rangeBytes(from, count);
        return estimate;
    }
    // Each frame's stream as the copy rewrites it: its core, or all of it.
    // The index tells it where every core is alike, and where a frame in
    // 16-bit words, not padded, is nothing but its stream.
    const bool wordsAsTheyAre =
        index.paddedTo() == 0 && (index.packing() == Packing::Be16 || index.packing() == Packing::Le16);
    std::optional<std::int64_t> constant;
    if (format.coreOnly && !index.coreVaries())
        constant = index.coreSize();
    else if (!format.coreOnly && !wordsAsTheyAre && !index.sizesVary() && index.paddedTo() == 0)
        constant = cache.streamBytes(piece.source, from, false);
    if (constant) {
        const std::int64_t size = WrittenFrameSize(format, index.packing(), *constant, *piece.source, from);
        take(size);
        bytes += size * count;
        estimate.frames += count;
        return estimate;
    }
    for (std::int32_t n = from; n < from + count; ++n) {
        const std::int64_t stream = !format.coreOnly && wordsAsTheyAre
            ? index.frameLength(n)
            : cache.streamBytes(piece.source, n, format.coreOnly);
        const std::int64_t size = WrittenFrameSize(format, index.packing(), stream, *piece.source, n);
        take(size);
        bytes += size;
        ++estimate.frames;
    }
    return estimate;
}

} // namespace

std::vector<TargetEstimate> EstimateWriteJob(const WriteJob &job, FrameSizeCache *cache)
{
    const FrameFormat format = EffectiveFormat(job);
    FrameSizeCache own;
    FrameSizeCache &sizes = cache ? *cache : own;
    std::vector<TargetEstimate> estimates;
    for (const WriteTarget &target : job.targets) {
        TargetEstimate estimate;
        std::int64_t bytes = 0;
        for (const WritePiece &piece : target.pieces) {
            if (piece.repeats <= 0)
                continue;
            if (!Measured(*piece.source)) {
                if (format.rewrites() || format.dtsCd)
                    throw IoError::UnmeasuredFrames(piece.source->path());
                bytes += PieceBytes(piece) * piece.repeats;
                continue;
            }
            if (const FrameIndex &index = piece.source->index(); format.dtsCd && index.sampleRate() != kDtsCdRate)
                throw IoError::DtsCdRate(index.sampleRate().value_or(0), piece.source->path());
            // A piece repeated is the same frames again.
            std::int64_t onceBytes = 0;
            const TargetEstimate once = EstimateFrames(piece, format, sizes, onceBytes);
            if (once.frames == 0)
                continue;
            estimate.firstFrameSize = estimate.frames == 0 ? once.firstFrameSize : estimate.firstFrameSize;
            estimate.minFrameSize =
                estimate.frames == 0 ? once.minFrameSize : std::min(estimate.minFrameSize, once.minFrameSize);
            estimate.maxFrameSize = std::max(estimate.maxFrameSize, once.maxFrameSize);
            estimate.frames += once.frames * piece.repeats;
            bytes += onceBytes * piece.repeats;
        }
        if (format.wav) {
            bytes += (4 - bytes % 4) % 4;
            if (bytes > kMaxWavData)
                throw IoError(Message{MessageId::WavTooLarge, {}}, target.path);
            bytes += static_cast<std::int64_t>(kWavHeader);
        }
        estimate.bytes = bytes;
        estimates.push_back(estimate);
    }
    return estimates;
}

} // namespace quarnel
