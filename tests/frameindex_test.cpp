#include "support/errorof.h"
#include "support/frames.h"
#include "support/tempdir.h"

#include "stream/bytesource.h"
#include "stream/frameheader.h"
#include "stream/frameindex.h"
#include "stream/framescan.h"
#include "stream/frametime.h"
#include "stream/framewalk.h"
#include "stream/handybits.h"
#include "stream/ioerror.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace quarnel;

namespace {

std::vector<std::pair<ProblemKind, std::int64_t>> Problems(const FrameIndex &index)
{
    std::vector<std::pair<ProblemKind, std::int64_t>> problems;
    for (const StreamProblem &problem : index.problems())
        problems.emplace_back(problem.kind, problem.offset);
    return problems;
}

std::vector<std::int64_t> Offsets(const FrameIndex &index)
{
    std::vector<std::int64_t> offsets;
    for (std::int32_t n = 0; n < index.frameCount(); ++n)
        offsets.push_back(index.frameOffset(n));
    return offsets;
}

// --- The header reader --------------------------------------------------

TEST(FrameHeaderTest, ReadsTheCoreFieldsInEveryPacking)
{
    for (const Packing packing : kPackings) {
        SCOPED_TRACE(std::string(PackingName(packing)));
        const std::string frame = Packed(Stereo44()[0], packing);
        const HeaderRead read = ReadFrameHeader(AsBytes(frame), packing, true);
        ASSERT_EQ(read.status, HeaderStatus::Valid);
        EXPECT_EQ(SyncPackingAt(AsBytes(frame)), packing);
        EXPECT_TRUE(read.header.core.normalFrame);
        EXPECT_EQ(read.header.core.samples, 512);
        EXPECT_EQ(read.header.core.size, 2048);
        EXPECT_EQ(read.header.core.sampleRate, 44100);
        EXPECT_EQ(ChannelText(read.header.core.channelMode, read.header.core.lfe), "2.0");
        EXPECT_EQ(NominalBitRate(read.header.core.rateCode), 1411.2);
        EXPECT_EQ(read.header.fileSize, packing == Packing::Be16 || packing == Packing::Le16 ? 2048 : 2342);
    }
    const HeaderRead surround = ReadFrameHeader(AsBytes(Surround()[0]), Packing::Be16, true);
    EXPECT_EQ(ChannelText(surround.header.core.channelMode, surround.header.core.lfe), "5.1");
}

TEST(FrameHeaderTest, InvalidFieldsAreRefused)
{
    using Byte = unsigned char;
    const struct
    {
        const char *name;
        std::function<void(std::string &)> spoil;
    } cases[] = {
        {"CoreOf95Bytes",
         [](std::string &f) {
             f[5] = static_cast<char>(f[5] & ~3);
             f[6] = 0x05;
             f[7] = static_cast<char>(0xE0 | (f[7] & 0x0F));
         }},
        {"InvalidSampleRate", [](std::string &f) { f[8] = static_cast<char>((f[8] & ~0x3C) | 0x10); }}, // SFREQ 4
        {"ReservedBitSet", [](std::string &f) { f[9] = static_cast<char>(f[9] | 0x10); }},
        {"LfeOf3", [](std::string &f) { f[10] = static_cast<char>(f[10] | 0x06); }},
        {"BlocksNotAMultipleOf8", [](std::string &f) { f[5] = static_cast<char>(f[5] & ~0x04); }},
        {"ShortDeficitInANormalFrame", [](std::string &f) { f[4] = static_cast<char>(f[4] & ~0x04); }},
        {"NoSync", [](std::string &f) { f[3] = 0; }},
    };
    std::string frame = Stereo48()[0];
    ASSERT_EQ(Byte(frame[5]), 0x3C); // 16 blocks, 1024 bytes
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        frame = Stereo48()[0];
        c.spoil(frame);
        EXPECT_EQ(ReadFrameHeader(AsBytes(frame), Packing::Be16, true).status, HeaderStatus::Invalid);
    }
}

TEST(FrameHeaderTest, TooFewBytesToDecide)
{
    const std::string frame = Stereo48()[0];
    const auto part = AsBytes(frame).first(8);
    const HeaderRead read = ReadFrameHeader(part, Packing::Be16, false);
    EXPECT_EQ(read.status, HeaderStatus::Truncated);
    EXPECT_GT(read.bytesNeeded, 8u);
    EXPECT_EQ(ReadFrameHeader(part, Packing::Be16, true).status, HeaderStatus::Invalid);
    EXPECT_EQ(ReadFrameHeader(AsBytes(frame).first(600), Packing::Be16, true).status, HeaderStatus::Partial);
    EXPECT_EQ(ReadFrameHeader(AsBytes(frame), Packing::Le16, true).status, HeaderStatus::Invalid);
}

