#include "writing/copy.h"

#include "stream/file.h"
#include "writing/safeoutput.h"

#include <algorithm>
#include <limits>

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

std::int64_t Copier::copy(InputFile &source, SafeOutput &output, std::int64_t limit)
{
    std::int64_t copied = 0;
    while (copied < limit) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(limit - copied, static_cast<std::int64_t>(kTransferSize)));
        const std::size_t got = source.read(m_buffer.get(), want);
        if (got == 0)
            break;
        output.write(m_buffer.get(), got);
        copied += static_cast<std::int64_t>(got);
        m_done += static_cast<std::int64_t>(got);
        report();
        if (got < want)
            break; // the source has ended
    }
    return copied;
}

std::int64_t Copier::copyAll(InputFile &source, SafeOutput &output)
{
    return copy(source, output, std::numeric_limits<std::int64_t>::max());
}

void Copier::report()
{
    if (m_progress)
        m_progress(m_done, m_total);
}

} // namespace quarnel
