// SPDX-License-Identifier: GPL-3.0-or-later
#include "writing/reframe.h"

#include "stream/bytesource.h"
#include "stream/file.h"
#include "stream/ioerror.h"
#include "writing/extract.h"
#include "writing/framecopy.h"
#include "writing/safeoutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace quarnel {

namespace {

constexpr std::size_t kReadBlock = std::size_t{4} << 20;
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;
constexpr std::size_t kWavHeader = 44;
constexpr int kDtsCdRate = 44100;

// Gathers small writes into large ones.
class BufferedOutput
{
public:
    explicit BufferedOutput(SafeOutput &output) : m_output(output) { m_bytes.reserve(kWriteBlock * 2); }

    void append(std::span<const unsigned char> bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        m_total += static_cast<std::int64_t>(bytes.size());
        if (m_bytes.size() >= kWriteBlock)
            flush();
    }
    void zeros(std::size_t count)
    {
        m_bytes.resize(m_bytes.size() + count, 0);
        m_total += static_cast<std::int64_t>(count);
        if (m_bytes.size() >= kWriteBlock)
            flush();
    }
    void flush()
    {
        m_output.write(m_bytes.data(), m_bytes.size());
        m_bytes.clear();
    }
    std::int64_t total() const { return m_total; }

private:
    SafeOutput &m_output;
    std::vector<unsigned char> m_bytes;
    std::int64_t m_total = 0;
};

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

// Rewrites the frames one at a time, keeping its buffers from frame to frame.
class Rewriter
{
public:
    Rewriter(const FrameFormat &format, BufferedOutput &out) : m_format(format), m_out(out) { }

    void frame(const std::filesystem::path &path, std::int64_t offset, std::span<const unsigned char> bytes,
               Packing source)
    {
        const Packing target = m_format.packing.value_or(source);
        std::span<const unsigned char> written = bytes;
        // Every frame written is a frame checked: a valid header of the size
        // measured (or its core alone, where that was kept).
        const HeaderRead read = ReadFrameHeader(bytes, source, true);
        if (read.status != HeaderStatus::Valid
            || !FrameTakes(read.header, static_cast<std::int64_t>(bytes.size()), bytes))
            throw IoError::NoFrameAt(offset, path);
        // A repacking or repadding writes the frame's own bytes, without the
        // padding it may have come with.
        if (m_format.coreOnly || target != source || m_format.packing || m_format.slot > 0) {
            const auto streamBytes =
                static_cast<std::size_t>(m_format.coreOnly ? read.header.core.size : read.header.streamSize);
            if (target == Packing::Le16 && streamBytes % 2 != 0)
                throw IoError::OddFrameSize(offset, static_cast<std::int64_t>(streamBytes), path);
            if (source == target && source == Packing::Be16) {
                written = bytes.first(streamBytes);
            } else {
                std::span<const unsigned char> stream = bytes.first(streamBytes);
                if (source != Packing::Be16) {
                    UnpackBytes(bytes, source, streamBytes, m_stream);
                    stream = m_stream;
                }
                PackBytes(stream, target, m_packed);
                written = m_packed;
            }
        }
        m_out.append(written);
        if (m_format.slot > 0) {
            const auto size = static_cast<std::int64_t>(written.size());
            if (size > m_format.slot)
                throw IoError::FrameOverSlot(offset, size, m_format.slot, std::string(PackingName(target)),
                                             m_format.dtsCd, path);
            m_out.zeros(static_cast<std::size_t>(m_format.slot - size));
        }
    }

private:
    const FrameFormat &m_format;
    BufferedOutput &m_out;
    std::vector<unsigned char> m_stream, m_packed;
};

} // namespace

namespace {

// Swaps the bytes of every 16-bit word, eight bytes at a time.
void SwapPairs(const unsigned char *from, unsigned char *to, std::size_t count)
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t v;
        std::memcpy(&v, from + i, 8);
        v = (v & 0x00FF00FF00FF00FFULL) << 8 | ((v >> 8) & 0x00FF00FF00FF00FFULL);
        std::memcpy(to + i, &v, 8);
    }
    for (; i + 1 < count; i += 2) {
        to[i] = from[i + 1];
        to[i + 1] = from[i];
    }
}

// A 14-bit word in 16 bits: bit 13 copied into the top two.
inline std::uint32_t SignCopied(std::uint32_t word)
{
    word &= 0x3FFF;
    return word | (word & 0x2000) << 1 | (word & 0x2000) << 2;
}

} // namespace

