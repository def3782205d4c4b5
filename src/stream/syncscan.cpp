#include "stream/syncscan.h"

#include "stream/file.h"
#include "stream/handybits.h"
#include "stream/ioerror.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace quarnel {

namespace {

// Small enough to stay in cache, large enough that a scan through a whole
// file costs about what reading it does.
constexpr std::size_t kScanChunk = 128 * 1024;
constexpr std::size_t kWindow = DtsSyncWord.size();

} // namespace

std::optional<std::int64_t> FindSyncWord(InputFile &file, std::int64_t first, std::int64_t last)
{
    if (last < first)
        return std::nullopt;

    file.seek(first);
    // Every window lies in [first, last + 4): read that and no more.
    std::int64_t remaining = last - first + static_cast<std::int64_t>(kWindow);
    auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kWindow - 1 + kScanChunk);
    unsigned char *const data = buffer.get();
    std::size_t filled = 0;   // bytes held in data
    std::int64_t base = first; // file offset of data[0]

    while (remaining > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(remaining, kScanChunk));
        if (file.read(data + filled, want) != want)
            throw IoError::ReadBeyondEnd(file.path());
        remaining -= static_cast<std::int64_t>(want);
        filled += want;

        // Windows that start at 0 .. windows - 1 lie wholly in the buffer.
        const std::size_t windows = filled >= kWindow ? filled - (kWindow - 1) : 0;
        std::size_t p = 0;
        while (p < windows) {
            const void *hit = std::memchr(data + p, DtsSyncWord[0], windows - p);
            if (!hit)
                break;
            p = static_cast<std::size_t>(static_cast<const unsigned char *>(hit) - data);
            if (std::memcmp(data + p, DtsSyncWord.data(), kWindow) == 0)
                return base + static_cast<std::int64_t>(p);
            ++p;
        }

        // The last bytes may begin a window that the next chunk completes.
        const std::size_t keep = std::min(filled, kWindow - 1);
        std::memmove(data, data + filled - keep, keep);
        base += static_cast<std::int64_t>(filled - keep);
        filled = keep;
    }
    return std::nullopt;
}

} // namespace quarnel
