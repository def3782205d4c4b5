// SPDX-License-Identifier: GPL-3.0-or-later
// The one write job: every shape of job and every format meet the same
// checks, and a job puts all its targets in place or none.
#include "support/errorof.h"
#include "support/frames.h"
#include "support/tempdir.h"
#include "support/unprivileged.h"

#include "stream/ioerror.h"
#include "stream/streamsource.h"
#include "writing/silentframe.h"
#include "writing/writejob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace quarnel;

namespace {

using Source = std::shared_ptr<const StreamSource>;

// The stream measured from a few frames spread over it, as a large file is.
Source Sampled(const std::filesystem::path &path)
{
    MeasureOptions options;
    options.walkWholeUpTo = 0;
    return StreamSource::Open(path, options);
}

FrameFormat Format(const char *name, const FrameIndex &index, const std::filesystem::path &path)
{
    FrameFormat format;
    const std::string_view which = name;
    if (which == "core only")
        format.coreOnly = true;
    else if (which == "le16")
        format.packing = Packing::Le16;
    else if (which == "be14")
        format.packing = Packing::Be14;
    else if (which == "le14")
        format.packing = Packing::Le14;
    else if (which == "padded")
        format.slot = 4096;
    else if (which == "wav")
        format.wav = true;
    else if (which == "dts-cd")
        format = DtsCdFormat(index, path);
    return format;
}

// A cut of frames 10 to 50, the stream joined to itself, or the stream in
// parts at frames 10 and 30.
WriteJob Shaped(const char *shape, const Source &source, const TempDir &dir)
{
    WriteJob job;
    const std::string_view which = shape;
    if (which == "cut")
        job.targets.push_back({dir / "cut", {{source, 10, 40}}});
    else if (which == "join")
        job.targets.push_back({dir / "join", {{source, 0, WritePiece::kAllFrames, 2}}});
    else
        job.targets = {{dir / "part1", {{source, 0, 10}}},
                       {dir / "part2", {{source, 10, 20}}},
                       {dir / "part3", {{source, 30, WritePiece::kAllFrames}}}};
    return job;
}

} // namespace

TEST(WriteJobTest, EveryJobAndFormatStopsAtAFrameNotAsMeasured)
{
    // Frame 20 lies between the frames a measurement samples: broken, of
    // another size than its neighbours, or in another packing.
    const struct
    {
        const char *name;
        MessageId fault;
        std::string (*frame)(const std::string &);
    } faults[] = {
        {"broken sync", MessageId::NoFrameAt, [](const std::string &f) { return BrokenSync(f); }},
        {"size field", MessageId::FrameSizeDiffers, [](const std::string &f) { return ClaimingSize(f, 512); }},
        {"packing", MessageId::PackingChangeAt, [](const std::string &f) { return Packed(f, Packing::Le16); }},
    };
    for (const auto &fault : faults) {
        for (const char *format : {"as it is", "core only", "le16", "be14", "le14", "padded", "wav", "dts-cd"}) {
            // A DTS CD's frames are 44.1 kHz ones that fit its slots.
            const std::vector<std::string> frames =
                std::string_view(format) == "dts-cd" ? CdFrames(120) : SampleFrames("tone-stereo-768k.dts");
            std::string stream;
            for (std::size_t i = 0; i < 120; ++i)
                stream += i == 20 ? fault.frame(frames[i % frames.size()]) : frames[i % frames.size()];
            for (const char *shape : {"cut", "join", "split"}) {
                SCOPED_TRACE(std::string(fault.name) + ", " + format + ", " + shape);
                TempDir dir;
                const Source source = Sampled(dir.write("source.dts", stream));
                ASSERT_EQ(source->index().frameCount(), 120);
                ASSERT_TRUE(source->index().problems().empty());
                dir.write("part2", "previous");
                const auto before = Listing(dir);

                WriteJob job = Shaped(shape, source, dir);
                job.format = Format(format, source->index(), source->path());
                EXPECT_EQ(FrameFaultOf([&] { RunWriteJob(job); }),
                          std::pair(fault.fault, static_cast<std::int64_t>(20 * frames[0].size())));
                EXPECT_EQ(Listing(dir), before);
                EXPECT_EQ(ReadFile(dir / "part2"), "previous");
            }
        }
    }
}

