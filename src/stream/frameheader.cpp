#include "stream/frameheader.h"

#include <algorithm>

namespace quarnel {

namespace {

constexpr std::size_t kCoreHeaderBytes = 11; // through LFF, bit 86
constexpr int kMinCoreSize = 96;
constexpr int kMaxCoreSize = 16384;
constexpr std::size_t kExtensionFieldBytes = 10; // through the wider size fields
constexpr std::size_t kMaxExtensionHeader = 4096;
constexpr std::array<unsigned char, 4> kExtensionSync{0x64, 0x58, 0x20, 0x25};

// Whether the bytes begin with the core sync word as packing P lays it out.
template <Packing P>
bool HasSync(std::span<const unsigned char> b)
{
    constexpr const SyncWord &sync = kSyncWords[static_cast<std::size_t>(P)];
    static_assert(sync.packing == P);
    if (b.size() < sync.length)
        return false;
    for (std::size_t i = 0; i < sync.length; ++i) {
        if ((b[i] & sync.mask[i]) != sync.bytes[i])
            return false;
    }
    return true;
}

// The frame's bytes as a 16-bit big-endian stream holds them, read out of
// the file's bytes in packing P on demand. A type per packing keeps the
// reading of a plain stream's bytes as plain as they are.
template <Packing P>
class Unpacked
{
public:
    explicit Unpacked(std::span<const unsigned char> bytes) : m_bytes(bytes) {}

    // Stream bytes that the file bytes hold whole.
    std::size_t size() const
    {
        if constexpr (P == Packing::Be16)
            return m_bytes.size();
        else if constexpr (P == Packing::Le16)
            return m_bytes.size() & ~std::size_t{1};
        else
            return m_bytes.size() / 2 * 14 / 8;
    }

    // The stream byte at i < size().
    unsigned at(std::size_t i) const
    {
        if constexpr (P == Packing::Be16) {
            return m_bytes[i];
        } else if constexpr (P == Packing::Le16) {
            return m_bytes[i ^ 1];
        } else {
            const std::size_t bit = i * 8;
            const std::size_t word = bit / 14;
            const std::size_t within = bit % 14;
            // Two words hold 28 bits, enough for any byte that starts in the first.
            const std::uint32_t pair = word14(word) << 14 | word14(word + 1);
            return (pair >> (28 - within - 8)) & 0xFF;
        }
    }

private:
    std::uint32_t word14(std::size_t word) const
    {
        if (2 * word + 1 >= m_bytes.size())
            return 0; // past the end: only reached for bits that are not used
        const unsigned high = m_bytes[2 * word + (P == Packing::Be14 ? 0 : 1)];
        const unsigned low = m_bytes[2 * word + (P == Packing::Be14 ? 1 : 0)];
        return (high << 8 | low) & 0x3FFF;
    }

    std::span<const unsigned char> m_bytes;
};

// File bytes that hold the first streamBytes stream bytes whole.
std::size_t FileBytesFor(std::size_t streamBytes, Packing packing)
{
    if (packing == Packing::Le16)
        return (streamBytes + 1) & ~std::size_t{1};
    return static_cast<std::size_t>(PackedSize(static_cast<std::int64_t>(streamBytes), packing));
}

int SampleRate(int code)
{
    static constexpr int kRates[16] = {0, 8000, 16000, 32000, 0, 0, 11025, 22050,
                                       44100, 0, 0, 12000, 24000, 48000, 0, 0};
    return kRates[code & 15];
}

constexpr std::array<std::uint16_t, 256> MakeCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        auto crc = static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        table[byte] = crc;
    }
    return table;
}

// CRC-16 CCITT, polynomial 0x1021, from 0xFFFF. Run over data that ends in
// its own CRC, it gives 0.
template <class Bytes>
std::uint16_t Crc16(const Bytes &bytes, std::size_t from, std::size_t to)
{
    static constexpr std::array<std::uint16_t, 256> kTable = MakeCrcTable();
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = from; i < to; ++i)
        crc = static_cast<std::uint16_t>(crc << 8 ^ kTable[(crc >> 8 ^ bytes.at(i)) & 0xFF]);
    return crc;
}

template <class Bytes>
bool HasExtensionSync(const Bytes &b, std::size_t at)
{
    for (std::size_t i = 0; i < kExtensionSync.size(); ++i) {
        if (b.at(at + i) != kExtensionSync[i])
            return false;
    }
    return true;
}

HeaderRead Truncated(std::size_t needed)
{
    HeaderRead read;
    read.status = HeaderStatus::Truncated;
    read.bytesNeeded = needed;
    return read;
}