void PackBytes(std::span<const unsigned char> stream, Packing packing, std::vector<unsigned char> &out)
{
    out.clear();
    if (packing == Packing::Be16) {
        out.assign(stream.begin(), stream.end());
        return;
    }
    if (packing == Packing::Le16) {
        out.resize((stream.size() + 1) & ~std::size_t{1}, 0);
        SwapPairs(stream.data(), out.data(), stream.size() & ~std::size_t{1});
        if (stream.size() % 2 != 0)
            out[stream.size()] = stream.back();
        return;
    }
    const bool little = packing == Packing::Le14;
    out.resize(static_cast<std::size_t>(PackedSize(static_cast<std::int64_t>(stream.size()), packing)));
    unsigned char *to = out.data();
    const auto emit = [&](std::uint32_t word) {
        word = SignCopied(word);
        to[little ? 1 : 0] = static_cast<unsigned char>(word >> 8);
        to[little ? 0 : 1] = static_cast<unsigned char>(word);
        to += 2;
    };
    // Seven bytes make four words; eight are read, so the last seven go below.
    std::size_t i = 0;
    for (; i + 8 <= stream.size(); i += 7) {
        std::uint64_t bits;
        std::memcpy(&bits, stream.data() + i, 8);
        bits = __builtin_bswap64(bits) >> 8;
        std::uint64_t words =
            (bits >> 42 & 0x3FFF) << 48 | (bits >> 28 & 0x3FFF) << 32 | (bits >> 14 & 0x3FFF) << 16 | (bits & 0x3FFF);
        const std::uint64_t sign = words & 0x2000200020002000ULL;
        words |= sign << 1 | sign << 2;
        if (little)
            words = (words & 0x00FF00FF00FF00FFULL) << 8 | ((words >> 8) & 0x00FF00FF00FF00FFULL);
        words = __builtin_bswap64(words);
        std::memcpy(to, &words, 8);
        to += 8;
    }
    std::uint64_t bits = 0;
    int count = 0;
    for (; i < stream.size(); ++i) {
        bits = bits << 8 | stream[i];
        count += 8;
        if (count >= 14) {
            count -= 14;
            emit(static_cast<std::uint32_t>(bits >> count));
        }
    }
    if (count > 0)
        emit(static_cast<std::uint32_t>(bits << (14 - count)));
}

void UnpackBytes(std::span<const unsigned char> packed, Packing packing, std::size_t streamBytes,
                 std::vector<unsigned char> &out)
{
    out.resize(streamBytes);
    if (packing == Packing::Be16) {
        std::memcpy(out.data(), packed.data(), std::min(streamBytes, packed.size()));
        return;
    }
    if (packing == Packing::Le16) {
        const std::size_t whole = std::min(streamBytes, packed.size()) & ~std::size_t{1};
        SwapPairs(packed.data(), out.data(), whole);
        if (whole < streamBytes && whole + 1 < packed.size())
            out[whole] = packed[whole + 1];
        return;
    }
    const bool little = packing == Packing::Le14;
    const auto word = [&](std::size_t at) -> std::uint64_t {
        return (little ? packed[at + 1] << 8 | packed[at] : packed[at] << 8 | packed[at + 1]) & 0x3FFF;
    };
    // Four words make seven bytes.
    std::size_t done = 0, i = 0;
    for (; i + 8 <= packed.size() && done + 7 <= streamBytes; i += 8, done += 7) {
        std::uint64_t words;
        std::memcpy(&words, packed.data() + i, 8);
        if (little)
            words = (words & 0x00FF00FF00FF00FFULL) << 8 | ((words >> 8) & 0x00FF00FF00FF00FFULL);
        words = __builtin_bswap64(words);
        const std::uint64_t bits = (words >> 48 & 0x3FFF) << 42 | (words >> 32 & 0x3FFF) << 28
            | (words >> 16 & 0x3FFF) << 14 | (words & 0x3FFF);
        const std::uint64_t bytes = __builtin_bswap64(bits << 8);
        std::memcpy(out.data() + done, &bytes, 7);
    }
    std::uint64_t bits = 0;
    int count = 0;
    for (; i + 1 < packed.size() && done < streamBytes; i += 2) {
        bits = bits << 14 | word(i);
        count += 14;
        while (count >= 8 && done < streamBytes) {
            count -= 8;
            out[done++] = static_cast<unsigned char>(bits >> count);
        }
    }
}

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

