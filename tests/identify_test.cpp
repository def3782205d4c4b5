// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/assets.h"
#include "support/ffmpeg.h"
#include "support/frames.h"
#include "support/tempdir.h"

#include "stream/frameheader.h"
#include "stream/frameindex.h"
#include "writing/joinrules.h"

#include <gtest/gtest.h>

using quarnel::FrameIndex;
using quarnel::Packing;

namespace {

// A 5.1 core frame with its extension fields and PCMR set.
std::string CoreFrame(int extensionId, bool extension, int pcmr, std::size_t n = 0)
{
    // Starts from the nth 5.1 frame of the shared set, so each of a case's three frames is a
    // different core frame.
    std::string frame = Surround()[n];
    // The extension id takes the top three bits of byte 10 and the extension flag takes bit 4; the
    // low nibble of the byte is kept as it was.
    frame[10] = static_cast<char>((frame[10] & 0x0F) | extensionId << 5 | (extension ? 0x10 : 0));
    // PCMR is three bits split across bytes 11 and 12: its top bit goes into the lowest bit of
    // byte 11, and the next line puts its low two bits into the top of byte 12. For example, pcmr
    // 6 (binary 110) sets byte 11's low bit to 1 and byte 12's top bits to 10.
    frame[11] = static_cast<char>((frame[11] & 0xFE) | pcmr >> 2);
    frame[12] = static_cast<char>((frame[12] & 0x3F) | (pcmr & 3) << 6);
    return frame;
}

// Measures bytes held in memory as one whole stream, the way a file would be measured.
FrameIndex Measured(const std::string &bytes)
{
    return FrameIndex::MeasureBytes(AsBytes(bytes));
}

} // namespace