template <class Bytes>
std::optional<CoreHeader> ParseCore(const Bytes &b)
{
    CoreHeader core;
    core.normalFrame = (b.at(4) >> 7) != 0;
    core.deficitSamples = static_cast<int>((b.at(4) >> 2) & 31);
    core.crcPresent = ((b.at(4) >> 1) & 1) != 0;
    const int blocks = static_cast<int>((b.at(4) & 1) << 6 | b.at(5) >> 2) + 1;
    core.samples = blocks * 32;
    core.size = static_cast<int>((b.at(5) & 3) << 12 | b.at(6) << 4 | b.at(7) >> 4) + 1;
    core.channelMode = static_cast<int>((b.at(7) & 15) << 2 | b.at(8) >> 6);
    core.sampleRate = SampleRate(static_cast<int>((b.at(8) >> 2) & 15));
    core.rateCode = static_cast<int>((b.at(8) & 3) << 3 | b.at(9) >> 5);
    const bool reserved = ((b.at(9) >> 4) & 1) != 0;
    core.lfe = static_cast<int>((b.at(10) >> 1) & 3);

    if (core.size < kMinCoreSize || core.sampleRate == 0 || reserved || core.lfe == 3
        || blocks % 8 != 0 || (core.normalFrame && core.deficitSamples != 31)) {
        return std::nullopt;
    }
    return core;
}

} // namespace

std::string_view PackingName(Packing packing)
{
    switch (packing) {
    case Packing::Be16:
        return "16-bit big-endian";
    case Packing::Le16:
        return "16-bit little-endian";
    case Packing::Be14:
        return "14-bit big-endian";
    case Packing::Le14:
        return "14-bit little-endian";
    }
    return {};
}

std::int64_t PackedSize(std::int64_t streamBytes, Packing packing)
{
    if (packing == Packing::Be16 || packing == Packing::Le16)
        return streamBytes;
    return (streamBytes * 8 + 13) / 14 * 2;
}

bool HasSyncWord(std::span<const unsigned char> bytes, Packing packing)
{
    switch (packing) {
    case Packing::Be16:
        return HasSync<Packing::Be16>(bytes);
    case Packing::Le16:
        return HasSync<Packing::Le16>(bytes);
    case Packing::Be14:
        return HasSync<Packing::Be14>(bytes);
    case Packing::Le14:
        return HasSync<Packing::Le14>(bytes);
    }
    return false;
}

std::optional<Packing> SyncPackingAt(std::span<const unsigned char> bytes)
{
    if (HasSync<Packing::Be16>(bytes))
        return Packing::Be16;
    if (HasSync<Packing::Le16>(bytes))
        return Packing::Le16;
    if (HasSync<Packing::Be14>(bytes))
        return Packing::Be14;
    if (HasSync<Packing::Le14>(bytes))
        return Packing::Le14;
    return std::nullopt;
}

std::optional<double> NominalBitRate(int rateCode)
{
    static constexpr double kRates[] = {32,   56,   64,   96,   112,  128,    192,  224,
                                        256,  320,  384,  448,  512,  576,    640,  768,
                                        960,  1024, 1152, 1280, 1344, 1408, 1411.2, 1472,
                                        1536, 1920, 2048, 3072, 3840};
    if (rateCode < 0 || rateCode >= static_cast<int>(std::size(kRates)))
        return std::nullopt;
    return kRates[rateCode];
}

std::string ChannelText(int channelMode, int lfe)
{
    static constexpr int kChannels[16] = {1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 6, 7, 8, 8};
    if (channelMode < 0 || channelMode >= 16)
        return "user-defined";
    if (channelMode == 1)
        return lfe ? "1+1.1" : "1+1";
    const std::string text = std::to_string(kChannels[channelMode]) + (lfe ? ".1" : ".0");
    // Two channels that are not left and right tell what they are.
    if (channelMode == 3)
        return text + " (sum-difference)";
    if (channelMode == 4)
        return text + " (Lt/Rt)";
    return text;
}

std::size_t MaxHeaderBytes()
{
    return FileBytesFor(kMaxCoreSize + kMaxExtensionHeader, Packing::Be14);
}

