// SPDX-License-Identifier: GPL-3.0-or-later
#include "writing/silentframe.h"

#include "stream/ioerror.h"
#include "stream/packing.h"

#include <algorithm>
#include <cstdint>

namespace quarnel {

namespace {

// Sync words, as 16-bit big-endian streams hold them.
constexpr std::uint32_t kCoreSync = 0x7FFE8001;
constexpr std::uint32_t kXchSync = 0x5A5A5A5A;
constexpr std::uint32_t kX96Sync = 0x1D95F262;

// EXT_AUDIO_ID of the in-core extensions a silent frame carries.
constexpr int kXch = 0;
constexpr int kX96 = 2;

constexpr std::size_t kHeaderBytes = 13; // sync word through DIALNORM, without HCRC
constexpr std::size_t kReadBytes = 16;   // through DIALNORM after HCRC, rounded up to a whole 16-bit word
constexpr int kMinCoreSize = 96;
// Decoders take an XCh or X96 extension shorter than this for a sync word's
// alias, and both run from their sync word to the end of the core.
constexpr std::size_t kMinExtensionBytes = 96;
constexpr int kMaxSubsubframes = 4; // in a subframe
constexpr int kBlocksPerSubsubframe = 8;
constexpr std::uint32_t kDsync = 0xFFFF;

// Primary channels of AMODE 0 to 15; the higher modes are user-defined.
constexpr std::array<int, 16> kChannels{1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 6, 7, 8, 8};

// The quantisation index codebook selects, each as wide as the standard has
// it and at its highest value: no Huffman code, so no scale factor
// adjustment follows. The X96 extension sends the first six.
constexpr std::array<int, 10> kSelectBits{1, 2, 2, 2, 2, 3, 3, 3, 3, 3};
constexpr std::size_t kX96Selects = 6;

// Every channel codes the fewest subbands there are, two, neither of them
// by vector quantisation, each with no bits: nothing of the audio is sent.
constexpr int kSubbandsCode = 0;      // SUBS: 2 active subbands
constexpr int kVqStartCode = 1;       // VQSUB: VQ from subband 2, past the active ones
constexpr int kSubbands = 2;          // bit allocation indexes sent a channel
constexpr int kLinearCode = 6;        // SHUFF, BHUFF: linear codes, bit allocation indexes 5 bits wide
constexpr int kBitAllocationBits = 5; // as BHUFF 6 sends them
constexpr int kX96Revision = 1;       // REVNO
constexpr int kX96FirstSubband = 27;  // the highest first subband a revision before 8 may code
constexpr int kX96SubbandsCode = 31;  // 32 active subbands, the fewest allowed
constexpr int kX96ScaleCode = 5;      // 6-bit linear scale factor indexes; index 0 scales to silence
constexpr int kX96AllocationCode = 7; // 3-bit linear bit allocation indexes
constexpr int kX96Subbands = 32 - kX96FirstSubband;

class BitReader
{
public:
    explicit BitReader(std::span<const unsigned char> bytes) : m_bytes(bytes) { }

    std::uint32_t get(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++m_bit)
            value = value << 1 | ((m_bytes[m_bit / 8] >> (7 - m_bit % 8)) & 1);
        return value;
    }
    bool flag() { return get(1) != 0; }

private:
    std::span<const unsigned char> m_bytes;
    std::size_t m_bit = 0;
};

class BitWriter
{
public:
    // The low count bits of value, count at most 32.
    void put(std::uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i, ++m_bits) {
            if (m_bits % 8 == 0)
                m_bytes.push_back(0);
            if ((value >> i) & 1)
                m_bytes.back() = static_cast<unsigned char>(m_bytes.back() | 0x80 >> (m_bits % 8));
        }
    }
    void flag(bool value) { put(value ? 1 : 0, 1); }
    void zeros(int count)
    {
        m_bits += static_cast<std::size_t>(count);
        m_bytes.resize((m_bits + 7) / 8, 0);
    }
    // Zero bits to the end of the byte, then zero bytes up to size.
    void zerosTo(std::size_t size)
    {
        if (m_bytes.size() < size)
            m_bytes.resize(size, 0);
        m_bits = m_bytes.size() * 8;
    }
    std::size_t byteCount() const { return m_bytes.size(); }
    std::vector<unsigned char> take() { return std::move(m_bytes); }

private:
    std::vector<unsigned char> m_bytes;
    std::size_t m_bits = 0;
};