TEST(IdentifyTest, HeaderFieldsAndAssetDescriptors)
{
    // Bits of an asset descriptor's extension mask, combined in the cases below. The 0x210 in the
    // join test is kCore | kXll.
    constexpr std::uint32_t kCore = 0x010, kXbr = 0x020, kLbr = 0x100, kXll = 0x200;
    const struct
    {
        const char *name;
        int extensionId;
        bool extension;
        int pcmr;
        // Absent for core-only cases. When present, a descriptor block is appended to each core
        // frame.
        std::optional<Asset> asset;
        quarnel::StreamIdentity expected;
        // The expected one-line summary, or null where the case does not check it.
        const char *summary;
    } cases[] = {
        {"plain", 0, false, 0, {}, {"DTS", 16, "5.1", 48000}, "DTS 5.1 · 48000 Hz · 1509 kbit/s · 3 frames"},
        {"ID without EXT_AUDIO", 2, false, 5, {}, {"DTS", 24, "5.1", 48000}, nullptr},
        {"XCh",
         0,
         true,
         1,
         {},
         {"DTS-ES", 16, "6.1", 48000},
         "DTS-ES 6.1 · 16-bit · 48000 Hz (core 5.1 · 1509 kbit/s) · 3 frames"},
        {"XXCH", 6, true, 3, {}, {"DTS-ES", 20, "5.1", 48000}, nullptr},
        {"X96",
         2,
         true,
         6,
         {},
         {"DTS 96/24", 24, "5.1", 96000},
         "DTS 96/24 5.1 · 24-bit · 96000 Hz (core 5.1 · 1509 kbit/s) · 3 frames"},
        {"lossless",
         0,
         false,
         0,
         Asset{kCore | kXll, 24, 12, 8, 0x004F},
         {"DTS-HD MA", 24, "7.1", 48000},
         "DTS-HD MA 7.1 · 24-bit · 48000 Hz (core 5.1 · 1509 kbit/s) · 3 frames · frame sizes vary"},
        {"lossless 192 kHz", 0, false, 0, Asset{kCore | kXll, 24, 14, 6}, {"DTS-HD MA", 24, "5.1", 192000}, nullptr},
        {"lossless over XCh",
         0,
         true,
         1,
         Asset{kCore | kXll, 24, 12, 7, 0x001F},
         {"DTS-HD MA", 24, "6.1", 48000},
         nullptr},
        {"high resolution",
         0,
         false,
         0,
         Asset{kCore | kXbr, 24, 13, 6},
         {"DTS-HD HRA", 24, "5.1", 96000},
         "DTS-HD HRA 5.1 · 24-bit · 96000 Hz (core 5.1 · 1509 kbit/s) · 3 frames · frame sizes vary"},
        {"low bit rate", 0, false, 0, Asset{kLbr, 16, 12, 2, 0x0002}, {"DTS Express", 16, "2.0", 48000}, nullptr},
        {"auxiliary only", 0, false, 0, Asset{0, 16, 12, 2, 0x0002}, {"DTS", 16, "2.0", 48000}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> frames;
        // Descriptor blocks of 200, 240 and 280 bytes make the three frames differ in size, which
        // the summaries report as frame sizes that vary.
        for (std::size_t n = 0; n < 3; ++n) {
            frames.push_back(CoreFrame(c.extensionId, c.extension, c.pcmr, n));
            if (c.asset)
                frames.back() += AssetBlock(*c.asset, 200 + 40 * n);
        }
        // The identity must come out the same whatever word packing the measured bytes use.
        for (const Packing packing : quarnel::kPackings) {
            SCOPED_TRACE(quarnel::PackingName(packing));
            const FrameIndex index = Measured(PackedFrames(frames, 3, packing));
            ASSERT_EQ(index.frameCount(), 3);
            EXPECT_EQ(index.identity(), c.expected);
            // The layout and rate accessors still report the core's figures even when the identity
            // names 6.1 or 7.1, or 96000 Hz.
            EXPECT_EQ(index.channels(), "5.1"); // the core's, as before
            EXPECT_EQ(index.sampleRate(), 48000);
            // Summaries are compared only once per case, on big-endian 16-bit packing.
            if (c.summary && packing == Packing::Be16) {
                EXPECT_EQ(index.summary().line(), c.summary);
            }
        }
    }

    // Cut short or inconsistent, a descriptor leaves the core's figures.
    std::string cutShort = AssetBlock(Asset{kCore | kXll}).substr(0, 30);
    // Only the first 30 bytes of the descriptor are kept, so IdentifyFrame falls back to the
    // core's profile, depth, layout and rate.
    EXPECT_EQ(quarnel::IdentifyFrame(AsBytes(CoreFrame(0, false, 0) + cutShort), Packing::Be16),
              (quarnel::StreamIdentity{"DTS", 16, "5.1", 48000}));
    EXPECT_FALSE(Measured(Join(Stereo48())).identity() == std::nullopt);
    // A stream with no frame header has no identity at all.
    EXPECT_EQ(Measured(MakeStream(10, 100)).identity(), std::nullopt);
}

TEST(IdentifyTest, JoinAsksBeforeMixingProfiles)
{
    std::string lossless, core;
    for (std::size_t n = 0; n < 3; ++n) {
        // 0x210 is the core and lossless bits, which makes this stream DTS-HD MA while the other
        // is plain DTS.
        lossless += Surround()[n] + AssetBlock(Asset{0x210, 24, 12, 6}, 300);
        core += Surround()[n];
    }
    const quarnel::JoinDifference difference = quarnel::CompareForJoin(Measured(lossless), Measured(core));
    EXPECT_TRUE(difference.profile);
    EXPECT_TRUE(difference.needsConsent());
    // A profile difference asks for consent but is not a refusal.
    EXPECT_FALSE(difference.refused());
    EXPECT_EQ(difference.profiles, std::make_pair(std::string("DTS-HD MA"), std::string("DTS")));
    // Two streams of the same profile need no consent.
    EXPECT_FALSE(quarnel::CompareForJoin(Measured(lossless), Measured(lossless)).needsConsent());
}

TEST(IdentifyTest, AgreesWithFfprobe)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    TempDir dir;
    std::vector<std::string> files;
    for (const char *sample : {"tone-stereo-768k.dts", "tone-5.1-1509k.dts", "tone-stereo-44k-1411k.dts",
                               "hd-variable-5.1.dts", "tone-stereo-768k-le16.dts", "tone-stereo-44k-1411k-be14.dts"})
        files.push_back(SamplePath(sample).string());
    // Streams the encoder makes: other rates and arrangements.
    const struct
    {
        const char *name, *layout;
        int rate;
    } encoded[] = {{"mono-32k.dts", "mono", 32000}, {"5.0-44k.dts", "5.0", 44100}, {"2.1-48k.dts", "2.1", 48000}};
    for (const auto &e : encoded) {
        const std::string file = (dir / e.name).string();
        // The trailing echo prints ok only when ffmpeg succeeds, so an empty result means the
        // encoder failed.
        const std::string made = RunShell("ffmpeg -v error -f lavfi -i 'sine=frequency=440:sample_rate="
                                          + std::to_string(e.rate) + ":duration=0.3' -af 'aformat=channel_layouts="
                                          + e.layout + "' -c:a dca -strict -2 -y '" + file + "' && echo ok");
        if (made.empty())
            continue; // a layout this encoder does not take
        files.push_back(file);
    }
    // The six shipped samples plus at least one stream the encoder accepted.
    ASSERT_GE(files.size(), 7u);
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        const auto probed = Probe(file, "stream=profile,channels,sample_rate");
        // Measured from the file itself and compared field by field with what ffprobe reports.
        const auto identity = FrameIndex::Measure(file).identity();
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->profile, probed.at("profile"));
        EXPECT_EQ(std::to_string(identity->sampleRate), probed.at("sample_rate"));
        // "5.1" is 6 channels.
        const std::size_t point = identity->channels.find('.');
        const int channels =
            std::stoi(identity->channels.substr(0, point)) + std::stoi(identity->channels.substr(point + 1));
        EXPECT_EQ(std::to_string(channels), probed.at("channels"));
    }
}
