// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/progress.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace quarnel {

class InputFile;

// Where a measurement's bytes come from: a file read at offsets, or memory.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // The size the source claims; reads may find it shorter.
    virtual std::int64_t size() const = 0;
    // Up to count bytes at offset; fewer only where the source ends.
    virtual std::size_t readAt(std::int64_t offset, unsigned char *into, std::size_t count) = 0;
    virtual const std::filesystem::path &path() const = 0;
};

class FileSource : public ByteSource
{
public:
    explicit FileSource(const InputFile &file) : m_file(file) { }

    std::int64_t size() const override;
    const std::filesystem::path &path() const override;
    std::size_t readAt(std::int64_t offset, unsigned char *into, std::size_t count) override;

private:
    const InputFile &m_file;
};

class MemorySource : public ByteSource
{
public:
    explicit MemorySource(std::span<const unsigned char> bytes) : m_bytes(bytes) { }

    std::int64_t size() const override { return static_cast<std::int64_t>(m_bytes.size()); }
    const std::filesystem::path &path() const override { return m_path; }
    std::size_t readAt(std::int64_t offset, unsigned char *into, std::size_t count) override;

private:
    std::span<const unsigned char> m_bytes;
    std::filesystem::path m_path;
};

// The first bytes of another source, up to end: the part of a file that
// holds a stream.
class LimitedSource : public ByteSource
{
public:
    LimitedSource(ByteSource &source, std::int64_t end) : m_source(source), m_end(std::min(end, source.size())) { }

    std::int64_t size() const override { return m_end; }
    const std::filesystem::path &path() const override { return m_source.path(); }
    std::size_t readAt(std::int64_t offset, unsigned char *into, std::size_t count) override
    {
        if (offset >= m_end)
            return 0;
        return m_source.readAt(
            offset, into,
            static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), m_end - offset)));
    }

private:
    ByteSource &m_source;
    std::int64_t m_end;
};

// A buffer over a source that moves with its reader: reading forwards reads
// every byte once, in large blocks, and tells the progress callback.
class ByteWindow
{
public:
    // Large enough for few system calls, small enough that the headers read
    // from it are still in the processor's cache after the kernel's copy.
    static constexpr std::size_t kDefaultCapacity = std::size_t{256} << 10;

    ByteWindow(ByteSource &source, const ProgressCallback &progress, std::size_t capacity = kDefaultCapacity);

    // The size of the source, which shrinks if the source turns out shorter.
    std::int64_t size() const { return m_size; }

    // The bytes from offset on that the buffer holds: at least want of them,
    // or all up to the end of the source.
    std::span<const unsigned char> at(std::int64_t offset, std::size_t want);

    bool endsSource(std::int64_t offset, std::span<const unsigned char> bytes) const
    {
        return offset + static_cast<std::int64_t>(bytes.size()) >= m_size;
    }

    void report(std::int64_t done);

    // Bytes read from the source so far.
    std::int64_t bytesRead() const { return m_bytesRead; }

private:
    void fill(std::int64_t offset);

    ByteSource &m_source;
    ProgressCallback m_progress;
    std::int64_t m_size;
    std::size_t m_capacity;
    std::unique_ptr<unsigned char[]> m_data;
    std::int64_t m_base = 0;
    std::int64_t m_filled = 0;
    std::int64_t m_reported = 0;
    std::int64_t m_bytesRead = 0;
};

} // namespace quarnel
