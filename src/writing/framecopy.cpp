// SPDX-License-Identifier: GPL-3.0-or-later
#include "writing/framecopy.h"

#include "stream/file.h"
#include "writing/copy.h"
#include "writing/safeoutput.h"

#include <algorithm>
#include <string>

namespace quarnel {

namespace {

constexpr std::size_t kReadSize = CopyBlockSize * CopyBlocksPerTransfer; // 1 MiB

std::string FaultText(FrameFault fault, std::int64_t offset, std::int32_t frame, std::int64_t expected,
                      std::int64_t found, Packing packing, Packing foundPacking)
{
    const std::string where = "at byte " + std::to_string(offset) + " (frame " + std::to_string(frame) + ")";
    switch (fault) {
    case FrameFault::NoFrame:
        return "No frame starts at byte " + std::to_string(offset)
            + ": the file has changed since it was measured, or is damaged there";
    case FrameFault::PackingChange:
        return "The packing changes " + where + ", from " + std::string(PackingName(packing)) + " to "
            + std::string(PackingName(foundPacking)) + ": frames of two packings can't be written together";
    case FrameFault::SizeDiffers:
        return "The frame " + where + " is " + std::to_string(found) + " bytes long, not " + std::to_string(expected)
            + " as measured: the file has changed since it was measured";
    }
    return {};
}

} // namespace

FrameCheckError::FrameCheckError(FrameFault fault, std::int64_t offset, std::int32_t frame, std::filesystem::path path,
                                 std::int64_t expected, std::int64_t found, Packing packing, Packing foundPacking)
    : IoError(fault == FrameFault::NoFrame             ? IoErrorKind::NoFrameAt
                  : fault == FrameFault::PackingChange ? IoErrorKind::PackingChangeAt
                                                       : IoErrorKind::FrameSizeDiffers,
              FaultText(fault, offset, frame, expected, found, packing, foundPacking), std::move(path), offset,
              expected)
    , m_fault(fault)
    , m_offset(offset)
    , m_frame(frame)
    , m_expected(expected)
    , m_found(found)
    , m_packing(packing)
    , m_foundPacking(foundPacking)
{
}

// One pass over a range of frames: a buffer that holds the bytes from
// m_base, of which those before m_written are in the output.
class FrameCopier::Run
{
public:
    Run(FrameCopier &copier, InputFile &source, const FrameIndex &index, SafeOutput &output, std::int64_t readLimit)
        : m_copier(copier)
        , m_source(source)
        , m_index(index)
        , m_output(output)
        , m_capacity(kReadSize + MaxHeaderBytes())
        , m_readLimit(std::min(readLimit, source.size()))
    {
    }

    // Starts a run of frames that follow each other at offset.
    void startAt(std::int64_t offset)
    {
        m_written = offset;
        if (offset < m_base || offset > m_base + m_filled) {
            m_base = offset;
            m_filled = 0;
        }
    }

    // Checks the header of frame n, at offset, that the index says is length bytes.
    void checkFrame(std::int32_t n, std::int64_t offset, std::int64_t length)
    {
        const Packing packing = m_index.packing();
        HeaderRead read = header(offset, packing);
        if (read.status == HeaderStatus::Valid || read.status == HeaderStatus::Partial) {
            const FrameHeader &h = read.header;
            if (read.status == HeaderStatus::Valid && h.fileSize == length)
                return;
            if (h.extensionSize > 0 && CoreOnly(h).fileSize == length)
                return; // kept as its core alone
            if (m_index.paddedTo() == length && h.fileSize < length
                && FrameTakes(h, length, bytesAt(offset, static_cast<std::size_t>(length))))
                return; // padded to its slot
            if (read.status == HeaderStatus::Valid)
                throw FrameCheckError(FrameFault::SizeDiffers, offset, n, m_source.path(), length, h.fileSize);
        } else if (const std::optional<Packing> other = SyncPackingAt(bytesAt(offset, 6));
                   other && *other != packing && header(offset, *other).status == HeaderStatus::Valid) {
            throw FrameCheckError(FrameFault::PackingChange, offset, n, m_source.path(), 0, 0, packing, *other);
        }
        throw FrameCheckError(FrameFault::NoFrame, offset, n, m_source.path());
    }

    // Checks that a frame starts at offset, as frame n.
    void checkFollowedAt(std::int32_t n, std::int64_t offset)
    {
        const HeaderRead read = header(offset, m_index.packing());
        if (read.status != HeaderStatus::Valid && read.status != HeaderStatus::Partial)
            checkFrame(n, offset, m_index.frameLength(n));
    }