TEST(FrameHeaderTest, ExtensionBlockCountsOnlyWhenWellFormed)
{
    const std::string hd = ReadFile(SamplePath("hd-variable-5.1.dts"));
    const HeaderRead read = ReadFrameHeader(AsBytes(hd), Packing::Be16, false);
    ASSERT_EQ(read.status, HeaderStatus::Valid);
    EXPECT_EQ(read.header.core.size, 2012);
    EXPECT_EQ(read.header.extensionSize, 2252);
    EXPECT_EQ(read.header.fileSize, 4264);

    std::string made = Surround()[0] + ExtensionBlock(700);
    EXPECT_EQ(ReadFrameHeader(AsBytes(made), Packing::Be16, true).header.fileSize, 2712);
    made[2012 + 10] ^= 0x40; // inside the CRC's bytes
    const HeaderRead damaged = ReadFrameHeader(AsBytes(made), Packing::Be16, true);
    EXPECT_EQ(damaged.status, HeaderStatus::Valid);
    EXPECT_EQ(damaged.header.extensionSize, 0);
    EXPECT_EQ(damaged.header.fileSize, 2012);
}

// --- Measuring streams --------------------------------------------------

struct MeasureCase
{
    const char *name;
    std::string bytes;
    Packing packing;
    std::int64_t first;
    std::int32_t frames;
    std::int64_t minSize, maxSize;
    std::vector<std::pair<ProblemKind, std::int64_t>> problems;
};

std::ostream &operator<<(std::ostream &out, const MeasureCase &c)
{
    return out << c.name;
}

class Measure : public testing::TestWithParam<MeasureCase>
{
};

TEST_P(Measure, FindsEveryFrameAndEveryProblem)
{
    const MeasureCase &c = GetParam();
    TempDir dir;
    const auto file = dir.write("stream.dts", c.bytes);
    const FrameIndex index = FrameIndex::Measure(file);
    ASSERT_EQ(index.basis(), FrameIndex::Basis::Headers);
    EXPECT_EQ(index.packing(), c.packing);
    EXPECT_EQ(index.firstFrameOffset(), c.first);
    EXPECT_EQ(index.frameCount(), c.frames);
    EXPECT_EQ(index.minFrameSize(), c.minSize);
    EXPECT_EQ(index.maxFrameSize(), c.maxSize);
    EXPECT_EQ(Problems(index), c.problems);

    // Every frame the index names has a header that says it is that long,
    // or whose core is, where its extension is broken.
    for (std::int32_t n = 0; n < index.frameCount(); ++n) {
        const auto at = AsBytes(c.bytes).subspan(static_cast<std::size_t>(index.frameOffset(n)));
        const HeaderRead read = ReadFrameHeader(at, *SyncPackingAt(at), true);
        const std::int64_t length = index.frameLength(n);
        if (read.status == HeaderStatus::Partial) {
            EXPECT_EQ(CoreOnly(read.header).fileSize, length) << "frame " << n;
            continue;
        }
        ASSERT_EQ(read.status, HeaderStatus::Valid) << "frame " << n;
        EXPECT_TRUE(FrameTakes(read.header, length, at.first(static_cast<std::size_t>(length)))) << "frame " << n;
    }
}

const std::string kJunk = "xyz";