// The fields of a core header that a silent frame keeps.
struct Fields
{
    int blocks = 0;      // NBLKS
    int frameSize = 0;   // FSIZE
    int channelMode = 0; // AMODE
    int rateCode = 0;    // SFREQ
    int bitRate = 0;     // RATE
    bool dynamicRange = false;
    bool hdcd = false;
    int extension = 0; // EXT_AUDIO_ID
    bool extensionPresent = false;
    bool syncEverySubsubframe = false; // ASPF
    int lfe = 0;                       // LFF
    bool predictorHistory = false;
    bool perfectFilter = false;
    int version = 0;
    int copyHistory = 0;
    int sourceResolution = 0;
    bool frontSumDifference = false;
    bool surroundSumDifference = false;
    int dialogNormalisation = 0;
};

// The fields of the core header bytes begin with (at least kReadBytes
// of a 16-bit big-endian stream).
Fields ReadFields(std::span<const unsigned char> bytes, const std::filesystem::path &path)
{
    static constexpr std::array<bool, 16> kValidRate{false, true,  true,  true, false, false, true,  true,
                                                     true,  false, false, true, true,  true,  false, false};
    BitReader r(bytes);
    if (r.get(32) != kCoreSync)
        throw IoError(Message{MessageId::NoCoreToSilence, {}}, path);
    Fields f;
    r.get(1 + 5); // FTYPE, SHORT: a silent frame is a normal one
    const bool crc = r.flag();
    f.blocks = static_cast<int>(r.get(7));
    f.frameSize = static_cast<int>(r.get(14));
    f.channelMode = static_cast<int>(r.get(6));
    f.rateCode = static_cast<int>(r.get(4));
    f.bitRate = static_cast<int>(r.get(5));
    const bool reserved = r.flag();
    f.dynamicRange = r.flag();
    r.get(1 + 1); // TIMEF, AUXF
    f.hdcd = r.flag();
    f.extension = static_cast<int>(r.get(3));
    f.extensionPresent = r.flag();
    f.syncEverySubsubframe = r.flag();
    f.lfe = static_cast<int>(r.get(2));
    f.predictorHistory = r.flag();
    if (crc)
        r.get(16); // HCRC
    f.perfectFilter = r.flag();
    f.version = static_cast<int>(r.get(4));
    f.copyHistory = static_cast<int>(r.get(2));
    f.sourceResolution = static_cast<int>(r.get(3));
    f.frontSumDifference = r.flag();
    f.surroundSumDifference = r.flag();
    f.dialogNormalisation = static_cast<int>(r.get(4));

    // What the frame reader checks of a core, checked again: the silent
    // frame is built from these.
    if (reserved || !kValidRate[static_cast<std::size_t>(f.rateCode)] || f.lfe == 3
        || (f.blocks + 1) % kBlocksPerSubsubframe != 0 || f.frameSize + 1 < kMinCoreSize) {
        throw IoError(Message{MessageId::NoCoreToSilence, {}}, path);
    }
    if (f.channelMode >= static_cast<int>(kChannels.size()))
        throw IoError(Message{MessageId::SilenceChannels, {std::int64_t{f.channelMode}}}, path);
    if (f.extensionPresent && f.extension != kXch && f.extension != kX96)
        throw IoError(Message{MessageId::SilenceExtension, {std::int64_t{f.extension}}}, path);
    return f;
}