    // Writes the bytes of the run up to end.
    void writeUpTo(std::int64_t end)
    {
        while (m_written < end) {
            if (m_written >= m_base + m_filled)
                refill(m_written, 1);
            const std::int64_t upTo = std::min(end, m_base + m_filled);
            write(upTo);
        }
    }

private:
    std::span<const unsigned char> bytesAt(std::int64_t offset, std::size_t want)
    {
        if (offset >= m_source.size())
            return {};
        want =
            static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(want), m_source.size() - offset));
        if (offset < m_base || offset + static_cast<std::int64_t>(want) > m_base + m_filled)
            refill(offset, want);
        const auto from = static_cast<std::size_t>(offset - m_base);
        return {m_copier.m_buffer.get() + from, static_cast<std::size_t>(m_filled) - from};
    }

    HeaderRead header(std::int64_t offset, Packing packing)
    {
        const auto bytes = bytesAt(offset, MaxHeaderBytes());
        const bool atEnd = offset + static_cast<std::int64_t>(bytes.size()) >= m_source.size();
        HeaderRead read = ReadFrameHeader(bytes, packing, atEnd);
        if (read.status == HeaderStatus::Truncated)
            read.status = HeaderStatus::Invalid;
        return read;
    }

    // Makes the buffer hold want bytes from offset (fewer where the file
    // ends), writing out first the bytes of the run before offset.
    void refill(std::int64_t offset, std::size_t want)
    {
        write(std::min(offset, m_base + m_filled));
        // Bytes of one frame larger than the buffer go straight through.
        while (m_written < offset) {
            const auto count = static_cast<std::size_t>(std::min<std::int64_t>(offset - m_written, kReadSize));
            const std::size_t got = m_source.readAt(m_written, m_copier.m_buffer.get(), count);
            if (got < count)
                throw IoError::ReadBeyondEnd(m_source.path());
            m_base = m_written;
            m_filled = static_cast<std::int64_t>(got);
            write(m_written + static_cast<std::int64_t>(got));
        }
        std::size_t keep = 0;
        unsigned char *buffer = m_copier.m_buffer.get();
        if (offset >= m_base && offset < m_base + m_filled) {
            keep = static_cast<std::size_t>(m_base + m_filled - offset);
            std::copy(buffer + (offset - m_base), buffer + m_filled, buffer);
        }
        m_base = offset;
        m_filled = static_cast<std::int64_t>(keep);
        const std::int64_t limit = std::max(m_readLimit, offset + static_cast<std::int64_t>(want));
        const auto count = static_cast<std::size_t>(
            std::clamp<std::int64_t>(limit - (m_base + m_filled), 0, static_cast<std::int64_t>(m_capacity - keep)));
        const std::size_t got = m_source.readAt(m_base + m_filled, buffer + keep, count);
        m_filled += static_cast<std::int64_t>(got);
        if (got < count && m_base + m_filled < std::min(m_source.size(), offset + static_cast<std::int64_t>(want)))
            throw IoError::ReadBeyondEnd(m_source.path()); // the file was cut short meanwhile
    }

public:
    // Writes what is held back for the output.
    void flush()
    {
        if (m_copier.m_pending.empty())
            return;
        m_output.write(m_copier.m_pending.data(), m_copier.m_pending.size());
        m_copier.m_pending.clear();
    }

private:
    void write(std::int64_t upTo)
    {
        if (upTo <= m_written)
            return;
        const auto from = static_cast<std::size_t>(m_written - m_base);
        const auto count = static_cast<std::size_t>(upTo - m_written);
        const unsigned char *bytes = m_copier.m_buffer.get() + from;
        // Runs between damaged frames may be a frame or two each: they are
        // gathered into large writes, as a plain copy makes them.
        std::vector<unsigned char> &pending = m_copier.m_pending;
        if (pending.size() + count > kReadSize)
            flush();
        if (count >= kReadSize / 4 && pending.empty())
            m_output.write(bytes, count);
        else
            pending.insert(pending.end(), bytes, bytes + count);
        m_written = upTo;
        m_copier.m_done += static_cast<std::int64_t>(count);
        if (m_copier.m_progress)
            m_copier.m_progress(m_copier.m_done, m_copier.m_total);
    }

    FrameCopier &m_copier;
    InputFile &m_source;
    const FrameIndex &m_index;
    SafeOutput &m_output;
    std::size_t m_capacity;
    std::int64_t m_readLimit;
    std::int64_t m_base = 0;
    std::int64_t m_filled = 0;
    std::int64_t m_written = 0;
};

FrameCopier::FrameCopier(const ProgressCallback &progress, std::int64_t total)
    : m_progress(progress)
    , m_total(total)
    , m_buffer(std::make_unique_for_overwrite<unsigned char[]>(kReadSize + MaxHeaderBytes()))
{
    if (m_progress)
        m_progress(0, m_total);
}

FrameCopier::~FrameCopier() = default;

void FrameCopier::copy(InputFile &source, const FrameIndex &index, std::int32_t from, std::int32_t count,
                       SafeOutput &output)
{
    if (from < 0 || count <= 0 || from >= index.frameCount())
        return;
    const std::int32_t last = from + std::min(count, index.frameCount() - from) - 1;
    const std::int64_t rangeEnd = index.frameOffset(last) + index.frameLength(last);
    Run run(*this, source, index, output, rangeEnd + static_cast<std::int64_t>(MaxHeaderBytes()));

    std::int32_t n = from;
    while (n <= last) {
        std::int64_t end = index.frameOffset(n);
        run.startAt(end);
        for (; n <= last && index.frameOffset(n) == end; ++n) {
            const std::int64_t length = index.frameLength(n);
            run.checkFrame(n, end, length);
            end += length;
        }
        run.writeUpTo(end);
        // What follows the run: the file's end, or a frame where the index
        // has one; damage the index knows of was weighed when measuring.
        if (end != source.size() && n < index.frameCount() && index.frameOffset(n) == end)
            run.checkFollowedAt(n, end);
    }
    run.flush();
}

} // namespace quarnel
