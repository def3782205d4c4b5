#include "stream/frameheader.h"

#include "stream/packing.h"

#include <algorithm>
#include <bit>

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
    explicit Unpacked(std::span<const unsigned char> bytes) : m_bytes(bytes) { }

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
    // Past the end only for bits that are not used.
    std::uint32_t word14(std::size_t word) const { return Word14At(m_bytes, word, P == Packing::Le14); }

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
    static constexpr int kRates[16] = {0,     8000, 16000, 32000, 0,     0,     11025, 22050,
                                       44100, 0,    0,     12000, 24000, 48000, 0,     0};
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

    if (core.size < kMinCoreSize || core.sampleRate == 0 || reserved || core.lfe == 3 || blocks % 8 != 0
        || (core.normalFrame && core.deficitSamples != 31)) {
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
    static constexpr double kRates[] = {32,   56,   64,     96,   112,  128,  192,  224,  256,  320,
                                        384,  448,  512,    576,  640,  768,  960,  1024, 1152, 1280,
                                        1344, 1408, 1411.2, 1472, 1536, 1920, 2048, 3072, 3840};
    if (rateCode < 0 || rateCode >= static_cast<int>(std::size(kRates)))
        return std::nullopt;
    return kRates[rateCode];
}

std::string ChannelText(int channelMode, int lfe)
{
    static constexpr int kChannels[16] = {1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 6, 7, 8, 8};
    if (channelMode < 0 || channelMode >= 16)
        return kUserDefinedChannels;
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
    const auto need = [&](std::size_t streamBytes) { return Truncated(FileBytesFor(streamBytes, packing)); };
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
    const bool fits = !blockCutShort && static_cast<std::size_t>(read.header.fileSize) <= bytes.size();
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

namespace {

// Reads big-endian bit fields of stream bytes; past their end it reads zeros
// and remembers that it ran out.
template <class Bytes>
class BitReader
{
public:
    BitReader(const Bytes &bytes, std::size_t byte) : m_bytes(bytes), m_bit(byte * 8) { }

    std::uint32_t get(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++m_bit) {
            const std::size_t byte = m_bit / 8;
            if (byte >= m_bytes.size()) {
                m_overrun = true;
                value <<= 1;
                continue;
            }
            value = value << 1 | ((m_bytes.at(byte) >> (7 - m_bit % 8)) & 1);
        }
        return value;
    }
    bool flag() { return get(1) != 0; }
    void skip(std::size_t count) { m_bit += count; }
    bool overrun() const { return m_overrun || m_bit > m_bytes.size() * 8; }
    std::size_t bit() const { return m_bit; }

private:
    const Bytes &m_bytes;
    std::size_t m_bit;
    bool m_overrun = false;
};

// The coding components of an asset, as its descriptor's extension mask has them.
enum : std::uint32_t {
    kAssetCore = 0x010,
    kAssetXbr = 0x020,
    kAssetXxch = 0x040,
    kAssetX96 = 0x080,
    kAssetLbr = 0x100,
    kAssetXll = 0x200,
};

// Channels of a speaker activity mask: pairs count two; LFE1 and LFE2 are
// the ".1".
std::string SpeakerText(std::uint32_t mask)
{
    constexpr std::uint32_t kPairs = 0x0002 | 0x0004 | 0x0020 | 0x0040 | 0x0200 | 0x0400 | 0x0800 | 0x2000 | 0x8000;
    constexpr std::uint32_t kLfe = 0x0008 | 0x1000;
    const int lfe = std::popcount(mask & kLfe);
    const int main = std::popcount(mask & ~kLfe & 0xFFFF) + std::popcount(mask & kPairs);
    return std::to_string(main) + "." + std::to_string(lfe);
}

int SpeakerCount(std::uint32_t mask)
{
    constexpr std::uint32_t kPairs = 0x0002 | 0x0004 | 0x0020 | 0x0040 | 0x0200 | 0x0400 | 0x0800 | 0x2000 | 0x8000;
    return std::popcount(mask) + std::popcount(mask & kPairs);
}

struct AssetFacts
{
    std::uint32_t components = 0; // extension mask
    int bitsPerSample = 0;
    int sampleRate = 0;
    std::string channels;
};

// The first asset of the extension substream header at byte `at`; none
// where the header is cut short or holds what this reading doesn't follow.
template <class Bytes>
std::optional<AssetFacts> ReadAsset(const Bytes &b, std::size_t at)
{
    static constexpr int kAssetRates[16] = {8000,   16000,  32000, 64000, 128000, 22050, 44100,  88200,
                                            176400, 352800, 12000, 24000, 48000,  96000, 192000, 384000};
    BitReader r(b, at);
    r.skip(32 + 8);
    const int index = static_cast<int>(r.get(2));
    const bool wide = r.flag();
    const std::size_t headerBytes = r.get(wide ? 12 : 8) + 1;
    const int sizeBits = wide ? 20 : 16;
    r.get(sizeBits);
    if (at + headerBytes > b.size())
        return std::nullopt;

    AssetFacts asset;
    const bool staticFields = r.flag();
    bool mixing = false;
    int mixConfigs = 0;
    int mixChannels[4] = {};
    int assets = 1;
    if (staticFields) {
        r.skip(2 + 3); // reference clock, frame duration
        if (r.flag())
            r.skip(36); // time code
        const int presentations = static_cast<int>(r.get(3)) + 1;
        assets = static_cast<int>(r.get(3)) + 1;
        int active[8] = {};
        for (int i = 0; i < presentations; ++i)
            active[i] = static_cast<int>(r.get(index + 1));
        for (int i = 0; i < presentations; ++i)
            r.skip(static_cast<std::size_t>(std::popcount(static_cast<unsigned>(active[i]))) * 8);
        mixing = r.flag();
        if (mixing) {
            r.skip(2);
            const int maskBits = (static_cast<int>(r.get(2)) + 1) * 4;
            mixConfigs = static_cast<int>(r.get(2)) + 1;
            for (int i = 0; i < mixConfigs; ++i)
                mixChannels[i] = SpeakerCount(r.get(maskBits));
        }
    }
    for (int i = 0; i < assets; ++i)
        r.get(sizeBits);

    // The first asset's descriptor.
    r.skip(9 + 3); // its size, its index
    bool embeddedStereo = false, embedded6 = false;
    int channelsTotal = 0;
    if (staticFields) {
        if (r.flag())
            r.skip(4); // asset type
        if (r.flag())
            r.skip(24); // language
        if (r.flag())
            r.skip((r.get(10) + 1) * 8); // text
        asset.bitsPerSample = static_cast<int>(r.get(5)) + 1;
        asset.sampleRate = kAssetRates[r.get(4)];
        channelsTotal = static_cast<int>(r.get(8)) + 1;
        asset.channels = std::to_string(channelsTotal) + " channels";
        if (r.flag()) { // channels map one to one to speakers
            embeddedStereo = channelsTotal > 2 && r.flag();
            embedded6 = channelsTotal > 6 && r.flag();
            int maskBits = 0;
            if (r.flag()) {
                maskBits = (static_cast<int>(r.get(2)) + 1) * 4;
                asset.channels = SpeakerText(r.get(maskBits));
            }
            const int remapSets = static_cast<int>(r.get(3));
            if (remapSets > 0 && maskBits == 0)
                return std::nullopt;
            int speakers[8] = {};
            for (int i = 0; i < remapSets; ++i)
                speakers[i] = SpeakerCount(r.get(maskBits));
            for (int i = 0; i < remapSets; ++i) {
                const int decoded = static_cast<int>(r.get(5)) + 1;
                for (int j = 0; j < speakers[i]; ++j)
                    r.skip(static_cast<std::size_t>(std::popcount(r.get(decoded))) * 5);
            }
        } else {
            r.skip(3); // representation type
        }
    }
    const bool drc = r.flag();
    if (drc)
        r.skip(8);
    if (r.flag())
        r.skip(5); // dialogue normalisation
    if (drc && embeddedStereo)
        r.skip(8);
    if (mixing && r.flag()) {
        r.skip(1 + 6);
        r.skip(r.get(2) == 3 ? 8 : 3);
        if (r.flag()) {
            for (int i = 0; i < mixConfigs; ++i)
                r.skip(6 * static_cast<std::size_t>(mixChannels[i]));
        } else {
            r.skip(6 * static_cast<std::size_t>(mixConfigs));
        }
        const int mixed = channelsTotal + (embedded6 ? 6 : 0) + (embeddedStereo ? 2 : 0);
        for (int i = 0; i < mixConfigs; ++i) {
            if (mixChannels[i] == 0)
                return std::nullopt;
            for (int j = 0; j < mixed; ++j)
                r.skip(static_cast<std::size_t>(std::popcount(r.get(mixChannels[i]))) * 6);
        }
    }
    switch (r.get(2)) { // coding mode
    case 0:
        asset.components = r.get(12);
        break;
    case 1:
        asset.components = kAssetXll;
        break;
    case 2:
        asset.components = kAssetLbr;
        break;
    default:
        asset.components = 0; // auxiliary coding
        break;
    }
    if (r.overrun() || r.bit() > (at + headerBytes) * 8)
        return std::nullopt;
    return asset;
}

template <Packing P>
StreamIdentity IdentifyAs(std::span<const unsigned char> bytes)
{
    const Unpacked<P> b(bytes);
    StreamIdentity identity;
    std::size_t block = 0;
    if (HasSync<P>(bytes) && b.size() >= kCoreHeaderBytes) {
        const std::optional<CoreHeader> core = ParseCore(b);
        if (!core)
            return identity;
        identity.sampleRate = core->sampleRate;
        identity.channels = ChannelText(core->channelMode, core->lfe);
        BitReader r(b, 10);
        const int extension = static_cast<int>(r.get(3));
        const bool extensionPresent = r.flag();
        r.skip(1 + 2 + 1 + (core->crcPresent ? 16 : 0) + 1 + 4 + 2); // through CHIST
        const int pcmr = static_cast<int>(r.get(3));
        static constexpr int kPcmBits[8] = {16, 16, 20, 20, 0, 24, 24, 0};
        if (!r.overrun())
            identity.bitsPerSample = kPcmBits[pcmr];
        if (extensionPresent) {
            if (extension == 0 || extension == 6) { // XCh, XXCH
                identity.profile = "DTS-ES";
                // XCh adds a surround centre; what XXCH adds its own header
                // tells, deep in the core's audio data, and is not read.
                if (extension == 0 && core->channelMode >= 2 && core->channelMode < 16) {
                    const std::string channels = ChannelText(core->channelMode, core->lfe);
                    identity.channels = std::to_string(std::stoi(channels) + 1) + channels.substr(channels.find('.'));
                }
            } else if (extension == 2) { // X96
                identity.profile = "DTS 96/24";
                identity.sampleRate = core->sampleRate * 2;
            }
        }
        block = (static_cast<std::size_t>(core->size) + 3) & ~std::size_t{3};
    }
    if (b.size() < block + kExtensionFieldBytes || !HasExtensionSync(b, block))
        return identity;
    const std::optional<AssetFacts> asset = ReadAsset(b, block);
    if (!asset)
        return identity;
    if (asset->components & kAssetXll)
        identity.profile = "DTS-HD MA";
    else if (asset->components & (kAssetXbr | kAssetXxch | kAssetX96))
        identity.profile = "DTS-HD HRA";
    else if (asset->components & kAssetLbr)
        identity.profile = "DTS Express";
    if (asset->bitsPerSample > 0)
        identity.bitsPerSample = asset->bitsPerSample;
    if (asset->sampleRate > 0)
        identity.sampleRate = asset->sampleRate;
    if (!asset->channels.empty())
        identity.channels = asset->channels;
    return identity;
}

} // namespace