TEST(WriteJobTest, APartThatCantBeWrittenLeavesEveryFileAsItWas)
{
    TempDir dir;
    const Source source = StreamSource::Open(dir.write("source.dts", Join(Stereo48(), 0, 12)));
    std::filesystem::create_directories(dir / "d1");
    std::filesystem::create_directories(dir / "d2");
    std::filesystem::create_directories(dir / "locked");
    dir.write("d1/x.dts", "precious");
    dir.write("d2/x.dts", "precious");
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    std::filesystem::permissions(dir / "d1", std::filesystem::perms::all);
    std::filesystem::permissions(dir / "d1/x.dts", std::filesystem::perms::all);
    std::filesystem::permissions(dir / "d2", std::filesystem::perms::all);
    std::filesystem::permissions(dir / "d2/x.dts", std::filesystem::perms::all);
    std::filesystem::permissions(dir / "locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec
                                     | std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    const auto parts = [&](const std::filesystem::path &third) {
        WriteJob job;
        job.replace = Replace::Allowed;
        job.targetsMayNameSources = false;
        job.targets = {
            {dir / "d1/x.dts", {{source, 0, 4}}}, {dir / "d2/x.dts", {{source, 4, 4}}}, {third, {{source, 8, 4}}}};
        return job;
    };
    const struct
    {
        const char *name;
        std::filesystem::path third;
        std::string error;
    } cases[] = {
        {"missing folder", dir / "d3/x.dts", "No such folder: " + (dir / "d3").string()},
        {"a folder", dir / "d1", "Is a folder"},
        {"one file twice", dir / "d1/../d1/x.dts", "Two parts name one file, " + (dir / "d1/x.dts").string()},
        {"the source", dir / "source.dts", "A part may not replace the stream being split"},
        {"folder not writable", dir / "locked/x.dts", "File access denied"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Listing(dir);
        {
            Unprivileged user;
            EXPECT_EQ(ErrorOf([&] { RunWriteJob(parts(c.third)); }), c.error);
        }
        EXPECT_EQ(ReadFile(dir / "d1/x.dts"), "precious");
        EXPECT_EQ(ReadFile(dir / "d2/x.dts"), "precious");
        EXPECT_EQ(Listing(dir), before);
        for (const char *folder : {"d1", "d2"})
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / folder), {}), 1) << folder;
    }

    // Written whole, every part is in place.
    RunWriteJob(parts(dir / "d3.dts"));
    EXPECT_EQ(ReadFile(dir / "d1/x.dts"), Join(Stereo48(), 0, 4));
    EXPECT_EQ(ReadFile(dir / "d2/x.dts"), Join(Stereo48(), 4, 8));
    EXPECT_EQ(ReadFile(dir / "d3.dts"), Join(Stereo48(), 8, 12));
}

TEST(WriteJobTest, ASourceReplacedWhileItIsReadIsNotMixedIn)
{
    // Every repetition reads the file measured; the name taken by another
    // file of frames alike is found at the end, and nothing is written.
    TempDir dir;
    const auto path = dir.write("source.dts", Join(Stereo48(), 0, 50));
    const Source source = StreamSource::Open(path);
    dir.write("other.dts", Join(Stereo48(), 50, 100));
    WriteJob job;
    job.targets.push_back({dir / "joined.dts", {{source, 0, WritePiece::kAllFrames, 3}}});
    bool replaced = false;
    const auto replace = [&](std::int64_t done, std::int64_t) {
        if (done > 0 && !replaced) {
            std::filesystem::rename(dir / "other.dts", path);
            replaced = true;
        }
    };
    EXPECT_EQ(ErrorOf([&] { RunWriteJob(job, replace); }), "The file changed while it was read: nothing was written");
    EXPECT_TRUE(replaced);
    EXPECT_FALSE(std::filesystem::exists(dir / "joined.dts"));
    // One deleted since it was opened is not found.
    const Source gone = StreamSource::Open(dir.write("gone.dts", Join(Stereo48(), 0, 5)));
    std::filesystem::remove(dir / "gone.dts");
    job.targets = {{dir / "joined.dts", {{gone}}}};
    EXPECT_EQ(ErrorOf([&] { RunWriteJob(job); }), "File not found");
}

