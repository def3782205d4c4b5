#pragma once

#include "stream/progress.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quarnel {

class InputFile;
class SafeOutput;

// The unit of both copy loops. A transfer asks for many blocks at once (the
// last one of a job for what is left), so that copying gigabytes takes
// thousands of system calls rather than millions.
inline constexpr std::size_t CopyBlockSize = 2048;
inline constexpr std::size_t CopyBlocksPerTransfer = 512; // 1 MiB

// Copies bytes from where a source stands to an output, one transfer at a
// time, and reports the bytes moved.
class Copier
{
public:
    Copier(const ProgressCallback &progress, std::int64_t total);

    // Copies up to limit bytes from offset on, fewer when the source ends
    // first, and returns the count copied. The source's position is left
    // alone, so that other readers may share its descriptor.
    std::int64_t copy(const InputFile &source, std::int64_t offset, SafeOutput &output, std::int64_t limit);

private:
    std::size_t transfer(const InputFile &source, std::int64_t offset, SafeOutput &output, std::size_t count);
    void report();

    ProgressCallback m_progress;
    std::int64_t m_total;
    std::int64_t m_done = 0;
    std::unique_ptr<char[]> m_buffer;
    bool m_kernelCopy = true;
    bool m_pagesAligned = true; // the source and output at the same offset within a page
};

} // namespace quarnel