void WriteFrames(const std::filesystem::path &destPath, std::span<const FramePiece> pieces, const FrameFormat &format,
                 const ProgressCallback &progress, Replace replace)
{
    // Everything is checked before anything is written.
    std::vector<std::vector<ByteRun>> runs;
    std::int64_t total = 0;
    for (const FramePiece &piece : pieces) {
        if (!piece.index || !piece.index->fromHeaders())
            throw IoError::UnmeasuredFrames(piece.path);
        runs.push_back(piece.index->rangeRuns(piece.from, piece.count));
        total += piece.index->rangeBytes(piece.from, piece.count) * std::max<std::int64_t>(piece.repeats, 0);
    }
    // A stream that came in a WAV file keeps that file's PCM rate.
    const FrameIndex *firstIndex = pieces.empty() ? nullptr : pieces.front().index;
    const int rate = !firstIndex ? kDtsCdRate
        : firstIndex->wav()      ? firstIndex->wav()->sampleRate
                                 : firstIndex->sampleRate().value_or(kDtsCdRate);

    SafeOutput output(destPath, replace);
    BufferedOutput out(output);
    Rewriter rewriter(format, out);
    if (format.wav && output.isRegular()) {
        out.zeros(kWavHeader); // the header once the data's size is known
    } else if (format.wav) {
        // A pipe can't go back: the size as far as it is known ahead.
        std::int64_t frames = 0;
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            for (const ByteRun &run : runs[p])
                frames +=
                    std::int64_t{run.lastFrame - run.firstFrame + 1} * std::max<std::int64_t>(pieces[p].repeats, 0);
        }
        const std::int64_t data = frames * format.slot;
        const auto header = WavHeader(
            rate,
            format.slot > 0 && data <= std::int64_t{0xFFFFFFFF} - 36 ? static_cast<std::uint32_t>(data) : 0xFFFFFFFF);
        out.append(header);
    }
    std::int64_t done = 0;
    const auto report = [&](std::int64_t bytes) {
        done += bytes;
        if (progress)
            progress(done, total);
    };
    report(0);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const FramePiece &piece = pieces[p];
        for (std::int64_t r = 0; r < piece.repeats; ++r) {
            InputFile input(piece.path);
            if (!format.rewrites()) {
                out.flush();
                const std::int64_t before = done;
                FrameCopier copier([&](std::int64_t copied, std::int64_t) { report(before + copied - done); }, total);
                copier.copy(input, *piece.index, piece.from, piece.count, output);
                continue;
            }
            FileSource source(input);
            ByteWindow reader(source, {}, kReadBlock);
            const Packing packing = piece.index->packing();
            for (const ByteRun &run : runs[p]) {
                std::int64_t pending = 0;
                for (std::int32_t n = run.firstFrame; n <= run.lastFrame; ++n) {
                    const std::int64_t offset = piece.index->frameOffset(n);
                    const std::int64_t length = piece.index->frameLength(n);
                    const auto bytes = reader.at(offset, static_cast<std::size_t>(length));
                    if (static_cast<std::int64_t>(bytes.size()) < length)
                        throw IoError::ReadBeyondEnd(input.path());
                    rewriter.frame(input.path(), offset, bytes.first(static_cast<std::size_t>(length)), packing);
                    pending += length;
                    if (pending >= static_cast<std::int64_t>(kWriteBlock)) {
                        report(pending);
                        pending = 0;
                    }
                }
                report(pending);
            }
            input.close();
        }
    }
    if (format.wav) {
        // Whole sample frames of 4 bytes.
        const std::int64_t data = out.total() - static_cast<std::int64_t>(kWavHeader);
        out.zeros(static_cast<std::size_t>((4 - data % 4) % 4));
        const std::int64_t padded = out.total() - static_cast<std::int64_t>(kWavHeader);
        if (padded > std::int64_t{0xFFFFFFFF} - 36)
            throw IoError("The frames are too large for a WAV file (4 GiB at most)", destPath);
        out.flush();
        const auto header = WavHeader(rate, static_cast<std::uint32_t>(padded));
        if (output.isRegular()) {
            if (::pwrite(output.fd(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
                throw IoError::FromErrno(errno, destPath);
        }
    }
    out.flush();
    output.commit();
}

} // namespace quarnel
