// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream/bytesource.h"

#include "stream/file.h"

#include <algorithm>
#include <cstring>

namespace quarnel {

std::int64_t FileSource::size() const
{
    return m_file.size();
}

const std::filesystem::path &FileSource::path() const
{
    return m_file.path();
}

std::size_t FileSource::readAt(std::int64_t offset, unsigned char *into, std::size_t count)
{
    return m_file.readAt(offset, into, count);
}

std::size_t MemorySource::readAt(std::int64_t offset, unsigned char *into, std::size_t count)
{
    if (offset < 0 || offset >= size())
        return 0;
    const std::size_t n = std::min(count, m_bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(into, m_bytes.data() + offset, n);
    return n;
}

ByteWindow::ByteWindow(ByteSource &source, const ProgressCallback &progress, std::size_t capacity)
    : m_source(source)
    , m_progress(progress)
    , m_size(source.size())
    , m_capacity(static_cast<std::size_t>(std::clamp<std::int64_t>(m_size, 1, static_cast<std::int64_t>(capacity))))
    , m_data(std::make_unique_for_overwrite<unsigned char[]>(m_capacity))
{
}

std::span<const unsigned char> ByteWindow::at(std::int64_t offset, std::size_t want)
{
    if (offset < 0 || offset >= m_size)
        return {};
    want = static_cast<std::size_t>(std::min<std::int64_t>(
        {static_cast<std::int64_t>(want), m_size - offset, static_cast<std::int64_t>(m_capacity)}));
    if (offset < m_base || offset + static_cast<std::int64_t>(want) > m_base + m_filled)
        fill(offset);
    if (offset >= m_base + m_filled)
        return {};
    const auto from = static_cast<std::size_t>(offset - m_base);
    return {m_data.get() + from, static_cast<std::size_t>(m_filled) - from};
}

void ByteWindow::report(std::int64_t done)
{
    m_reported = std::max(m_reported, std::min(done, m_size));
    if (m_progress)
        m_progress(m_reported, m_size);
}

void ByteWindow::fill(std::int64_t offset)
{
    std::size_t keep = 0;
    if (offset >= m_base && offset < m_base + m_filled) {
        keep = static_cast<std::size_t>(m_base + m_filled - offset);
        std::memmove(m_data.get(), m_data.get() + (offset - m_base), keep);
    }
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(m_capacity - keep), m_size - offset - static_cast<std::int64_t>(keep)));
    const std::size_t got = m_source.readAt(offset + static_cast<std::int64_t>(keep), m_data.get() + keep, want);
    m_bytesRead += static_cast<std::int64_t>(got);
    m_base = offset;
    m_filled = static_cast<std::int64_t>(keep + got);
    if (got < want)
        m_size = m_base + m_filled; // the file was cut short meanwhile
    report(m_base + m_filled);
}

} // namespace quarnel