INSTANTIATE_TEST_SUITE_P(
    Streams, Measure,
    testing::Values(
        MeasureCase{"Constant", Join(Stereo48(), 0, 10), Packing::Be16, 0, 10, 1024, 1024, {}},
        MeasureCase{"Le16", PackedFrames(Stereo48(), 10, Packing::Le16), Packing::Le16, 0, 10, 1024, 1024, {}},
        MeasureCase{"Be14", PackedFrames(Stereo44(), 10, Packing::Be14), Packing::Be14, 0, 10, 2342, 2342, {}},
        MeasureCase{"Le14", PackedFrames(Stereo44(), 10, Packing::Le14), Packing::Le14, 0, 10, 2342, 2342, {}},
        MeasureCase{"SizesVary", WithExtensions({400, 1200, 96, 3000, 800}), Packing::Be16, 0, 5, 2108, 5012, {}},
        MeasureCase{"JunkBeforeTheFirstFrame", kJunk + Join(Stereo48(), 0, 6), Packing::Be16, 3, 6, 1024, 1024,
                    {{ProblemKind::BytesBeforeFirstFrame, 0}}},
        MeasureCase{"StartsInsideAFrame", Stereo48()[0].substr(700) + Join(Stereo48(), 1, 6), Packing::Be16, 324, 5,
                    1024, 1024, {{ProblemKind::BytesBeforeFirstFrame, 0}}},
        MeasureCase{"FrameCutShort", Join(Stereo48(), 0, 4) + Stereo48()[4].substr(0, 500) + Join(Stereo48(), 5, 9),
                    Packing::Be16, 0, 8, 1024, 1024, {{ProblemKind::DamagedFrame, 4096}}},
        MeasureCase{"BrokenSync", Join(Stereo48(), 0, 4) + std::string(4, '\0') + Stereo48()[4].substr(4) + Join(Stereo48(), 5, 9),
                    Packing::Be16, 0, 8, 1024, 1024, {{ProblemKind::DamagedFrame, 4096}}},
        MeasureCase{"JunkBetweenFrames", Join(Stereo48(), 0, 3) + std::string(77, '\x55') + Join(Stereo48(), 3, 6),
                    Packing::Be16, 0, 6, 1024, 1024, {{ProblemKind::DamagedFrame, 3072}}},
        MeasureCase{"DamagedExtensionBlock",
                    [] {
                        std::string bytes = WithExtensions({400, 1200, 96, 3000});
                        bytes[2412 + 2012 + 7] ^= 1; // the second block's size field
                        return bytes;
                    }(),
                    Packing::Be16, 0, 4, 2012, 5012, {{ProblemKind::DamagedFrame, 2412 + 2012}}},
        MeasureCase{"TrailingPartialFrame", Join(Stereo48(), 0, 5) + Stereo48()[5].substr(0, 300), Packing::Be16, 0, 5,
                    1024, 1024, {{ProblemKind::PartialFrame, 5120}}},
        MeasureCase{"TrailingBytesTooFewForAHeader", Join(Stereo48(), 0, 5) + Stereo48()[5].substr(0, 6), Packing::Be16,
                    0, 5, 1024, 1024, {{ProblemKind::PartialFrame, 5120}}},
        MeasureCase{"SampleRateChanges", Join(Stereo48(), 0, 3) + Join(Stereo44(), 0, 3), Packing::Be16, 0, 6, 1024, 2048,
                    {{ProblemKind::SampleRateChange, 3072}}},
        MeasureCase{"ChannelsChange", Join(Stereo48(), 0, 3) + Join(Surround(), 0, 3), Packing::Be16, 0, 6, 1024, 2012,
                    {{ProblemKind::ChannelChange, 3072}}},
        MeasureCase{"PackingChanges", Join(Stereo48(), 0, 3) + PackedFrames(Stereo48(), 3, Packing::Le16), Packing::Be16,
                    0, 6, 1024, 1024, {{ProblemKind::PackingChange, 3072}}},
        // A frame no frame follows is kept when it fits among the intact ones.
        MeasureCase{"FrameBeforeABrokenOne", JoinBroken(Stereo48(), 0, 6, {1}), Packing::Be16, 0, 5, 1024, 1024,
                    {{ProblemKind::DamagedFrame, 1024}}},
        MeasureCase{"EveryOtherFrameBroken", JoinBroken(Stereo44(), 0, 10, {1, 3, 5, 7, 9}), Packing::Be16, 0, 5,
                    2048, 2048,
                    {{ProblemKind::DamagedFrame, 2048}, {ProblemKind::DamagedFrame, 6144},
                     {ProblemKind::DamagedFrame, 10240}, {ProblemKind::DamagedFrame, 14336},
                     {ProblemKind::DamagedFrame, 18432}}},
        MeasureCase{"SizeFieldLies",
                    Join(Stereo48(), 0, 3) + ClaimingSize(Stereo48()[3], 96) + Join(Stereo48(), 4, 7), Packing::Be16,
                    0, 6, 1024, 1024, {{ProblemKind::DamagedFrame, 3072}}},
        MeasureCase{"FirstExtensionHeaderBroken",
                    [] {
                        std::string bytes = WithExtensions({400, 1200, 96, 3000});
                        bytes[2012 + 10] ^= 0x40; // inside the first block header's CRC
                        return bytes;
                    }(),
                    Packing::Be16, 0, 4, 2012, 5012, {{ProblemKind::DamagedFrame, 2012}}},
        MeasureCase{"SizeFieldClaimsTooMuch",
                    Join(Stereo48(), 0, 3) + ClaimingSize(Stereo48()[3], 2048) + Join(Stereo48(), 4, 8), Packing::Be16,
                    0, 7, 1024, 1024, {{ProblemKind::DamagedFrame, 3072}}},
        MeasureCase{"EveryExtensionBroken",
                    [] {
                        std::string bytes;
                        for (std::size_t i = 0; i < 5; ++i)
                            bytes += Surround()[i] + ExtensionBlock(400, static_cast<int>(i)).substr(0, 10);
                        return bytes;
                    }(),
                    Packing::Be16, 0, 5, 2012, 2012,
                    {{ProblemKind::DamagedFrame, 2012}, {ProblemKind::DamagedFrame, 4034},
                     {ProblemKind::DamagedFrame, 6056}, {ProblemKind::DamagedFrame, 8078},
                     {ProblemKind::DamagedFrame, 10100}}},
        MeasureCase{"FrameThenTheStartOfASyncWord", Stereo48()[0] + Stereo48()[1].substr(0, 2), Packing::Be16, 0, 1,
                    1024, 1024, {{ProblemKind::PartialFrame, 1024}}},
        MeasureCase{"DamageRunsOn", Join(Stereo48(), 0, 3) + std::string(5000, '\0') + JoinBroken(Stereo48(), 3, 6, {3})
                                        + Join(Stereo48(), 6, 8),
                    Packing::Be16, 0, 7, 1024, 1024, {{ProblemKind::DamagedFrame, 3072}}}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(MeasureTest, SamplesMatchTheirKnownFigures)
{
    const struct
    {
        const char *name;
        std::int32_t frames;
        double seconds; // to the microsecond
        std::string summary, frameSize;
    } samples[] = {
        {"tone-stereo-768k.dts", 188, 2.005333, "DTS 2.0 · 48000 Hz · 768 kbit/s · 188 frames", "1024"},
        {"tone-5.1-1509k.dts", 94, 1.002667, "DTS 5.1 · 48000 Hz · 1509 kbit/s · 94 frames", "2012"},
        {"tone-stereo-44k-1411k.dts", 173, 2.008526, "DTS 2.0 · 44100 Hz · 1411.2 kbit/s · 173 frames", "2048"},
        {"hd-variable-5.1.dts", 188, 2.005333,
         "DTS 5.1 · 48000 Hz · 1509 kbit/s · 188 frames · DTS-HD, frame sizes vary", "4264 (2424–5192)"},
        {"tone-stereo-768k-le16.dts", 188, 2.005333,
         "DTS 2.0 · 48000 Hz · 768 kbit/s · 188 frames · 16-bit little-endian", "1024"},
        {"tone-stereo-44k-1411k-be14.dts", 173, 2.008526,
         "DTS 2.0 · 44100 Hz · 1411.2 kbit/s · 173 frames · 14-bit big-endian", "2342"},
    };
    for (const auto &s : samples) {
        SCOPED_TRACE(s.name);
        for (const bool full : {false, true}) {
            MeasureOptions options;
            options.full = full;
            options.walkWholeUpTo = 0; // sample where the stream allows it
            const FrameIndex index = FrameIndex::Measure(SamplePath(s.name), options);
            EXPECT_EQ(index.frameCount(), s.frames);
            EXPECT_NEAR(index.duration(), s.seconds, 0.5e-6);
            EXPECT_EQ(index.end(), index.fileSize());
            EXPECT_TRUE(index.problems().empty());
            EXPECT_EQ(index.summary().line(), s.summary);
            EXPECT_EQ(index.frameSizeText(), s.frameSize);
        }
    }
}

TEST(MeasureTest, TimesAreSamplesOverTheRate)
{
    const FrameIndex index = FrameIndex::Measure(SamplePath("tone-stereo-44k-1411k.dts"));
    for (const std::int32_t n : {0, 1, 86, 87, 172, 173})
        EXPECT_EQ(index.startTime(n), static_cast<double>(static_cast<long double>(n * 512) / 44100)) << n;
    EXPECT_EQ(index.duration(), index.startTime(173));
    EXPECT_EQ(index.frameAtOrAfter(0.0), 0);
    EXPECT_EQ(index.frameAtOrAfter(1.0), 87); // frame 86 starts at 0.9985 s
    EXPECT_EQ(index.frameAtOrAfter(index.startTime(86)), 86);
    EXPECT_EQ(index.frameAtOrAfter(index.duration()), 173);
    EXPECT_EQ(index.frameAtOrAfter(60.0), 173);

    // Across a change of rate each frame plays at its own rate.
    TempDir dir;
    const FrameIndex mixed =
        FrameIndex::Measure(dir.write("mixed.dts", Join(Stereo48(), 0, 3) + Join(Stereo44(), 0, 2)));
    EXPECT_DOUBLE_EQ(mixed.duration(), 3 * 512 / 48000.0 + 2 * 512 / 44100.0);
    EXPECT_DOUBLE_EQ(mixed.startTime(3), 3 * 512 / 48000.0);
    EXPECT_EQ(mixed.bitRate(), std::nullopt); // no one rate
}

// A time shown is counted in samples where they are known exactly: 45
// frames of 512 samples at 48 kHz are 480 ms, which 45 / 93.75 in floating
// point truncates to 479.
TEST(MeasureTest, TimeCodesFromExactSampleCounts)
{
    TempDir dir;
    const FrameIndex index = FrameIndex::Measure(dir.write("45.dts", Join(Stereo48(), 0, 45)));
    ASSERT_EQ(index.frameCount(), 45);
    EXPECT_EQ(quarnel::FormatTimeCode(index.duration()), "000:00:00:479 (11)");
    EXPECT_EQ(quarnel::FrameTimeCode(index, 45), "000:00:00:480 (12)");
    EXPECT_EQ(quarnel::RangeTimeCode(index, 3, 45), "000:00:00:448 (11)");
    const FrameIndex synced = FrameIndex::FromStreamInfo(quarnel::MeasureStream(45 * 100, 100));
    EXPECT_EQ(quarnel::FrameTimeCode(synced, 45), "000:00:00:480 (12)");

    // Past a change of rate the seconds tell, summed exactly.
    const FrameIndex mixed =
        FrameIndex::Measure(dir.write("mixed.dts", Join(Stereo48(), 0, 45) + Join(Stereo44(), 0, 2)));
    ASSERT_TRUE(mixed.samplesBefore(45).has_value());
    EXPECT_EQ(mixed.samplesBefore(45)->samples, 45 * 512);
    EXPECT_EQ(mixed.samplesBefore(46), std::nullopt);
    EXPECT_EQ(quarnel::FrameTimeCode(mixed, 45), "000:00:00:480 (12)");
    EXPECT_EQ(quarnel::FrameTimeCode(mixed, 47), quarnel::FormatTimeCode(mixed.duration()));

    // A join's time likewise, while every stream plays at one rate.
    const FrameIndex at44 = FrameIndex::Measure(dir.write("44.dts", Join(Stereo44(), 0, 10)));
    const struct
    {
        std::vector<quarnel::RepeatedStream> streams;
        std::string text;
    } joins[] = {
        {{{&index, 2}, {&synced, 1}}, "000:00:01:440 (11)"},
        {{{&index, 0}}, "000:00:00:000 (00)"},
        {{{&index, 1}, {&at44, 1}}, quarnel::FormatTimeCode(index.duration() + at44.duration())},
        {{{&mixed, 1}}, quarnel::FormatTimeCode(mixed.duration())},
    };
    for (const auto &join : joins)
        EXPECT_EQ(quarnel::JoinedTimeCode(join.streams), join.text);
}

TEST(MeasureTest, VaryingSizesAreSummedOverRanges)
{
    const std::vector<std::size_t> blocks{400, 1200, 96, 3000, 800};
    const std::string bytes = "abcde" + WithExtensions(blocks);
    const FrameIndex index = FrameIndex::MeasureBytes(AsBytes(bytes));
    ASSERT_EQ(index.frameCount(), 5);
    EXPECT_EQ(Offsets(index),
              (std::vector<std::int64_t>{5, 5 + 2412, 5 + 2412 + 3212, 5 + 2412 + 3212 + 2108,
                                         5 + 2412 + 3212 + 2108 + 5012}));
    EXPECT_EQ(index.rangeBytes(1, 3), 3212 + 2108 + 5012);
    EXPECT_EQ(index.rangeRuns(1, 3), (std::vector<ByteRun>{{5 + 2412, 3212 + 2108 + 5012, 1, 3}}));
    EXPECT_TRUE(index.hasExtension());
    EXPECT_EQ(index.bitRate(), 1509.0); // the core's
    // A range's own first frame and sizes.
    EXPECT_EQ(index.frameSizeText(1, 3), "3212 (2108–5012)");
    EXPECT_EQ(index.frameSizeText(2, 1), "2108");
    EXPECT_EQ(index.frameSizeText(0, 5), index.frameSizeText());
}

// Sizes of ranges that span whole blocks of frames and parts of them agree
// with a frame-by-frame count.
TEST(MeasureTest, RangeSizesOverManyFrames)
{
    std::vector<std::size_t> blocks;
    for (std::size_t i = 0; i < 3000; ++i)
        blocks.push_back(96 + (i * 7919) % 3000);
    blocks[2500] = 40; // the smallest, alone in its block
    std::string bytes;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        bytes += Surround()[i % Surround().size()] + ExtensionBlock(blocks[i], static_cast<int>(i));
    const FrameIndex index = FrameIndex::MeasureBytes(AsBytes(bytes));
    ASSERT_EQ(index.frameCount(), 3000);
    for (const auto &[from, count] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {0, 3000}, {0, 1024}, {1, 2047}, {1023, 2}, {1024, 1024}, {1500, 1001}, {2499, 1}, {2501, 499}, {0, 1}}) {
        std::int64_t smallest = INT64_MAX, largest = 0;
        for (std::int32_t n = from; n < from + count; ++n) {
            smallest = std::min(smallest, index.frameLength(n));
            largest = std::max(largest, index.frameLength(n));
        }
        EXPECT_EQ(index.rangeSizes(from, count), std::make_pair(smallest, largest)) << from << "+" << count;
    }
}

TEST(MeasureTest, DamagedBytesSplitARangeIntoRuns)
{
    // Frames 0-2, 300 bytes of damage, frames 3-5, a frame cut short, 6-7.
    const std::string bytes = Join(Stereo48(), 0, 3) + std::string(300, '\0') + Join(Stereo48(), 3, 6)
        + Stereo48()[6].substr(0, 200) + Join(Stereo48(), 7, 9);
    const FrameIndex index = FrameIndex::MeasureBytes(AsBytes(bytes));
    ASSERT_EQ(index.frameCount(), 8);
    EXPECT_EQ(index.rangeRuns(1, 6),
              (std::vector<ByteRun>{{1024, 2048, 1, 2}, {3372, 3072, 3, 5}, {6644, 1024, 6, 6}}));
    EXPECT_EQ(index.rangeBytes(1, 6), 6 * 1024);
    EXPECT_EQ(index.frameLength(2), 1024);
    EXPECT_EQ(index.rangeRuns(3, 100).back(), (ByteRun{6644, 2048, 6, 7}));
    EXPECT_EQ(index.summary().line(),
              "DTS 2.0 · 48000 Hz · 768 kbit/s · 8 frames · damaged frame at byte 3072, "
              "damaged frame at byte 6444");
}

TEST(MeasureTest, LargeConstantStreamIsSampledNotWalked)
{
    // Damage away from the sampled frames goes unseen unless every frame is walked.
    std::string bytes = Join(Stereo48(), 0, 150);
    bytes[77 * 1024 + 2] = 0;
    std::vector<std::int64_t> progress;
    MeasureOptions options;
    options.walkWholeUpTo = 0;
    options.progress = [&](std::int64_t done, std::int64_t) { progress.push_back(done); };

    const FrameIndex sampled = FrameIndex::MeasureBytes(AsBytes(bytes), options);
    EXPECT_EQ(sampled.frameCount(), 150);
    EXPECT_TRUE(sampled.problems().empty());

    options.full = true;
    const FrameIndex walked = FrameIndex::MeasureBytes(AsBytes(bytes), options);
    EXPECT_EQ(walked.frameCount(), 149);
    EXPECT_EQ(Problems(walked),
              (std::vector<std::pair<ProblemKind, std::int64_t>>{{ProblemKind::DamagedFrame, 77 * 1024}}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), static_cast<std::int64_t>(bytes.size()));

    // A trailing partial frame is found either way.
    options.full = false;
    EXPECT_EQ(Problems(FrameIndex::MeasureBytes(AsBytes(Join(Stereo48(), 0, 40) + "\x7F\xFE"), options)),
              (std::vector<std::pair<ProblemKind, std::int64_t>>{{ProblemKind::PartialFrame, 40 * 1024}}));
}

// Bytes this process has read so far, as the kernel counts them.
std::int64_t BytesReadByThisProcess()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return -1;
}

