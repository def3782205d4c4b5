#include "writing/copy.h"

#include "stream/file.h"
#include "writing/safeoutput.h"

#include <algorithm>
#include <unistd.h>

namespace quarnel {

namespace {

constexpr std::size_t kTransferSize = CopyBlockSize * CopyBlocksPerTransfer;

} // namespace

Copier::Copier(const ProgressCallback &progress, std::int64_t total)
    : m_progress(progress)
    , m_total(total)
    , m_buffer(std::make_unique_for_overwrite<char[]>(kTransferSize))
{
    report();
}

std::int64_t Copier::copy(const InputFile &source, std::int64_t offset, SafeOutput &output, std::int64_t limit)
{
    // The kernel copies page-cache pages whole only when both files stand at
    // the same place within a page; otherwise (a cut from a frame inside a
    // page, as in streams whose frame sizes vary) it is slower than a copy
    // through this process.
    static const off_t kPage = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
    const off_t to = ::lseek(output.fd(), 0, SEEK_CUR);
    m_pagesAligned = to >= 0 && offset % kPage == to % kPage;

    std::int64_t copied = 0;
    while (copied < limit) {
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(limit - copied, static_cast<std::int64_t>(kTransferSize)));
        const std::size_t got = transfer(source, offset + copied, output, want);
        if (got == 0)
            break;
        copied += static_cast<std::int64_t>(got);
        m_done += static_cast<std::int64_t>(got);
        report();
    }
    return copied;
}

std::size_t Copier::transfer(const InputFile &source, std::int64_t offset, SafeOutput &output, std::size_t count)
{
    // Between two files the kernel copies without a trip through this
    // process, as cat and cp do. Anything it refuses or fails at is left to
    // read and write, which report the error with the right file.
    // Some file systems report no data where there is some, so the end of
    // a file is confirmed by a read.
    if (m_kernelCopy && m_pagesAligned && source.isRegular() && output.isRegular()) {
        off_t from = offset;
        const ssize_t moved = ::copy_file_range(source.fd(), &from, output.fd(), nullptr, count, 0);
        if (moved > 0) {
            output.wrote(static_cast<std::size_t>(moved));
            return static_cast<std::size_t>(moved);
        }
        if (moved < 0)
            m_kernelCopy = false;
    }
    // A pipe is read where it stands.
    const std::size_t got =
        source.isRegular() ? source.readAt(offset, m_buffer.get(), count) : source.read(m_buffer.get(), count);
    output.write(m_buffer.get(), got);
    return got;
}

void Copier::report()
{
    if (m_progress)
        m_progress(m_done, m_total);
}

} // namespace quarnel