void WriteHeader(BitWriter &w, const Fields &f)
{
    w.put(kCoreSync, 32);
    w.put(1, 1);  // FTYPE: normal
    w.put(31, 5); // SHORT: no samples short
    w.put(0, 1);  // CPF
    w.put(static_cast<std::uint32_t>(f.blocks), 7);
    w.put(static_cast<std::uint32_t>(f.frameSize), 14);
    w.put(static_cast<std::uint32_t>(f.channelMode), 6);
    w.put(static_cast<std::uint32_t>(f.rateCode), 4);
    w.put(static_cast<std::uint32_t>(f.bitRate), 5);
    w.put(0, 1); // reserved
    w.flag(f.dynamicRange);
    w.put(0, 2); // TIMEF, AUXF
    w.flag(f.hdcd);
    w.put(static_cast<std::uint32_t>(f.extension), 3);
    w.flag(f.extensionPresent);
    w.flag(f.syncEverySubsubframe);
    w.put(static_cast<std::uint32_t>(f.lfe), 2);
    w.flag(f.predictorHistory);
    w.flag(f.perfectFilter);
    w.put(static_cast<std::uint32_t>(f.version), 4);
    w.put(static_cast<std::uint32_t>(f.copyHistory), 2);
    w.put(static_cast<std::uint32_t>(f.sourceResolution), 3);
    w.flag(f.frontSumDifference);
    w.flag(f.surroundSumDifference);
    w.put(static_cast<std::uint32_t>(f.dialogNormalisation), 4);
}

// Subsubframes of each subframe: four to a subframe, the last taking what is left.
std::vector<int> Subframes(const Fields &f)
{
    std::vector<int> subframes;
    for (int left = (f.blocks + 1) / kBlocksPerSubsubframe; left > 0; left -= kMaxSubsubframes)
        subframes.push_back(std::min(left, kMaxSubsubframes));
    return subframes;
}

// The DSYNC words after a subframe's audio: one after its last
// subsubframe, or after every one where ASPF says so.
void WriteSyncWords(BitWriter &w, const Fields &f, int subsubframes)
{
    for (int n = 0; n < (f.syncEverySubsubframe ? subsubframes : 1); ++n)
        w.put(kDsync, 16);
}

// The primary audio coding header of channels (after SUBFS and PCHS where
// it has them), and the side information of each subframe, for silence.
void WriteSilentChannels(BitWriter &w, const Fields &f, int channels, bool core)
{
    const auto each = [&](std::uint32_t value, int bits) {
        for (int ch = 0; ch < channels; ++ch)
            w.put(value, bits);
    };
    each(kSubbandsCode, 5);
    each(kVqStartCode, 5);
    each(0, 3); // JOINX: no joint intensity coding
    each(0, 2); // THUFF
    each(kLinearCode, 3);
    each(kLinearCode, 3);
    for (const int bits : kSelectBits)
        each((1u << bits) - 1, bits);

    for (const int subsubframes : Subframes(f)) {
        if (core) {
            w.put(static_cast<std::uint32_t>(subsubframes - 1), 2); // SSC
            w.put(0, 3);                                            // PSC
        }
        each(0, kSubbands);                      // PMODE: no prediction
        each(0, kSubbands * kBitAllocationBits); // ABITS: no bits
        if (core && f.dynamicRange)
            w.put(0, 8); // RANGE: 0 dB
        if (core && f.lfe > 0) {
            w.zeros(8 * 2 * f.lfe * subsubframes); // LFE samples
            w.put(0, 8);                           // their scale factor index
        }
        WriteSyncWords(w, f, subsubframes);
    }
}

// An XCh extension of one silent channel, whose sync word stands size bytes
// before the end of the core.
void WriteXch(BitWriter &w, const Fields &f, std::size_t size)
{
    w.put(kXchSync, 32);
    w.put(static_cast<std::uint32_t>(size - 1), 10); // XChFSIZE
    w.put(1, 4);                                     // AMODE: one channel
    w.put(0, 3);                                     // PCHS
    WriteSilentChannels(w, f, 1, false);
}

// An X96 extension, its high subbands silent in every channel.
void WriteX96(BitWriter &w, const Fields &f, std::size_t size)
{
    const int channels = kChannels[static_cast<std::size_t>(f.channelMode)];
    const auto each = [&](std::uint32_t value, int bits) {
        for (int ch = 0; ch < channels; ++ch)
            w.put(value, bits);
    };
    w.put(kX96Sync, 32);
    w.put(static_cast<std::uint32_t>(size - 1), 12); // FSIZE96
    w.put(kX96Revision, 4);
    w.put(0, 1); // HIGHRES
    w.put(kX96FirstSubband, 5);
    each(kX96SubbandsCode, 6);
    each(0, 3); // JOINX
    each(kX96ScaleCode, 3);
    each(kX96AllocationCode, 3);
    for (std::size_t n = 0; n < kX96Selects; ++n)
        each((1u << kSelectBits[n]) - 1, kSelectBits[n]);

    for (const int subsubframes : Subframes(f)) {
        each(0, kX96Subbands);     // PMODE
        each(0, kX96Subbands * 3); // bit allocation indexes
        each(0, kX96Subbands * 6); // scale factor indexes
        WriteSyncWords(w, f, subsubframes);
    }
}

