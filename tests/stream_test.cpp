#include "support/errorof.h"
#include "support/tempdir.h"
#include "support/unprivileged.h"

#include "stream/framescan.h"
#include "stream/handybits.h"
#include "stream/ioerror.h"
#include "stream/syncscan.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace quarnel;

namespace {

const std::string kSync = "\x7F\xFE\x80\x01";

// size bytes of filler (never a sync word) with first as byte 0 and a sync
// word at each of the given offsets.
std::string Bytes(std::size_t size, char first, std::initializer_list<std::size_t> syncAt)
{
    std::string bytes(size, '\x55');
    if (size > 0)
        bytes[0] = first;
    for (std::size_t offset : syncAt)
        bytes.replace(offset, 4, kSync);
    return bytes;
}

struct ProbeCase
{
    const char *name;
    std::string bytes;
    int readResult;             // ReadDtsInfo
    std::int64_t readFrameSize; // when readResult is 0
    std::int32_t readFrames;
    std::int64_t scanFrameSize; // ScanFrameSize; -1: "Read beyond end of file"
};

std::ostream &operator<<(std::ostream &out, const ProbeCase &c)
{
    return out << c.name;
}

class Probe : public testing::TestWithParam<ProbeCase>
{
};

TEST_P(Probe, BothProbesFollowTheirOwnEndOfFileRules)
{
    const ProbeCase &c = GetParam();
    TempDir dir;
    const auto file = dir.write("stream.dts", c.bytes);

    StreamInfo info;
    ASSERT_EQ(ReadDtsInfo(file, info), c.readResult);
    if (c.readResult == DtsInfoOk) {
        EXPECT_EQ(info.Size, static_cast<std::int64_t>(c.bytes.size()));
        EXPECT_EQ(info.FrameSize, c.readFrameSize);
        EXPECT_EQ(info.Frames, c.readFrames);
        EXPECT_EQ(info.Duration, c.readFrames / 93.75);
    }

    if (c.scanFrameSize < 0) {
        EXPECT_EQ(ErrorOf([&] { ScanFrameSize(file); }), "Read beyond end of file");
    } else {
        const StreamInfo scanned = ScanFrameSize(file);
        EXPECT_EQ(scanned.Size, static_cast<std::int64_t>(c.bytes.size()));
        EXPECT_EQ(scanned.FrameSize, c.scanFrameSize);
    }
}

constexpr std::size_t kChunk = 128 * 1024; // the scan's buffer

INSTANTIATE_TEST_SUITE_P(
    Streams, Probe,
    testing::Values(
        ProbeCase{"NineFramesOf100", Bytes(950, '\x7F', {0, 100}), 0, 100, 9, 100},
        ProbeCase{"PartialFrameNotCounted", Bytes(500, '\x7F', {0, 120}), 0, 120, 4, 120},
        ProbeCase{"SyncInLastFourBytes", Bytes(300, '\x7F', {0, 296}), 3, 0, 0, 296},
        ProbeCase{"SyncOneByteBeforeTheEnd", Bytes(300, '\x7F', {0, 295}), 0, 295, 1, 295},
        ProbeCase{"FirstByteNotSync", Bytes(400, '\x00', {50}), 2, 0, 0, 50},
        ProbeCase{"SingleFrame", Bytes(200, '\x7F', {0}), 3, 0, 0, -1},
        ProbeCase{"NearMissesSkipped", Bytes(64, '\x7F', {0, 40}).replace(10, 4, std::string("\x7F\xFE\x80\x00", 4)), 0,
                  40, 1, 40},
        ProbeCase{"NearMissLongBeforeTheSync",
                  Bytes(1000, '\x7F', {0, 700}).replace(70, 4, std::string("\x7F\xFE\x80\x00", 4)), 0, 700, 1, 700},
        ProbeCase{"OneByte", std::string("\x7F", 1), 3, 0, 0, 0}, ProbeCase{"FourBytes", kSync, 3, 0, 0, -1},
        ProbeCase{"FiveBytesSyncAtOne", "\x7F" + kSync, 3, 0, 0, 1},
        ProbeCase{"SyncAcrossBufferBoundary", Bytes(kChunk + 100, '\x7F', {0, kChunk - 1}), 0, kChunk - 1, 1,
                  kChunk - 1},
        ProbeCase{"SyncAfterFirstBuffer", Bytes(3 * kChunk, '\x7F', {0, kChunk + 2}), 0, kChunk + 2, 2, kChunk + 2},
        ProbeCase{"FrameOfOne", Bytes(40, '\x7F', {1}), 0, 1, 40, 1}),
    [](const auto &p) { return std::string(p.param.name); });

// The scan passes over the bytes in vector-wide stretches: the sync word is
// found wherever it lies in or across them, past a first-two-bytes pair
// that is no sync word.
TEST(ProbeTest, SyncWordFoundAtEveryOffsetOfAStretch)
{
    TempDir dir;
    for (std::size_t at = 1; at < 300; ++at) {
        std::string bytes = Bytes(400, '\x7F', {0, at});
        if (at >= 10)
            bytes.replace(at - 5, 2, "\x7F\xFE");
        const auto file = dir.write("stream.dts", bytes);
        EXPECT_EQ(ScanFrameSize(file).FrameSize, static_cast<std::int64_t>(at)) << "sync word at " << at;
    }
}

// The one scanner finds each packing's sync word wherever it stands, past
// the first two bytes of others and each packing's first three alone.
TEST(ProbeTest, SyncStartOfEveryPackingAtEveryOffset)
{
    for (const quarnel::SyncWord &sync : quarnel::kSyncWords) {
        const std::string start(sync.bytes.begin(), sync.bytes.begin() + 4);
        std::string decoys;
        for (const quarnel::SyncWord &other : quarnel::kSyncWords)
            decoys += std::string(other.bytes.begin(), other.bytes.begin() + 2) + "\x55"
                + std::string(other.bytes.begin(), other.bytes.begin() + 3) + "\x55";
        for (std::size_t at = 0; at < 300; ++at) {
            std::string bytes(303, '\0');
            for (std::size_t i = 0; i + decoys.size() <= at; i += decoys.size())
                bytes.replace(i, decoys.size(), decoys);
            bytes.replace(at, 4, start);
            EXPECT_EQ(quarnel::FindSyncStart(reinterpret_cast<const unsigned char *>(bytes.data()), 300), at)
                << quarnel::PackingName(sync.packing) << " at " << at;
        }
        const std::string none(103, '\x7F');
        EXPECT_EQ(quarnel::FindSyncStart(reinterpret_cast<const unsigned char *>(none.data()), 100), 100u);
    }
}

TEST(ProbeTest, SampleStreams)
{
    struct Sample
    {
        const char *name;
        std::int64_t size, frameSize;
        std::int32_t frames;
    };
    for (const Sample &s :
         {Sample{"tone-stereo-768k.dts", 192512, 1024, 188}, Sample{"tone-5.1-1509k.dts", 189128, 2012, 94}}) {
        SCOPED_TRACE(s.name);
        StreamInfo info;
        ASSERT_EQ(ReadDtsInfo(SamplePath(s.name), info), DtsInfoOk);
        EXPECT_EQ(info.Size, s.size);
        EXPECT_EQ(info.FrameSize, s.frameSize);
        EXPECT_EQ(info.Frames, s.frames);
        EXPECT_EQ(ScanFrameSize(SamplePath(s.name)).FrameSize, s.frameSize);
    }
}

TEST(ProbeTest, FourOutputsMatchTheStructure)
{
    std::int64_t size = -1, frameSize = -1;
    std::int32_t frames = -1;
    double duration = -1;
    ASSERT_EQ(ReadDtsInfo(SamplePath("tone-stereo-768k.dts"), size, frameSize, frames, duration), DtsInfoOk);
    EXPECT_EQ(size, 192512);
    EXPECT_EQ(frameSize, 1024);
    EXPECT_EQ(frames, 188);
    EXPECT_EQ(duration, 188 / 93.75);
}

TEST(ProbeTest, DurationOf375FramesIsFourSeconds)
{
    EXPECT_EQ(MeasureStream(375 * 512, 512).Duration, 4.0);
}

TEST(ProbeTest, MissingFilesAndFilesThatCannotBeRead)
{
    TempDir dir;
    const auto empty = dir.write("empty.dts", "");
    StreamInfo info;

    EXPECT_EQ(ReadDtsInfo(dir / "missing.dts", info), DtsInfoNoFile);
    EXPECT_EQ(ReadDtsInfo(dir.path(), info), DtsInfoNoFile);
    EXPECT_EQ(ErrorOf([&] { ScanFrameSize(dir / "missing.dts"); }), "File not found");
    EXPECT_EQ(ErrorOf([&] { ScanFrameSize(dir.path()); }), "Is a folder");
    EXPECT_EQ(ErrorOf([&] { ScanFrameSize(empty / "x.dts"); }), "Invalid filename");

    EXPECT_EQ(ErrorOf([&] { ReadDtsInfo(empty, info); }), "Read beyond end of file");
    EXPECT_EQ(ErrorOf([&] { ScanFrameSize(empty); }), "Read beyond end of file");
}

TEST(ProbeTest, TooManyOpenFiles)
{
    // Lower the limit to the lowest free descriptor, so the next open fails.
    const int lowest = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const std::string error = ErrorOf([] { ScanFrameSize(SamplePath("tone-stereo-768k.dts")); });
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(error, "Too many open files");
}

TEST(ProbeTest, UnreadableFileIsAccessDenied)
{
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    const auto file = dir.write("locked.dts", Bytes(950, '\x7F', {0, 100}));
    std::filesystem::permissions(file, std::filesystem::perms::none);
    StreamInfo info;
    Unprivileged user;
    EXPECT_EQ(ErrorOf([&] { ReadDtsInfo(file, info); }), "File access denied");
    EXPECT_EQ(ErrorOf([&] { ScanFrameSize(file); }), "File access denied");
}

// A sparse file of 5 GiB: sizes and offsets past 32 bits without the disk space.
class LargeStream : public testing::Test
{
protected:
    static constexpr std::int64_t kSize = 5LL << 30;