StreamIdentity IdentifyFrame(std::span<const unsigned char> bytes, Packing packing)
{
    switch (packing) {
    case Packing::Be16:
        return IdentifyAs<Packing::Be16>(bytes);
    case Packing::Le16:
        return IdentifyAs<Packing::Le16>(bytes);
    case Packing::Be14:
        return IdentifyAs<Packing::Be14>(bytes);
    case Packing::Le14:
        return IdentifyAs<Packing::Le14>(bytes);
    }
    return {};
}

HeaderRead ReadFrameHeader(std::span<const unsigned char> bytes, Packing packing, bool atEnd, ExtensionCheck check)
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
    return FileBytesFor(static_cast<std::size_t>(header.extensionOffset + header.extensionHeaderSize), header.packing);
}

bool FrameTakes(const FrameHeader &header, std::int64_t length, std::span<const unsigned char> bytes)
{
    if (header.fileSize == length || (header.extensionSize > 0 && CoreOnly(header).fileSize == length))
        return true;
    if (header.fileSize > length || static_cast<std::int64_t>(bytes.size()) < length)
        return false;
    const auto padding =
        bytes.subspan(static_cast<std::size_t>(header.fileSize), static_cast<std::size_t>(length - header.fileSize));
    return std::all_of(padding.begin(), padding.end(), [](unsigned char b) { return b == 0; });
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