TEST(WriteJobTest, SilenceIsTheStreamsOwnSilentFrame)
{
    TempDir dir;
    const Source source = StreamSource::Open(dir.write("source.dts", Join(Stereo48(), 0, 10)));
    SilentFrames made;
    const std::string silent = [&] {
        const auto &frame =
            made.frameFor(AsBytes(Stereo48()[3]), ReadFrameHeader(AsBytes(Stereo48()[3]), Packing::Be16, true).header);
        return std::string(frame.bytes.begin(), frame.bytes.end());
    }();
    ASSERT_EQ(silent.size(), 1024u);

    WriteJob job;
    WritePiece silence{source, 3, 4};
    silence.silence = true;
    job.targets.push_back({dir / "out.dts", {{source, 0, 2}, silence, {source, 2, 2}}});
    const auto written = RunWriteJob(job);
    EXPECT_EQ(written.front().frames, 8);
    EXPECT_EQ(ReadFile(dir / "out.dts"),
              Join(Stereo48(), 0, 2) + silent + silent + silent + silent + Join(Stereo48(), 2, 4));

    // Repacked and padded as the frames around it.
    job.format.packing = Packing::Be14;
    job.format.slot = 2048;
    RunWriteJob(job);
    const std::string padded =
        Packed(silent, Packing::Be14) + std::string(2048 - PackedSize(1024, Packing::Be14), '\0');
    EXPECT_EQ(ReadFile(dir / "out.dts").substr(2 * 2048, 2048), padded);

    // A stream no silent frame is made for is refused before anything is written.
    const Source noHeaders = StreamSource::Open(dir.write("legacy.dts", MakeStream(5, 100)));
    job.targets = {{dir / "refused.dts", {{noHeaders, 0, 1, 1, true}}}};
    job.format = {};
    EXPECT_NE(ErrorOf([&] { RunWriteJob(job); }), "no error");
    EXPECT_FALSE(std::filesystem::exists(dir / "refused.dts"));
}

TEST(WriteJobTest, ASinkOfItsOwnIsGivenEveryFrame)
{
    // Another kind of target takes the frames one at a time, checked.
    struct Recorder : FrameSink
    {
        std::vector<std::string> *frames;
        std::int64_t *told;
        explicit Recorder(std::vector<std::string> *into, std::int64_t *count) : frames(into), told(count) { }
        void begin(std::int64_t count) override { *told = count; }
        void frame(const std::filesystem::path &, std::int64_t, const FrameHeader &header,
                   std::span<const unsigned char> bytes) override
        {
            EXPECT_EQ(header.fileSize, static_cast<std::int64_t>(bytes.size()));
            frames->emplace_back(bytes.begin(), bytes.end());
        }
        void end() override { }
    };
    TempDir dir;
    const Source source = StreamSource::Open(dir.write("source.dts", Join(Stereo48(), 0, 10)));
    std::vector<std::string> frames;
    std::int64_t told = 0;
    WriteJob job;
    job.targets.push_back({dir / "out.mka", {{source, 2, 3, 2}}, [&](SafeOutput &, const FrameFormat &) {
                               return std::make_unique<Recorder>(&frames, &told);
                           }});
    RunWriteJob(job);
    EXPECT_EQ(told, 6);
    EXPECT_EQ(frames,
              (std::vector<std::string>{Stereo48()[2], Stereo48()[3], Stereo48()[4], Stereo48()[2], Stereo48()[3],
                                        Stereo48()[4]}));
}

TEST(WriteJobTest, WhatCameInAWavFileGoesOutInOne)
{
    // A DTS CD's WAV whose header claims 48000 Hz: the stream says 44100.
    const std::string frames = PackedFrames(CdFrames(6), 6, Packing::Le14);
    std::string wav = "RIFF____WAVEfmt ";
    const auto le = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(value >> (8 * i));
        return out;
    };
    wav += le(16, 4) + le(1, 2) + le(2, 2) + le(48000, 4) + le(192000, 4) + le(4, 2) + le(16, 2);
    wav += "data" + le(static_cast<std::uint32_t>(frames.size()), 4) + frames;
    wav.replace(4, 4, le(static_cast<std::uint32_t>(wav.size() - 8), 4));
    TempDir dir;
    const Source source = StreamSource::Open(dir.write("cd.wav", wav));
    ASSERT_TRUE(source->index().wav());
    ASSERT_EQ(source->index().frameCount(), 6);

    for (const bool coreOnly : {false, true}) {
        SCOPED_TRACE(coreOnly);
        WriteJob job;
        job.format.coreOnly = coreOnly;
        job.targets.push_back({dir / "cut.wav", {{source, 1, 3}}});
        RunWriteJob(job);
        const std::string cut = ReadFile(dir / "cut.wav");
        EXPECT_EQ(cut.substr(0, 4), "RIFF");
        EXPECT_EQ(cut.substr(24, 4), le(44100, 4));
        EXPECT_EQ(cut.substr(44), frames.substr(2048, 3 * 2048));
    }

    // Joined no time, it is an empty WAV file, not an empty one.
    WriteJob none;
    none.targets.push_back({dir / "none.wav", {{source, 0, WritePiece::kAllFrames, 0}}});
    RunWriteJob(none);
    const std::string empty = ReadFile(dir / "none.wav");
    ASSERT_EQ(empty.size(), 44u);
    EXPECT_EQ(empty.substr(40, 4), le(0, 4));
}
