#include "support/errorof.h"
#include "support/frames.h"
#include "support/tempdir.h"

#include "stream/frameindex.h"
#include "stream/handybits.h"
#include "writing/concatenate.h"
#include "writing/extract.h"
#include "writing/joinentry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

using namespace quarnel;

namespace {

TEST(FrameCutTest, MiddleOfEverySampleIsWholeFrames)
{
    for (const char *name : {"tone-stereo-768k.dts", "tone-5.1-1509k.dts", "tone-stereo-44k-1411k.dts",
                             "hd-variable-5.1.dts", "tone-stereo-768k-le16.dts", "tone-stereo-44k-1411k-be14.dts"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const auto source = SamplePath(name);
        const FrameIndex index = FrameIndex::Measure(source);
        const std::int32_t from = index.frameCount() / 4;
        const std::int32_t to = index.frameCount() * 3 / 4;
        ExtractFrameRange(index, source, dir / "cut.dts", from, to - from);

        const FrameIndex cut = FrameIndex::Measure(dir / "cut.dts");
        EXPECT_EQ(cut.basis(), FrameIndex::Basis::Headers);
        EXPECT_EQ(cut.frameCount(), to - from);
        EXPECT_EQ(cut.firstFrameOffset(), 0);
        EXPECT_EQ(cut.end(), cut.fileSize());
        EXPECT_TRUE(cut.problems().empty());
        EXPECT_EQ(cut.packing(), index.packing());
        const auto offset = static_cast<std::size_t>(index.frameOffset(from));
        EXPECT_EQ(ReadFile(dir / "cut.dts"),
                  ReadFile(source).substr(offset, static_cast<std::size_t>(index.frameOffset(to)) - offset));
    }
}

struct CutCase
{
    const char *name;
    std::string source;
    std::int32_t from, count;
    std::string expected;
};

std::ostream &operator<<(std::ostream &out, const CutCase &c)
{
    return out << c.name;
}

class Cut : public testing::TestWithParam<CutCase>
{
};

TEST_P(Cut, CopiesWholeFramesOnly)
{
    const CutCase &c = GetParam();
    TempDir dir;
    const auto source = dir.write("source.dts", c.source);
    ExtractFrameRange(FrameIndex::Measure(source), source, dir / "cut.dts", c.from, c.count);
    EXPECT_EQ(ReadFile(dir / "cut.dts"), c.expected);
}

const std::vector<std::size_t> kBlocks{400, 1200, 96, 3000, 800, 16, 2222};

INSTANTIATE_TEST_SUITE_P(
    Streams, Cut,
    testing::Values(CutCase{"VaryingSizes", WithExtensions(kBlocks), 2, 4,
                            Surround()[2] + ExtensionBlock(96, 2) + Surround()[3] + ExtensionBlock(3000, 3)
                                + Surround()[4] + ExtensionBlock(800, 4) + Surround()[5] + ExtensionBlock(16, 5)},
                    CutCase{"BytesBeforeTheFirstFrame", "xyz" + Join(Stereo48(), 0, 5), 0, 5, Join(Stereo48(), 0, 5)},
                    CutCase{"TrailingPartialFrame", Join(Stereo48(), 0, 5) + Stereo48()[5].substr(0, 300), 3, 2,
                            Join(Stereo48(), 3, 5)},
                    CutCase{"PastTheLastFrame", Join(Stereo48(), 0, 5) + Stereo48()[5].substr(0, 300), 3, 20,
                            Join(Stereo48(), 3, 5)},
                    CutCase{"DamageLeftOut",
                            Join(Stereo48(), 0, 3) + std::string(300, '\0') + Join(Stereo48(), 3, 6)
                                + Stereo48()[6].substr(0, 200) + Join(Stereo48(), 7, 9),
                            1, 6, Join(Stereo48(), 1, 6) + Stereo48()[7]},
                    CutCase{"Le16", PackedFrames(Stereo48(), 8, Packing::Le16), 2, 3,
                            PackedFrames(Stereo48(), 5, Packing::Le16).substr(2 * 1024)},
                    CutCase{"Be14", PackedFrames(Stereo44(), 8, Packing::Be14), 2, 3,
                            PackedFrames(Stereo44(), 5, Packing::Be14).substr(2 * 2342)},
                    CutCase{"Le14", PackedFrames(Stereo44(), 8, Packing::Le14), 7, 1,
                            PackedFrames(Stereo44(), 8, Packing::Le14).substr(7 * 2342)}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(FrameCutTest, ChangedSourceIsRefusedAndNothingIsWritten)
{
    const std::string stream = WithExtensions(kBlocks);
    const FrameIndex index = FrameIndex::MeasureBytes(AsBytes(stream));
    const std::int64_t from = index.frameOffset(2), end = index.frameOffset(5);
    const struct
    {
        const char *name;
        std::string changed;
        std::int64_t at; // where the cut finds no frame
    } cases[] = {
        {"ByteInsertedBefore", std::string(1, '\0') + stream, from},
        {"FrameShortened", stream.substr(0, 2012 + 400) + stream.substr(2012 + 400 + 4), from},
        {"SyncAfterTheRangeBroken", stream.substr(0, end) + "\x7F\xFE\x80\x02" + stream.substr(end + 4), end},
        {"CutShortInsideTheRange", stream.substr(0, end - 10), index.frameOffset(4)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto source = dir.write("source.dts", c.changed);
        const auto target = dir.write("target.dts", "previous");
        EXPECT_EQ(FrameFaultOf([&] { ExtractFrameRange(index, source, target, 2, 3); }),
                  std::pair(MessageId::NoFrameAt, c.at));
        EXPECT_EQ(ReadFile(target), "previous");
        EXPECT_EQ(Listing(dir), (std::vector<std::string>{"source.dts", "target.dts"}));
    }
}

TEST(FrameCutTest, StreamMeasuredBySyncDistanceIsCutAsBefore)
{
    TempDir dir;
    const std::string stream = MakeStream(20, 100, 37);
    const auto source = dir.write("source.dts", stream);
    const FrameIndex index = FrameIndex::Measure(source);
    ASSERT_EQ(index.basis(), FrameIndex::Basis::SyncDistance);
    ExtractFrameRange(index, source, dir / "cut.dts", 18, 5);
    EXPECT_EQ(ReadFile(dir / "cut.dts"), stream.substr(1800));
}

JoinEntry Entry(const std::filesystem::path &path, std::string repeats)
{
    JoinEntry entry;
    entry.Path = path.string();
    entry.RepeatCount = std::move(repeats);
    return entry;
}

TEST(FrameJoinTest, CopiesWholeFramesOnly)
{
    const std::string clean = Join(Stereo48(), 5, 8);
    const struct
    {
        const char *name;
        std::string stream;
        std::string frames; // its whole frames
    } cases[] = {
        {"BytesBeforeTheFirstFrame", "xyz" + Join(Stereo48(), 0, 5), Join(Stereo48(), 0, 5)},
        {"TrailingPartialFrame", Join(Stereo48(), 0, 5) + Stereo48()[5].substr(0, 300), Join(Stereo48(), 0, 5)},
        {"DamagedFrameInTheMiddle", Join(Stereo48(), 0, 3) + Stereo48()[3].substr(0, 200) + Join(Stereo48(), 4, 7),
         Join(Stereo48(), 0, 3) + Join(Stereo48(), 4, 7)},
        {"AllOfThem",
         std::string(5, '\0') + Join(Stereo48(), 0, 2) + std::string(77, '\x55') + Join(Stereo48(), 2, 4)
             + Stereo48()[4].substr(0, 1000),
         Join(Stereo48(), 0, 4)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto first = dir.write("clean.dts", clean);
        const auto second = dir.write("faulty.dts", c.stream);
        const FrameIndex firstIndex = FrameIndex::Measure(first);
        const FrameIndex secondIndex = FrameIndex::Measure(second);
        ASSERT_FALSE(secondIndex.problems().empty());

        std::int64_t total = -1;
        ConcatenateEntries(dir / "joined.dts", std::vector{Entry(first, "1"), Entry(second, "2")},
                           std::vector{&firstIndex, &secondIndex},
                           [&](std::int64_t, std::int64_t whole) { total = whole; });
        const std::string expected = clean + c.frames + c.frames;
        EXPECT_EQ(ReadFile(dir / "joined.dts"), expected);
        EXPECT_EQ(total, static_cast<std::int64_t>(expected.size()));

        const FrameIndex joined = FrameIndex::Measure(dir / "joined.dts");
        EXPECT_EQ(joined.basis(), FrameIndex::Basis::Headers);
        EXPECT_TRUE(joined.problems().empty());
        EXPECT_EQ(joined.frameCount(), firstIndex.frameCount() + 2 * secondIndex.frameCount());
    }
}

TEST(FrameJoinTest, VaryingSizesAndASampleJoinByteExact)
{
    TempDir dir;
    const std::string varying = WithExtensions(kBlocks);
    const auto sample = SamplePath("hd-variable-5.1.dts");
    const auto junk = dir.write("junk.dts", "ab" + varying + varying.substr(0, 2000));
    const FrameIndex sampleIndex = FrameIndex::Measure(sample);
    const FrameIndex junkIndex = FrameIndex::Measure(junk);

    ConcatenateEntries(dir / "joined.dts", std::vector{Entry(sample, "1"), Entry(junk, "1")},
                       std::vector{&sampleIndex, &junkIndex});
    EXPECT_EQ(ReadFile(dir / "joined.dts"), ReadFile(sample) + varying);
    const FrameIndex joined = FrameIndex::Measure(dir / "joined.dts");
    EXPECT_TRUE(joined.problems().empty());
    EXPECT_EQ(joined.frameCount(), 188 + static_cast<std::int32_t>(kBlocks.size()));
}

TEST(FrameJoinTest, ChangedInputIsRefusedAndNothingIsWritten)
{
    const std::string stream = Join(Stereo48(), 0, 6);
    const FrameIndex index = FrameIndex::MeasureBytes(AsBytes(stream));
    const struct
    {
        const char *name;
        std::string changed;
        std::int64_t at; // where the join finds no frame
    } cases[] = {
        {"ByteInsertedBefore", "x" + stream, 0},
        {"FrameShortened", stream.substr(0, 2048) + stream.substr(2052), 2048},
        {"CutShort", stream.substr(0, stream.size() - 1), 5 * 1024},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto clean = dir.write("clean.dts", stream);
        const auto changed = dir.write("changed.dts", c.changed);
        const auto target = dir.write("target.dts", "previous");
        EXPECT_EQ(FrameFaultOf([&] {
                      ConcatenateEntries(target, std::vector{Entry(clean, "1"), Entry(changed, "1")},
                                         std::vector{&index, &index});
                  }),
                  std::pair(MessageId::NoFrameAt, c.at));
        EXPECT_EQ(ReadFile(target), "previous");
        EXPECT_EQ(Listing(dir), (std::vector<std::string>{"changed.dts", "clean.dts", "target.dts"}));
    }
}

TEST(FrameJoinTest, StreamsMeasuredBySyncDistanceAreJoinedWhole)
{
    TempDir dir;
    const std::string a = MakeStream(3, 100, 7);
    const std::string b = MakeStream(5, 60, 11);
    const auto pa = dir.write("a.dts", a);
    const auto pb = dir.write("b.dts", b);
    const FrameIndex ia = FrameIndex::Measure(pa);
    const FrameIndex ib = FrameIndex::Measure(pb);
    ASSERT_EQ(ia.basis(), FrameIndex::Basis::SyncDistance);
    ASSERT_EQ(ib.basis(), FrameIndex::Basis::SyncDistance);
    ConcatenateEntries(dir / "joined.dts", std::vector{Entry(pa, "2"), Entry(pb, "1"), Entry(pa, "1")},
                       std::vector<const FrameIndex *>{&ia, &ib, nullptr});
    EXPECT_EQ(ReadFile(dir / "joined.dts"), a + a + b + a);
}

TEST(JoinEntryTest, RowOfAStreamWhoseFrameSizesVary)
{
    const JoinEntry entry =
        MakeJoinEntry(3, SamplePath("hd-variable-5.1.dts"), FrameIndex::Measure(SamplePath("hd-variable-5.1.dts")));
    EXPECT_EQ(entry.Number, "3");
    EXPECT_EQ(entry.Size, "708944");
    EXPECT_EQ(entry.FrameSize, "4264 (2424–5192)");
    EXPECT_EQ(entry.Frames, "188");
    EXPECT_EQ(entry.DurationText, "000:00:02:005 (00)");
    EXPECT_EQ(entry.RepeatCount, "1");
}

} // namespace

// --- Every frame checked as it is copied ---------------------------------

// Whether ffmpeg decodes the whole file without an error; nullopt when
// there is no ffmpeg to ask.
std::optional<bool> FfmpegDecodes(const std::filesystem::path &file)
{
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
        return std::nullopt;
    const std::string command =
        "ffmpeg -nostdin -v error -xerror -f dts -i '" + file.string() + "' -f null - >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// What a job that the source refuses leaves: the fault it names, and no trace.
template <typename Job>
void ExpectRefused(const TempDir &dir, const std::filesystem::path &target, Job job, MessageId fault,
                   std::int64_t offset)
{
    const auto before = Listing(dir);
    const std::string previous = ReadFile(target);
    EXPECT_EQ(FrameFaultOf(job), std::pair(fault, offset));
    EXPECT_EQ(ReadFile(target), previous);
    EXPECT_EQ(Listing(dir), before);
}

TEST(FrameCheckTest, DamageBetweenSampledFramesStopsTheJob)
{
    // Frame 20 lies between the frames a measurement samples.
    TempDir dir;
    const std::string stream = JoinBroken(Stereo48(), 0, 60, {20}) + Join(Stereo48(), 0, 60);
    const auto source = dir.write("source.dts", stream);
    const auto target = dir.write("target.dts", "previous");
    MeasureOptions sampled;
    sampled.walkWholeUpTo = 0;
    const FrameIndex index = FrameIndex::Measure(source, sampled);
    ASSERT_EQ(index.frameCount(), 120);
    ASSERT_TRUE(index.problems().empty());

    ExpectRefused(
        dir, target, [&] { ExtractFrameRange(index, source, target, 10, 30); }, MessageId::NoFrameAt, 20 * 1024);
    ExpectRefused(
        dir, target, [&] { ConcatenateEntries(target, std::vector{Entry(source, "1")}, std::vector{&index}); },
        MessageId::NoFrameAt, 20 * 1024);

    // Measured frame by frame, the damage is known and left out.
    MeasureOptions full = sampled;
    full.full = true;
    const FrameIndex walked = FrameIndex::Measure(source, full);
    ASSERT_EQ(walked.frameCount(), 119);
    ExtractFrameRange(walked, source, target, 10, 30);
    EXPECT_EQ(ReadFile(target), Join(Stereo48(), 10, 20) + Join(Stereo48(), 21, 41));
}

TEST(FrameCheckTest, WhatAMeasurementDidNotSeeIsRefused)
{
    const std::string be = Join(Stereo48(), 0, 10);
    const std::string le = PackedFrames(Stereo48(), 10, Packing::Le16);
    const struct
    {
        const char *name;
        std::string measured, copied; // the file when measured, and when cut
        std::int32_t from, count;
        MessageId fault;
        std::int64_t offset;
    } cases[] = {
        {"PackingChanges", be + le + be, be + le + be, 5, 10, MessageId::PackingChangeAt, 10 * 1024},
        {"SizeFieldChanged", be, Join(Stereo48(), 0, 4) + ClaimingSize(Stereo48()[4], 512) + Join(Stereo48(), 5, 10), 2,
         5, MessageId::FrameSizeDiffers, 4 * 1024},
        {"FrameAfterTheRangeGone", be, be.substr(0, 7 * 1024) + std::string(3 * 1024, 'x'), 2, 5, MessageId::NoFrameAt,
         7 * 1024},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto source = dir.write("source.dts", c.measured);
        const auto target = dir.write("target.dts", "previous");
        const FrameIndex index = FrameIndex::Measure(source);
        dir.write("source.dts", c.copied);
        ExpectRefused(
            dir, target, [&] { ExtractFrameRange(index, source, target, c.from, c.count); }, c.fault, c.offset);
    }
}

TEST(FrameCheckTest, SourceChangedDuringACutIsRefused)
{
    // Zeros land in the source once the copy has begun: ahead of what it
    // has read, where the frame check finds them, or behind it, where the
    // source's changed time gives them away at the end.
    TempDir dir;
    std::string stream;
    for (int i = 0; i < 48; ++i)
        stream += Join(Stereo48());
    const std::int64_t ahead = 8 * 1024 * 1024 + 100, behind = 1024 + 100;
    for (const std::int64_t zeroed : {ahead, behind}) {
        SCOPED_TRACE(zeroed);
        const auto source = dir.write("source.dts", stream);
        const auto target = dir.write("target.dts", "previous");
        const FrameIndex index = FrameIndex::Measure(source);
        const auto before = Listing(dir);
        bool changed = false;
        const ProgressCallback change = [&](std::int64_t done, std::int64_t) {
            if (done == 0 || changed)
                return;
            std::fstream file(source, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(zeroed);
            file << std::string(8192, '\0');
            changed = true;
        };
        const auto cut = [&] { ExtractFrameRange(index, source, target, 0, index.frameCount(), change); };
        if (zeroed == ahead)
            EXPECT_EQ(FrameFaultOf(cut), std::pair(MessageId::NoFrameAt, (zeroed / 1024 + 1) * 1024));
        else
            EXPECT_EQ(ErrorOf(cut), "The file changed while it was read: nothing was written");
        EXPECT_TRUE(changed);
        EXPECT_EQ(ReadFile(target), "previous");
        EXPECT_EQ(Listing(dir), before);
    }
}

TEST(FrameCheckTest, CutsAroundDamageAreWholeFramesThatPlay)
{
    const struct
    {
        const char *name;
        std::string source;
        std::int32_t from, count;
        std::string expected;
    } cases[] = {
        {"SizeFieldLies", Join(Stereo48(), 0, 3) + ClaimingSize(Stereo48()[3], 96) + Join(Stereo48(), 4, 10), 1, 5,
         Join(Stereo48(), 1, 3) + Join(Stereo48(), 4, 7)},
        {"EveryOtherFrameBroken", JoinBroken(Stereo44(), 0, 10, {1, 3, 5, 7, 9}), 1, 3,
         Stereo44()[2] + Stereo44()[4] + Stereo44()[6]},
        {"FirstExtensionHeaderBroken",
         [] {
             std::string bytes = WithExtensions({400, 1200, 96, 3000});
             bytes[2012 + 10] ^= 0x40;
             return bytes;
         }(),
         0, 2, Surround()[0] + Surround()[1] + ExtensionBlock(1200, 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto source = dir.write("source.dts", c.source);
        MeasureOptions full;
        full.full = true;
        const FrameIndex index = FrameIndex::Measure(source, full);
        ExtractFrameRange(index, source, dir / "cut.dts", c.from, c.count);
        EXPECT_EQ(ReadFile(dir / "cut.dts"), c.expected);
        if (const auto decodes = FfmpegDecodes(dir / "cut.dts")) {
            EXPECT_TRUE(*decodes);
        }
    }
}

TEST(FrameCheckTest, CraftedHeadersCostAboutOnePassEach)
{
    // After a few real frames: a core header claiming 96 bytes every 40
    // bytes, each core followed by an extension header claiming 4096 bytes.
    // The block either ends nowhere in particular or, as crafted as it
    // gets, on the next core header, so that only the CRC tells.
    for (const std::size_t blockSize : {8000, 4104}) {
        SCOPED_TRACE(blockSize);
        std::string period = ClaimingSize(Stereo48()[0], 96).substr(0, 16);
        std::string extension = "\x64\x58\x20\x25";
        extension += '\0';
        // ExtSSIndex 0, wide sizes: 12 bits of header size, 20 of block size.
        const std::uint64_t bits =
            std::uint64_t{1} << 37 | std::uint64_t{4096 - 1} << 25 | std::uint64_t{blockSize - 1} << 5;
        for (int i = 0; i < 5; ++i)
            extension += static_cast<char>(bits >> (32 - 8 * i));
        period += extension;
        period.resize(40, '\x55');
        std::string bytes = Join(Stereo48(), 0, 4);
        while (bytes.size() < (std::size_t{1} << 20))
            bytes += period;

        MeasureStats stats;
        MeasureOptions options;
        options.full = true;
        options.stats = &stats;
        const FrameIndex index = FrameIndex::MeasureBytes(AsBytes(bytes), options);
        EXPECT_EQ(index.frameCount(), 4);
        EXPECT_LE(stats.bytesExamined, 4 * static_cast<std::int64_t>(bytes.size())) << stats.bytesExamined;
        EXPECT_LE(index.problemCount(), 2);
    }
}

// --- Padded streams and streams in WAV files ------------------------------

// Each frame in the packing, followed by zeros up to slot bytes.
std::string PaddedFrames(const std::vector<std::string> &frames, std::size_t count, Packing packing, std::size_t slot)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        std::string frame = Packed(frames[i], packing);
        frame.resize(slot, '\0');
        bytes += frame;
    }
    return bytes;
}

// A RIFF/WAVE file of 16-bit stereo PCM at rate whose data are the bytes,
// with a chunk of its own after them and, when given, one of that many bytes
// before them.
std::string WavOf(const std::string &data, std::uint32_t rate, std::uint32_t chunkBefore = 0)
{
    const auto le = [](std::uint32_t value, int bytes) {
        std::string text;
        for (int i = 0; i < bytes; ++i)
            text += static_cast<char>(value >> (8 * i));
        return text;
    };
    const std::string tail = "LIST" + le(4, 4) + "INFO";
    const std::string before = chunkBefore ? "LIST" + le(chunkBefore, 4) + std::string(chunkBefore, 'i') : "";
    return "RIFF" + le(static_cast<std::uint32_t>(36 + before.size() + data.size() + tail.size()), 4) + "WAVEfmt "
        + le(16, 4) + le(1, 2) + le(2, 2) + le(rate, 4) + le(rate * 4, 4) + le(4, 2) + le(16, 2) + before + "data"
        + le(static_cast<std::uint32_t>(data.size()), 4) + data + tail;
}

TEST(PaddedStreamTest, EveryPackingIsMeasuredAndCutWithItsPadding)
{
    for (const Packing packing : kPackings) {
        SCOPED_TRACE(std::string(PackingName(packing)));
        constexpr std::size_t kSlot = 4096;
        const std::string stream = PaddedFrames(Stereo44(), 10, packing, kSlot);
        TempDir dir;
        const auto source = dir.write("padded.dts", stream);
        for (const bool sampled : {false, true}) {
            MeasureOptions options;
            options.walkWholeUpTo = sampled ? 0 : options.walkWholeUpTo;
            const FrameIndex index = FrameIndex::Measure(source, options);
            ASSERT_EQ(index.basis(), FrameIndex::Basis::Headers);
            EXPECT_EQ(index.frameCount(), 10);
            EXPECT_EQ(index.paddedTo(), static_cast<std::int64_t>(kSlot));
            EXPECT_EQ(index.frameLength(3), static_cast<std::int64_t>(kSlot));
            EXPECT_TRUE(index.problems().empty());
            EXPECT_NE(index.summary().line().find("frames padded to 4096 bytes"), std::string::npos);
            ExtractFrameRange(index, source, dir / "cut.dts", 2, 3);
            EXPECT_EQ(ReadFile(dir / "cut.dts"), stream.substr(2 * kSlot, 3 * kSlot));
        }
    }
}

// The stream is found wherever its data chunk starts, and silence before
// the first frame or after the last is PCM of the WAV file, not damage.
TEST(WavStreamTest, FoundPastLargeChunksAndLeadingSilence)
{
    const std::string frames = PackedFrames(Stereo44(), 10, Packing::Le14);
    struct Case
    {
        std::uint32_t chunkBefore;
        std::size_t zeros, zerosAfter = 0;
    };
    for (const Case &c :
         {Case{70000, 0}, Case{0, 24}, Case{0, 4096}, Case{70000, 1000}, Case{0, 0, 2}, Case{0, 8, 5000}}) {
        SCOPED_TRACE(std::to_string(c.chunkBefore) + " bytes of chunk, " + std::to_string(c.zeros) + " zero bytes, "
                     + std::to_string(c.zerosAfter) + " after");
        TempDir dir;
        const auto source = dir.write(
            "stream.wav",
            WavOf(std::string(c.zeros, '\0') + frames + std::string(c.zerosAfter, '\0'), 44100, c.chunkBefore));
        const FrameIndex index = FrameIndex::Measure(source);
        ASSERT_TRUE(index.wav());
        const std::int64_t dataOffset = 44 + (c.chunkBefore ? 8 + c.chunkBefore : 0);
        EXPECT_EQ(index.wav()->dataOffset, dataOffset);
        EXPECT_EQ(index.firstFrameOffset(), dataOffset + static_cast<std::int64_t>(c.zeros));
        EXPECT_EQ(index.frameCount(), 10);
        EXPECT_TRUE(index.problems().empty()) << index.summary().line();
        ExtractFrameRange(index, source, dir / "cut.wav", 0, 10);
        const FrameIndex cut = FrameIndex::Measure(dir / "cut.wav");
        EXPECT_TRUE(cut.wav());
        EXPECT_EQ(cut.frameCount(), 10);
    }
}

TEST(WavStreamTest, MeasuredInsideItsDataAndWrittenBackAsWav)
{
    TempDir dir;
    const std::string data = PackedFrames(Stereo44(), 10, Packing::Le14);
    const auto source = dir.write("stream.wav", WavOf(data, 44100));
    const FrameIndex index = FrameIndex::Measure(source);
    ASSERT_EQ(index.basis(), FrameIndex::Basis::Headers);
    ASSERT_TRUE(index.wav());
    EXPECT_EQ(index.wav()->dataOffset, 44);
    EXPECT_EQ(index.firstFrameOffset(), 44);
    EXPECT_EQ(index.frameCount(), 10);
    EXPECT_TRUE(index.problems().empty()); // neither the header nor the chunk after the data
    EXPECT_NE(index.summary().line().find("in a WAV file"), std::string::npos);

    // A cut and a join are WAV files again, their sizes right.
    ExtractFrameRange(index, source, dir / "cut.wav", 2, 3);
    const std::string frames = data.substr(2 * 2342, 3 * 2342);
    std::string expected = WavOf(frames, 44100);
    expected.resize(44 + frames.size()); // no chunk after the data
    expected.append((4 - frames.size() % 4) % 4, '\0');
    expected.replace(4, 4,
                     std::string{static_cast<char>((expected.size() - 8) & 0xFF),
                                 static_cast<char>((expected.size() - 8) >> 8), 0, 0});
    expected.replace(40, 4,
                     std::string{static_cast<char>((expected.size() - 44) & 0xFF),
                                 static_cast<char>((expected.size() - 44) >> 8), 0, 0});
    EXPECT_EQ(ReadFile(dir / "cut.wav"), expected);
    const FrameIndex cut = FrameIndex::Measure(dir / "cut.wav");
    EXPECT_TRUE(cut.wav());
    EXPECT_EQ(cut.frameCount(), 3);

    ConcatenateEntries(dir / "joined.wav", std::vector{Entry(source, "2")}, std::vector{&index});
    const FrameIndex joined = FrameIndex::Measure(dir / "joined.wav");
    EXPECT_TRUE(joined.wav());
    EXPECT_EQ(joined.frameCount(), 20);
    if (std::system("command -v ffprobe >/dev/null 2>&1") == 0) {
        const std::string command = "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '"
            + (dir / "joined.wav").string() + "' > '" + (dir / "probe.txt").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(ReadFile(dir / "probe.txt"), "dts\n");
    }
}
