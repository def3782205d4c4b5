#include "stream/syncscan.h"

#include "stream/bytesource.h"
#include "stream/file.h"
#include "stream/frameheader.h"
#include "stream/handybits.h"
#include "stream/ioerror.h"

#include <algorithm>
#include <array>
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

// The first four bytes of a sync word, which every packing's has.
using SyncStart = std::array<unsigned char, kWindow>;

// The big-endian word the sync-distance probes look for, and every packing's.
constexpr std::array<SyncStart, 1> kBigEndianStart{DtsSyncWord};
constexpr auto kEveryStart = [] {
    std::array<SyncStart, kSyncWords.size()> starts{};
    for (std::size_t i = 0; i < starts.size(); ++i)
        std::copy_n(kSyncWords[i].bytes.begin(), kWindow, starts[i].begin());
    return starts;
}();

// The first of the windows that start at data[0 .. windows) holding one of
// starts, or windows when none does. Files hold 0x7F about every 256 bytes,
// but a sync word's first two bytes together only about every 64 KiB, so
// stretches without such a pair are passed over 64 bytes at a time. Inlined
// into each of the clones below, so that the pairs are constants there.
template <std::size_t N>
[[gnu::always_inline]] inline std::size_t FirstStart(const unsigned char *data, std::size_t windows,
                                                     const std::array<SyncStart, N> &starts)
{
    constexpr std::size_t kStretch = 64;
    const auto matches = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            for (const SyncStart &start : starts) {
                if (std::memcmp(data + k, start.data(), kWindow) == 0)
                    return k;
            }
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
            for (const SyncStart &start : starts)
                pairs |= Bytes32((here == start[0]) & (next == start[1]));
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

// The AVX2 versions are chosen at load time where the processor has it.
// (Not under ThreadSanitizer: its instrumented resolver would run before
// the sanitizer's runtime is ready.)
#if !defined(__SANITIZE_THREAD__)
#define QUARNEL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QUARNEL_VECTOR_CLONES
#endif

QUARNEL_VECTOR_CLONES std::size_t FirstBigEndianSyncWord(const unsigned char *data, std::size_t windows)
{
    return FirstStart(data, windows, kBigEndianStart);
}

} // namespace

QUARNEL_VECTOR_CLONES std::size_t FindSyncStart(const unsigned char *data, std::size_t count)
{
    return FirstStart(data, count, kEveryStart);
}

std::optional<std::int64_t> FindSyncWord(InputFile &file, std::int64_t first, std::int64_t last)
{
    if (last < first)
        return std::nullopt;

    // Every window lies in [first, last + 4): read that and no more.
    FileSource whole(file);
    LimitedSource source(whole, last + static_cast<std::int64_t>(kWindow));
    ByteWindow reader(source, {}, kScanChunk);
    for (std::int64_t at = first; at <= last;) {
        const auto held = reader.at(at, kWindow);
        if (held.size() < kWindow)
            throw IoError::ReadBeyondEnd(file.path());
        // Windows that start in the bytes held lie wholly in them; the last
        // bytes may begin one that the next read completes.
        const std::size_t windows = held.size() - (kWindow - 1);
        if (const std::size_t p = FirstBigEndianSyncWord(held.data(), windows); p < windows)
            return at + static_cast<std::int64_t>(p);
        at += static_cast<std::int64_t>(windows);
    }
    return std::nullopt;
}

} // namespace quarnel