TEST(MeasureTest, SamplingReadsLittleOfALargeStream)
{
    if (BytesReadByThisProcess() < 0)
        GTEST_SKIP() << "no /proc/self/io";
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 8; ++i)
        bytes += Join(Stereo48(), 0, 188); // 1.5 MiB of 1024-byte frames
    const auto file = dir.write("long.dts", bytes);
    MeasureOptions options;
    options.walkWholeUpTo = 0;
    const std::int64_t before = BytesReadByThisProcess();
    const FrameIndex index = FrameIndex::Measure(file, options);
    const std::int64_t read = BytesReadByThisProcess() - before;
    EXPECT_EQ(index.frameCount(), 8 * 188);
    // The first frame's search and a frame at each sampled offset.
    EXPECT_LT(read, 512 * 1024) << "of " << bytes.size();
}

TEST(MeasureTest, ProgressCallbackCancels)
{
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 400; ++i)
        bytes += Surround()[static_cast<std::size_t>(i) % Surround().size()]
            + ExtensionBlock(100 + static_cast<std::size_t>(i) * 7 % 3000);
    const auto file = dir.write("long.dts", bytes);
    MeasureOptions options;
    options.full = true;
    int calls = 0;
    options.progress = [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, static_cast<std::int64_t>(bytes.size()));
        if (++calls == 2 && done < total)
            throw IoError("stopped");
    };
    EXPECT_EQ(ErrorOf([&] { FrameIndex::Measure(file, options); }), "stopped");
}

