#include "stream/syncscan.h"

#include "stream/file.h"
#include "stream/handybits.h"
#include "stream/ioerror.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace quarnel {

namespace {

// Small enough to stay in cache, large enough that a scan through a whole
// file costs about what reading it does.
constexpr std::size_t kScanChunk = 128 * 1024;
constexpr std::size_t kWindow = DtsSyncWord.size();

// Thirty-two bytes that the compiler handles in vector instructions: in one
// register where the processor has AVX2, in two or in plain ones elsewhere.
using Bytes32 = unsigned char __attribute__((vector_size(32)));

// The first of the windows that start at data[0 .. windows) holding the sync
// word, or windows when none does. Files hold 0x7F about every 256 bytes,
// but the sync word's first two bytes together only about every 64 KiB, so
// stretches without that pair are passed over 32 bytes at a time. The
// AVX2 version is chosen at load time where the processor has it: scanning a
// whole file for a sync word then costs little more than reading it.
// (Not under ThreadSanitizer: its instrumented resolver would run before the
// sanitizer's runtime is ready.)
#if !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
std::size_t
FirstSyncWord(const unsigned char *data, std::size_t windows)
{
    constexpr std::size_t kStretch = 64;
    const Bytes32 first = Bytes32{} + DtsSyncWord[0];
    const Bytes32 second = Bytes32{} + DtsSyncWord[1];
    const auto matches = [data](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            if (std::memcmp(data + k, DtsSyncWord.data(), kWindow) == 0)
                return k;
        }
        return to;
    };

    std::size_t p = 0;
    for (; p + kStretch <= windows; p += kStretch) {
        // Loaded and tested in place: a function taking or returning these
        // vectors would have an ABI that differs between the clones.
        Bytes32 pairs{};
        for (std::size_t i = p; i < p + kStretch; i += sizeof(Bytes32)) {
            Bytes32 here, next;
            std::memcpy(&here, data + i, sizeof here);
            std::memcpy(&next, data + i + 1, sizeof next);
            pairs |= Bytes32((here == first) & (next == second));
        }
        std::uint64_t quarters[4];
        std::memcpy(quarters, &pairs, sizeof quarters);
        if ((quarters[0] | quarters[1] | quarters[2] | quarters[3]) != 0) {
            if (const std::size_t k = matches(p, p + kStretch); k < p + kStretch)
                return k;
        }
    }
    return matches(p, windows);
}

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
    std::size_t filled = 0;    // bytes held in data
    std::int64_t base = first; // file offset of data[0]

    while (remaining > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(remaining, kScanChunk));
        if (file.read(data + filled, want) != want)
            throw IoError::ReadBeyondEnd(file.path());
        remaining -= static_cast<std::int64_t>(want);
        filled += want;

        // Windows that start at 0 .. windows - 1 lie wholly in the buffer.
        const std::size_t windows = filled >= kWindow ? filled - (kWindow - 1) : 0;
        if (const std::size_t p = FirstSyncWord(data, windows); p < windows)
            return base + static_cast<std::int64_t>(p);

        // The last bytes may begin a window that the next chunk completes.
        const std::size_t keep = std::min(filled, kWindow - 1);
        std::memmove(data, data + filled - keep, keep);
        base += static_cast<std::int64_t>(filled - keep);
        filled = keep;
    }
    return std::nullopt;
}

} // namespace quarnel