std::vector<unsigned char> BuildSilentCore(const Fields &f, const std::filesystem::path &path)
{
    const auto size = static_cast<std::size_t>(f.frameSize) + 1;
    BitWriter w;
    WriteHeader(w, f);
    w.put(static_cast<std::uint32_t>(Subframes(f).size() - 1), 4); // SUBFS
    const int channels = kChannels[static_cast<std::size_t>(f.channelMode)];
    w.put(static_cast<std::uint32_t>(channels - 1), 3); // PCHS
    WriteSilentChannels(w, f, channels, true);

    std::size_t needed = w.byteCount();
    if (f.extensionPresent) {
        // The extension's sync word stands on a multiple of 4 bytes past the
        // core's audio, and the extension runs to the end of the frame.
        const auto writeExtension = [&](BitWriter &to, std::size_t extensionSize) {
            if (f.extension == kXch)
                WriteXch(to, f, extensionSize);
            else
                WriteX96(to, f, extensionSize);
        };
        BitWriter probe;
        writeExtension(probe, kMinExtensionBytes);
        const std::size_t extensionSize = std::max(kMinExtensionBytes, probe.byteCount());
        const std::size_t audioEnd = (w.byteCount() + 3) & ~std::size_t{3};
        needed = audioEnd + extensionSize;
        if (needed <= size) {
            const std::size_t at = (size - extensionSize) & ~std::size_t{3};
            w.zerosTo(at);
            writeExtension(w, size - at);
        }
    }
    if (needed > size)
        throw IoError(
            Message{MessageId::SilenceTooLarge, {static_cast<std::int64_t>(size), static_cast<std::int64_t>(needed)}},
            path);
    w.zerosTo(size);
    return w.take();
}

} // namespace

std::vector<unsigned char> SilentCore(std::span<const unsigned char> core, const std::filesystem::path &path)
{
    if (core.size() < kReadBytes)
        throw IoError(Message{MessageId::NoCoreToSilence, {}}, path);
    const Fields fields = ReadFields(core, path);
    if (core.size() < static_cast<std::size_t>(fields.frameSize) + 1)
        throw IoError(Message{MessageId::NoCoreToSilence, {}}, path);
    return BuildSilentCore(fields, path);
}

const SilentFrame &SilentFrames::frameFor(std::span<const unsigned char> bytes, const FrameHeader &header,
                                          const std::filesystem::path &path)
{
    if (!HasSyncWord(bytes, header.packing)
        || bytes.size() < static_cast<std::size_t>(PackedSize(kReadBytes, header.packing)))
        throw IoError(Message{MessageId::NoCoreToSilence, {}}, path);
    UnpackBytes(bytes, header.packing, kReadBytes, m_header);
    const Fields fields = ReadFields(m_header, path);

    // Frames alike in what their silence keeps share it.
    BitWriter keyBits;
    WriteHeader(keyBits, fields);
    const std::vector<unsigned char> silentHeader = keyBits.take();
    static_assert(std::tuple_size_v<Key> == kHeaderBytes + 2);
    Key key{};
    std::copy_n(silentHeader.begin(), kHeaderBytes, key.begin());
    key[kHeaderBytes] = static_cast<unsigned char>(header.packing);
    key[kHeaderBytes + 1] = header.extensionSize > 0 ? 1 : 0;
    if (const auto found = m_frames.find(key); found != m_frames.end())
        return found->second;

    if (header.packing == Packing::Le16 && fields.frameSize % 2 == 0)
        throw IoError(Message{MessageId::SilenceOddSize, {std::int64_t{fields.frameSize} + 1}}, path);
    SilentFrame frame;
    PackBytes(BuildSilentCore(fields, path), header.packing, frame.bytes);
    frame.header = ReadFrameHeader(frame.bytes, header.packing, true).header;
    frame.coreOnly = header.extensionSize > 0;
    return m_frames.emplace(key, std::move(frame)).first->second;
}

} // namespace quarnel