namespace {

template <Packing packing>
HeaderRead ReadHeaderAs(std::span<const unsigned char> bytes, bool atEnd, ExtensionCheck check)
{
    const auto need = [&](std::size_t streamBytes) {
        return Truncated(FileBytesFor(streamBytes, packing));
    };
    const std::size_t syncBytes = packing == Packing::Be16 || packing == Packing::Le16 ? 4 : 6;
    if (bytes.size() < syncBytes)
        return atEnd ? HeaderRead{} : Truncated(syncBytes);
    if (!HasSync<packing>(bytes))
        return {};

    const Unpacked<packing> b(bytes);
    if (b.size() < kCoreHeaderBytes)
        return atEnd ? HeaderRead{} : need(kCoreHeaderBytes);
    const std::optional<CoreHeader> core = ParseCore(b);
    if (!core)
        return {};

    HeaderRead read;
    read.header.packing = packing;
    read.header.core = *core;
    read.header.streamSize = core->size;

    // An extension block starts at the first multiple of 4 after the core.
    const std::size_t block = (static_cast<std::size_t>(core->size) + 3) & ~std::size_t{3};
    bool blockCutShort = false;
    if (b.size() < block + kExtensionSync.size()) {
        if (!atEnd)
            return need(block + kExtensionFieldBytes);
    } else if (HasExtensionSync(b, block)) {
        if (b.size() < block + kExtensionFieldBytes) {
            if (!atEnd)
                return need(block + kExtensionFieldBytes);
            blockCutShort = true;
        } else {
            // 40 bits from byte 5: ExtSSIndex (2), HeaderSizeType (1), then
            // the header and block sizes, 8 and 16 or 12 and 20 bits wide.
            std::uint64_t bits = 0;
            for (std::size_t i = 5; i < kExtensionFieldBytes; ++i)
                bits = bits << 8 | b.at(block + i);
            const bool wide = ((bits >> 37) & 1) != 0;
            const std::size_t headerSize = (wide ? (bits >> 25) & 0xFFF : (bits >> 29) & 0xFF) + 1;
            const std::size_t blockSize = (wide ? (bits >> 5) & 0xFFFFF : (bits >> 13) & 0xFFFF) + 1;
            const std::size_t fieldBytes = wide ? 10 : 9;
            if (headerSize >= fieldBytes + 2 && blockSize >= headerSize) {
                const auto accept = [&](bool unchecked) {
                    read.header.extensionSize = static_cast<std::int64_t>(blockSize);
                    read.header.streamSize = static_cast<std::int64_t>(block + blockSize);
                    read.header.extensionOffset = static_cast<std::int64_t>(block);
                    read.header.extensionHeaderSize = static_cast<std::int64_t>(headerSize);
                    read.header.extensionUnchecked = unchecked;
                };
                if (check == ExtensionCheck::Deferred) {
                    accept(true);
                } else if (b.size() < block + headerSize) {
                    if (!atEnd)
                        return need(block + headerSize);
                    blockCutShort = true;
                } else if (Crc16(b, block + 5, block + headerSize) == 0) {
                    accept(false);
                }
            }
        }
    }

    read.header.fileSize = PackedSize(read.header.streamSize, packing);
    if (packing == Packing::Le16 && read.header.fileSize % 2 != 0)
        return {}; // its byte pairs would straddle the next frame
    const bool fits = !blockCutShort
                      && static_cast<std::size_t>(read.header.fileSize) <= bytes.size();
    read.status = atEnd && !fits ? HeaderStatus::Partial : HeaderStatus::Valid;
    return read;
}

template <Packing packing>
bool CheckExtensionAs(std::span<const unsigned char> bytes, const FrameHeader &header)
{
    const Unpacked<packing> b(bytes);
    const auto from = static_cast<std::size_t>(header.extensionOffset);
    const auto to = from + static_cast<std::size_t>(header.extensionHeaderSize);
    return b.size() >= to && Crc16(b, from + 5, to) == 0;
}

} // namespace

HeaderRead ReadFrameHeader(std::span<const unsigned char> bytes, Packing packing, bool atEnd,
                           ExtensionCheck check)
{
    switch (packing) {
    case Packing::Be16:
        return ReadHeaderAs<Packing::Be16>(bytes, atEnd, check);
    case Packing::Le16:
        return ReadHeaderAs<Packing::Le16>(bytes, atEnd, check);
    case Packing::Be14:
        return ReadHeaderAs<Packing::Be14>(bytes, atEnd, check);
    case Packing::Le14:
        return ReadHeaderAs<Packing::Le14>(bytes, atEnd, check);
    }
    return {};
}

bool CheckExtensionHeader(std::span<const unsigned char> bytes, const FrameHeader &header)
{
    if (header.extensionSize == 0)
        return true;
    switch (header.packing) {
    case Packing::Be16:
        return CheckExtensionAs<Packing::Be16>(bytes, header);
    case Packing::Le16:
        return CheckExtensionAs<Packing::Le16>(bytes, header);
    case Packing::Be14:
        return CheckExtensionAs<Packing::Be14>(bytes, header);
    case Packing::Le14:
        return CheckExtensionAs<Packing::Le14>(bytes, header);
    }
    return false;
}

std::size_t ExtensionHeaderBytes(const FrameHeader &header)
{
    return FileBytesFor(static_cast<std::size_t>(header.extensionOffset + header.extensionHeaderSize),
                        header.packing);
}

FrameHeader CoreOnly(const FrameHeader &header)
{
    FrameHeader core = header;
    core.extensionSize = core.extensionOffset = core.extensionHeaderSize = 0;
    core.extensionUnchecked = false;
    core.streamSize = header.core.size;
    core.fileSize = static_cast<std::int64_t>(FileBytesFor(static_cast<std::size_t>(header.core.size), header.packing));
    return core;
}

} // namespace quarnel
