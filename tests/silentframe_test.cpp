// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ffmpeg.h"
#include "support/frames.h"

#include "stream/ioerror.h"
#include "writing/silentframe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

using namespace quarnel;

namespace {

// The figures ffprobe reports of a stream, as a player sees its format.
std::map<std::string, std::string> Format(const std::filesystem::path &file)
{
    return Probe(file.string(), "stream=profile,sample_rate,channels,channel_layout,bit_rate");
}

bool AllZero(const std::vector<float> &samples, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    return std::all_of(samples.begin() + static_cast<std::ptrdiff_t>(from),
                       samples.begin() + static_cast<std::ptrdiff_t>(std::min(to, samples.size())),
                       [](float s) { return s == 0.0f; });
}

HeaderRead ReadFrame(const std::string &frame, Packing packing)
{
    return ReadFrameHeader(AsBytes(frame), packing, true);
}

std::string AsString(const std::vector<unsigned char> &bytes)
{
    return {bytes.begin(), bytes.end()};
}

// The frame with `width` bits from bit `at` (of a 16-bit big-endian frame)
// set to value. Header fields: NBLKS 39, FSIZE 46, AMODE 60, DYNF 76, TIMEF
// 77, AUXF 78, EXT_AUDIO_ID 80, EXT_AUDIO 83, ASPF 84, LFF 85.
std::string WithField(std::string frame, std::size_t at, int width, unsigned value)
{
    for (int i = 0; i < width; ++i) {
        const std::size_t bit = at + static_cast<std::size_t>(i);
        const auto mask = static_cast<unsigned char>(0x80 >> (bit % 8));
        auto &byte = reinterpret_cast<unsigned char &>(frame[bit / 8]);
        byte = static_cast<unsigned char>((value >> (width - 1 - i)) & 1 ? byte | mask : byte & ~mask);
    }
    return frame;
}

// The first 5.1 frame with an in-core extension flagged in its header.
std::string WithExtension(int extension)
{
    return WithField(WithField(Surround()[0], 80, 3, static_cast<unsigned>(extension)), 83, 1, 1);
}

// A sample stream's frames in a packing: the file's own, or its 16-bit
// big-endian frames repacked.
struct Stream
{
    const char *name;
    const char *file;
    Packing packing;
};

std::ostream &operator<<(std::ostream &out, const Stream &s)
{
    return out << s.name;
}

std::vector<std::string> FramesOf(const Stream &s)
{
    std::vector<std::string> frames = SampleFrames(s.file);
    if (SyncPackingAt(AsBytes(frames[0])) != s.packing) {
        for (std::string &frame : frames)
            frame = Packed(frame, s.packing);
    }
    return frames;
}

class Silence : public testing::TestWithParam<Stream>
{
protected:
    void SetUp() override
    {
        if (!HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
        m_frames = FramesOf(GetParam());
        m_header = ReadFrame(m_frames[0], GetParam().packing).header;
    }

    std::vector<std::string> m_frames;
    FrameHeader m_header;
    SilentFrames m_silence;
};

TEST_P(Silence, PlaysAsSilenceInTheStreamsOwnFormat)
{
    const Packing packing = GetParam().packing;
    const SilentFrame &silent = m_silence.frameFor(AsBytes(m_frames[0]), m_header);
    const std::string frame = AsString(silent.bytes);

    // Its header reads back as the stream's, core only.
    const HeaderRead read = ReadFrame(frame, packing);
    ASSERT_EQ(read.status, HeaderStatus::Valid);
    EXPECT_EQ(read.header.core, m_header.core);
    EXPECT_EQ(read.header.fileSize, CoreOnly(m_header).fileSize);
    EXPECT_EQ(read.header.extensionSize, 0);
    EXPECT_EQ(silent.header.fileSize, read.header.fileSize);
    EXPECT_EQ(silent.coreOnly, m_header.extensionSize > 0);
    // Made once for the frames of a header.
    EXPECT_EQ(&m_silence.frameFor(AsBytes(m_frames[1]), ReadFrame(m_frames[1], packing).header), &silent);

    constexpr std::size_t kFrames = 20;
    TempDir dir;
    const auto source = dir.write("source.dts", Join(m_frames, 0, kFrames));
    std::string stream;
    for (std::size_t i = 0; i < kFrames; ++i)
        stream += frame;
    const auto silence = dir.write("silence.dts", stream);

    const Decoded decoded = Decode(dir, silence);
    EXPECT_EQ(decoded.errors, "");
    const auto format = Format(source);
    EXPECT_EQ(Format(silence), format);
    EXPECT_EQ(decoded.samples.size(),
              kFrames * static_cast<std::size_t>(m_header.core.samples) * std::stoul(format.at("channels")));
    EXPECT_TRUE(AllZero(decoded.samples));
}

// Silent frames in place of real ones leave the real frames' audio as it
// was, but for the decoder's synthesis filter bank: its history of 16
// subband samples of 32 bands holds 512 samples, the tail of the last real
// frame that plays into the first silent one, and the silence that plays
// into the first 512 samples of the first real frame after it.
TEST_P(Silence, LeavesTheRealFramesAroundItAsTheyWere)
{
    constexpr std::size_t kFrames = 30, kFrom = 10, kTo = 15, kFilterHistory = 512;
    const std::string frame = AsString(m_silence.frameFor(AsBytes(m_frames[0]), m_header).bytes);
    std::string stream = Join(m_frames, 0, kFrom);
    for (std::size_t i = kFrom; i < kTo; ++i)
        stream += frame;
    stream += Join(m_frames, kTo, kFrames);

    TempDir dir;
    const Decoded real = Decode(dir, dir.write("source.dts", Join(m_frames, 0, kFrames)));
    const Decoded mixed = Decode(dir, dir.write("mixed.dts", stream));
    EXPECT_EQ(mixed.errors, "");
    ASSERT_EQ(mixed.samples.size(), real.samples.size());
    const std::size_t channels = real.samples.size() / kFrames / static_cast<std::size_t>(m_header.core.samples);
    const auto sample = [&](std::size_t frames, std::size_t more = 0) {
        return (frames * static_cast<std::size_t>(m_header.core.samples) + more) * channels;
    };
    const auto same = [&](std::size_t from, std::size_t to) {
        return std::equal(real.samples.begin() + static_cast<std::ptrdiff_t>(from),
                          real.samples.begin() + static_cast<std::ptrdiff_t>(to),
                          mixed.samples.begin() + static_cast<std::ptrdiff_t>(from));
    };
    EXPECT_TRUE(same(0, sample(kFrom)));
    EXPECT_TRUE(AllZero(mixed.samples, sample(kFrom, kFilterHistory), sample(kTo)));
    EXPECT_FALSE(AllZero(mixed.samples, sample(kTo), sample(kTo, kFilterHistory)));
    EXPECT_TRUE(same(sample(kTo, kFilterHistory), mixed.samples.size()));
}

INSTANTIATE_TEST_SUITE_P(Samples, Silence,
                         testing::Values(Stream{"Stereo48k768", "tone-stereo-768k.dts", Packing::Be16},
                                         Stream{"Surround48k1509", "tone-5.1-1509k.dts", Packing::Be16},
                                         Stream{"Stereo44k1411", "tone-stereo-44k-1411k.dts", Packing::Be16},
                                         Stream{"DtsHdCoreOnly", "hd-variable-5.1.dts", Packing::Be16},
                                         Stream{"Stereo48kLe16", "tone-stereo-768k-le16.dts", Packing::Le16},
                                         Stream{"Surround48kLe16", "tone-5.1-1509k.dts", Packing::Le16},
                                         Stream{"Stereo44kBe14", "tone-stereo-44k-1411k-be14.dts", Packing::Be14},
                                         Stream{"Stereo44kLe14", "tone-stereo-44k-1411k.dts", Packing::Le14},
                                         Stream{"Surround48kLe14", "tone-5.1-1509k.dts", Packing::Le14}),
                         [](const auto &p) { return std::string(p.param.name); });

// An in-core extension flagged in the header is carried, as silent as the
// core, so that the stream keeps its profile, channels and rate.
TEST(SilentFrameTest, CarriesTheInCoreExtensionItsHeaderFlags)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    struct Case
    {
        int extension;
        std::map<std::string, std::string> format;
    };
    const Case cases[] = {
        {0, {{"profile", "DTS-ES"}, {"sample_rate", "48000"}, {"channels", "7"}, {"channel_layout", "6.1"}}},
        {2, {{"profile", "DTS 96/24"}, {"sample_rate", "96000"}, {"channels", "6"}, {"channel_layout", "5.1(side)"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension);
        const std::vector<unsigned char> frame = SilentCore(AsBytes(WithExtension(c.extension)));
        ASSERT_EQ(frame.size(), Surround()[0].size());
        TempDir dir;
        const auto silence = dir.write("silence.dts", AsString(frame) + AsString(frame) + AsString(frame));
        const Decoded decoded = Decode(dir, silence);
        EXPECT_EQ(decoded.errors, "");
        auto format = Format(silence);
        format.erase("bit_rate");
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(decoded.samples.size(),
                  3 * 512 * std::stoul(c.format.at("channels")) * (c.format.at("sample_rate") == "96000" ? 2 : 1));
        EXPECT_TRUE(AllZero(decoded.samples));
    }
}

// The largest silence a header asks for: 4096 samples a frame, a DSYNC word
// after every subsubframe, a dynamic range byte in every subframe, an LFE
// channel and an XCh extension of its own. A frame one byte short of it is
// refused, a frame of its size plays silence with the source's header, the
// flags and fields after LFF included.
TEST(SilentFrameTest, FitsTheSmallestFrameThatHoldsIt)
{
    std::string source = WithExtension(0);
    source = WithField(source, 39, 7, 127); // NBLKS: 4096 samples
    source = WithField(source, 76, 1, 1);   // DYNF
    source = WithField(source, 79, 1, 1);   // HDCD
    source = WithField(source, 84, 1, 1);   // ASPF
    source = WithField(source, 85, 2, 1);   // LFF: 128 times interpolated
    // FILTS 1, VERNUM 7, CHIST 2, PCMR 5, SUMF 1, SUMS 1, DIALNORM 9.
    source = WithField(source, 88, 16, 0b1'0111'10'101'1'1'1001);
    const auto withSize = [&](std::size_t size) {
        std::string frame = WithField(source, 46, 14, static_cast<unsigned>(size - 1));
        frame.resize(std::max(size, frame.size()));
        return frame;
    };

    std::int64_t needed = 0;
    try {
        SilentCore(AsBytes(withSize(96)), "source.dts");
        FAIL() << "a 96-byte frame holds the silence";
    } catch (const IoError &error) {
        ASSERT_EQ(error.kind(), MessageId::SilenceTooLarge);
        ASSERT_EQ(error.message().args.size(), 2u);
        EXPECT_EQ(error.message().args[0], MessageArg{std::int64_t{96}});
        EXPECT_EQ(error.path(), "source.dts");
        needed = std::get<std::int64_t>(error.message().args[1]);
    }
    ASSERT_GT(needed, 96);
    const std::string fitting = withSize(static_cast<std::size_t>(needed));
    EXPECT_THROW(SilentCore(AsBytes(withSize(static_cast<std::size_t>(needed - 1)))), IoError);
    const std::string frame = AsString(SilentCore(AsBytes(fitting)));
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(needed));
    EXPECT_EQ(frame.substr(0, 13), fitting.substr(0, 13)); // through DIALNORM
    EXPECT_EQ(ReadFrame(frame, Packing::Be16).header.core, ReadFrame(fitting, Packing::Be16).header.core);

    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    TempDir dir;
    const auto silence = dir.write("silence.dts", frame + frame);
    const Decoded decoded = Decode(dir, silence);
    EXPECT_EQ(decoded.errors, "");
    EXPECT_EQ(decoded.samples.size(), 2u * 4096 * 7);
    EXPECT_TRUE(AllZero(decoded.samples));
}

// What a silent frame does not keep of its source's header: the CRC words,
// the time code and auxiliary data, a termination frame's shortfall.
TEST(SilentFrameTest, LeavesOutWhatWouldMisdescribeIt)
{
    const std::string source = Stereo48()[0];
    // CPF set, and the 16 bits of HCRC after HFLAG (bit 88).
    std::string withCrc = WithField(source, 38, 1, 1);
    std::string bits;
    for (const char byte : withCrc) {
        for (int i = 7; i >= 0; --i)
            bits += (byte >> i) & 1 ? '1' : '0';
    }
    bits.insert(88, "1010101111001101");
    for (std::size_t i = 0; i < withCrc.size(); ++i)
        withCrc[i] = static_cast<char>(std::stoi(bits.substr(i * 8, 8), nullptr, 2));
    ASSERT_TRUE(ReadFrame(withCrc, Packing::Be16).header.core.crcPresent);

    const std::vector<unsigned char> silent = SilentCore(AsBytes(source));
    for (const std::string &variant :
         {withCrc, WithField(WithField(source, 77, 1, 1), 78, 1, 1), WithField(WithField(source, 32, 1, 0), 33, 5, 7)})
        EXPECT_EQ(SilentCore(AsBytes(variant)), silent);
}

TEST(SilentFrameTest, RefusesWhatItCannotMatch)
{
    // A DTS-HD frame in 16-bit little-endian packing whose core is an odd
    // number of bytes, its extension block starting at the next multiple of 4.
    const std::string oddCore =
        Packed(WithField(Surround()[0], 46, 14, 2010).substr(0, 2011) + '\0' + ExtensionBlock(400), Packing::Le16);
    const HeaderRead oddRead = ReadFrame(oddCore, Packing::Le16);
    ASSERT_EQ(oddRead.status, HeaderStatus::Valid);
    ASSERT_GT(oddRead.header.extensionSize, 0);

    struct Case
    {
        const char *name;
        std::string frame;
        FrameHeader header;
        Message refusal;
    };
    const FrameHeader header = ReadFrame(Surround()[0], Packing::Be16).header;
    const Case cases[] = {
        {"UserDefinedChannels", WithField(Surround()[0], 60, 6, 16), header, {MessageId::SilenceChannels, {16}}},
        {"Xxch", WithExtension(6), header, {MessageId::SilenceExtension, {6}}},
        {"ReservedExtension", WithExtension(1), header, {MessageId::SilenceExtension, {1}}},
        {"NoCore", ExtensionBlock(400), header, {MessageId::NoCoreToSilence, {}}},
        {"OddCoreInLe16", oddCore, oddRead.header, {MessageId::SilenceOddSize, {2011}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto expectRefusal = [&](const auto &make) {
            try {
                make();
                ADD_FAILURE() << "made a silent frame";
            } catch (const IoError &error) {
                EXPECT_EQ(error.message(), c.refusal) << error.what();
                EXPECT_EQ(error.path(), "source.dts");
            }
        };
        expectRefusal([&] { SilentFrames().frameFor(AsBytes(c.frame), c.header, "source.dts"); });
        if (c.header.packing == Packing::Be16)
            expectRefusal([&] { SilentCore(AsBytes(c.frame), "source.dts"); });
    }
}

} // namespace