// A source that claims more bytes than it holds, as a container's track does
// until it has been read through.
class ClaimingSource : public ByteSource
{
public:
    ClaimingSource(std::span<const unsigned char> bytes, std::int64_t claim) : m_bytes(bytes), m_claim(claim) { }
    std::int64_t size() const override { return m_claim; }
    const std::filesystem::path &path() const override { return m_bytes.path(); }
    std::size_t readAt(std::int64_t offset, unsigned char *into, std::size_t count) override
    {
        return m_bytes.readAt(offset, into, count);
    }

private:
    MemorySource m_bytes;
    std::int64_t m_claim;
};

TEST(MeasureTest, SourceThatClaimsMoreIsMeasuredAsWhatItHolds)
{
    std::vector<std::size_t> blocks;
    for (std::size_t i = 0; i < 90; ++i)
        blocks.push_back(400 + i * 36 % 2000);
    // Eight frames of 32 KiB end where the reading window's first fill does,
    // and are longer than a header's read: the end is met only by the read
    // at the last frame's end, which finds nothing.
    const std::string window = WithExtensions(std::vector<std::size_t>(8, 32768 - 2012));
    ASSERT_EQ(window.size(), std::size_t{256} << 10);
    for (const std::string &bytes :
         {window, window + "\x7F\xFE\x80", WithExtensions(blocks), Join(Stereo48(), 0, 100)}) {
        MeasureOptions options;
        options.full = true;
        const FrameIndex exact = FrameIndex::MeasureBytes(AsBytes(bytes), options);
        ClaimingSource source(AsBytes(bytes), 4 * static_cast<std::int64_t>(bytes.size()) + 12345);
        const std::optional<FrameIndex> claimed = MeasureHeaders(source, options);
        ASSERT_TRUE(claimed);
        EXPECT_EQ(claimed->fileSize(), static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(claimed->frameCount(), exact.frameCount());
        EXPECT_EQ(Offsets(*claimed), Offsets(exact));
        EXPECT_EQ(claimed->end(), exact.end());
        EXPECT_EQ(Problems(*claimed), Problems(exact));
    }
}

TEST(MeasureTest, MoreFramesThanA32BitCountHoldsAreRefused)
{
    // 2^31 + 10 frames of 96 bytes in a sparse file, real frames only where
    // the measurement looks: the first two, the sampled ones and the last.
    std::string frame = Stereo48()[0].substr(0, 96);
    frame[5] = static_cast<char>(frame[5] & ~3);
    frame[6] = 0x05;
    frame[7] = static_cast<char>(0xF0 | (frame[7] & 0x0F)); // FSIZE 95
    constexpr std::int64_t kFrames = (std::int64_t{1} << 31) + 10;
    TempDir dir;
    const auto file = dir / "huge.dts";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    bool ok = ::ftruncate(fd, kFrames * 96) == 0;
    std::vector<std::int64_t> frames{0, 1, kFrames - 1};
    for (std::int64_t k = 1; k <= 32; ++k)
        frames.push_back(k * (kFrames - 1) / 32);
    for (const std::int64_t n : frames)
        ok = ok && ::pwrite(fd, frame.data(), frame.size(), n * 96) == 96;
    ::close(fd);
    ASSERT_TRUE(ok);

    EXPECT_EQ(ErrorOf([&] { FrameIndex::Measure(file); }),
              "Too many frames: 2147483658 (at most 2147483647 are supported)");
}

// --- Streams without valid headers ---------------------------------------

TEST(LegacyMeasureTest, SyncWordsAloneAreMeasuredAsBefore)
{
    TempDir dir;
    const std::string sync = "\x7F\xFE\x80\x01";
    std::string syncOnly(950, '\x55');
    syncOnly.replace(0, 4, sync).replace(100, 4, sync);
    std::string notFirst(400, '\0');
    notFirst.replace(50, 4, sync);
    std::string single(200, '\x55');
    single.replace(0, 4, sync);

    const struct
    {
        const char *name;
        std::string bytes;
    } files[] = {{"syncOnly", syncOnly}, {"notFirst", notFirst}, {"single", single},
                 {"oneByte", "\x7F"},    {"empty", ""},          {"madeStream", MakeStream(300, 466, 12)}};
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const auto file = dir.write(f.name, f.bytes);

        StreamInfo expected;
        int result = -1;
        const std::string readError = ErrorOf([&] { result = ReadDtsInfo(file, expected); });
        MeasureOptions options;
        options.legacy = LegacyProbe::ReadDtsInfo;
        FrameIndex index;
        EXPECT_EQ(ErrorOf([&] { index = FrameIndex::Measure(file, options); }), readError);
        EXPECT_EQ(index.probeResult(), result == -1 ? DtsInfoNoFrameSize : result);
        if (result == DtsInfoOk) {
            EXPECT_EQ(index.basis(), FrameIndex::Basis::SyncDistance);
            EXPECT_EQ(index.streamInfo().FrameSize, expected.FrameSize);
            EXPECT_EQ(index.frameCount(), expected.Frames);
            EXPECT_EQ(index.duration(), expected.Duration);
            EXPECT_EQ(index.sampleRate(), std::nullopt);
            EXPECT_EQ(index.summary().line(), "DTS · " + std::to_string(expected.Frames) + " frames");
        } else {
            EXPECT_EQ(index.basis(), FrameIndex::Basis::None);
        }

        std::string scanError = "no error";
        StreamInfo scanned;
        try {
            const StreamInfo s = ScanFrameSize(file);
            scanned = MeasureStream(s.Size, s.FrameSize, file);
        } catch (const IoError &error) {
            scanError = error.what();
        }
        EXPECT_EQ(ErrorOf([&] {
                      const FrameIndex trim = FrameIndex::Measure(file);
                      EXPECT_EQ(trim.streamInfo().FrameSize, scanned.FrameSize);
                      EXPECT_EQ(trim.duration(), scanned.Duration);
                  }),
                  scanError);
    }
    MeasureOptions joinPage;
    joinPage.legacy = LegacyProbe::ReadDtsInfo;
    EXPECT_EQ(FrameIndex::Measure(dir / "missing.dts", joinPage).probeResult(), DtsInfoNoFile);
    EXPECT_EQ(ErrorOf([&] { FrameIndex::Measure(dir / "missing.dts"); }), "File not found");
}

TEST(LegacyMeasureTest, CleanStreamGivesTheSameFigures)
{
    StreamInfo before;
    ASSERT_EQ(ReadDtsInfo(SamplePath("tone-stereo-768k.dts"), before), DtsInfoOk);
    const StreamInfo now = FrameIndex::Measure(SamplePath("tone-stereo-768k.dts")).streamInfo();
    EXPECT_EQ(now.Size, before.Size);
    EXPECT_EQ(now.FrameSize, before.FrameSize);
    EXPECT_EQ(now.Frames, before.Frames);
    EXPECT_EQ(now.Duration, before.Duration); // bit for bit
}

} // namespace