    std::filesystem::path makeSparse(std::int64_t frameSize)
    {
        return dir.writeSparse("large.dts", kSize, {{0, kSync}, {frameSize, kSync}});
    }

    TempDir dir;
};

TEST_F(LargeStream, IsMeasuredWithSixtyFourBitSizes)
{
    StreamInfo info;
    ASSERT_EQ(ReadDtsInfo(makeSparse(4096), info), DtsInfoOk);
    EXPECT_EQ(info.Size, kSize);
    EXPECT_EQ(info.Frames, kSize / 4096);
    EXPECT_EQ(ScanFrameSize(dir / "large.dts").Size, kSize);
}

TEST_F(LargeStream, FrameCountPastThirtyTwoBitsIsRefused)
{
    StreamInfo info;
    const std::string error = ErrorOf([&] { ReadDtsInfo(makeSparse(2), info); });
    EXPECT_EQ(error, "Too many frames: 2684354560 (at most 2147483647 are supported)");
}

TEST(TimeCodeTest, FormatsTruncatedFields)
{
    const struct
    {
        double seconds;
        const char *text;
    } cases[] = {
        {0, "000:00:00:000 (00)"},
        {16 * 60 + 40.5, "000:16:40:500 (12)"},
        {3600 + 2 * 60 + 5.5, "001:02:05:500 (12)"},
        {1.0 / 16, "000:00:00:062 (01)"},
        {1.0 / 32, "000:00:00:031 (00)"},
        {2.496, "000:00:02:495 (12)"}, // the double lies just below 2.496
        {0.96, "000:00:00:959 (23)"},  // so does this one, below 0.96
        {63.0 / 64, "000:00:00:984 (24)"},
        {94 / 93.75, "000:00:01:002 (00)"},
        {1000 * 3600.0 + 59, "1000:00:59:000 (00)"},
        {123456 * 3600.0, "123456:00:00:000 (00)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatTimeCode(c.seconds), c.text) << c.seconds;
}

// The other texts show in the failures above and in the writing tests.
TEST(IoErrorTest, OtherErrorsReadAsTheirNumber)
{
    EXPECT_EQ(IoErrorText(EIO), "I/O error 5");
}

} // namespace
