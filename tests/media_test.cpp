// SPDX-License-Identifier: GPL-3.0-or-later
// DTS tracks of containers that ffmpeg makes from the sample streams here.
#include "support/containers.h"
#include "support/ffmpeg.h"
#include "support/tempdir.h"

#include "media/container.h"
#include "media/matroskawriter.h"
#include "media/mediaerror.h"
#include "media/signature.h"
#include "media/trackjobs.h"
#include "media/tracksource.h"
#include "stream/frameindex.h"
#include "writing/safeoutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <utility>
#include <vector>

using namespace quarnel;

namespace {

constexpr char kSurround[] = "tone-5.1-1509k.dts"; // 94 frames of 2012 bytes, 1 s
constexpr char kStereo[] = "tone-stereo-768k.dts"; // 188 frames of 1024 bytes, 2 s
constexpr char kHd[] = "hd-variable-5.1.dts";      // 188 DTS-HD frames whose sizes vary

// A stream of the sample repeated: frames of constant size follow each other.
std::filesystem::path Repeated(const TempDir &dir, const char *name, int times)
{
    // Repeating the raw bytes gives a stream of times × frameCount frames. For example, 40 copies
    // of the 5.1 tone give 3760 frames of 2012 bytes.
    const std::string bytes = ReadFile(SamplePath(name));
    std::string all;
    for (int i = 0; i < times; ++i)
        all += bytes;
    return dir.write(std::string("repeated-") + name, all);
}

// Reads forward from the current length in chunk-sized steps and stops at the first read shorter
// than chunk. A stream whose length is a multiple of chunk therefore ends on one extra read
// returning 0.
std::string ReadAll(ByteSource &source, std::size_t chunk)
{
    std::string bytes;
    std::string buffer(chunk, '\0');
    for (;;) {
        const std::size_t got = source.readAt(static_cast<std::int64_t>(bytes.size()),
                                              reinterpret_cast<unsigned char *>(buffer.data()), chunk);
        bytes.append(buffer, 0, got);
        if (got < chunk)
            return bytes;
    }
}

std::string ReadRange(ByteSource &source, std::int64_t offset, std::size_t count)
{
    std::string bytes(count, '\0');
    // The string is shrunk to what readAt returned, so a range running past the end comes back
    // shorter rather than padded with zeros.
    bytes.resize(source.readAt(offset, reinterpret_cast<unsigned char *>(bytes.data()), count));
    return bytes;
}

void ExpectSameFrames(const FrameIndex &actual, const FrameIndex &expected)
{
    // The count is asserted first so that the loop below never asks either index for a frame it
    // lacks.
    ASSERT_EQ(actual.frameCount(), expected.frameCount());
    EXPECT_EQ(actual.fileSize(), expected.fileSize());
    EXPECT_EQ(actual.end(), expected.end());
    for (std::int32_t n = 0; n < expected.frameCount(); ++n) {
        ASSERT_EQ(actual.frameOffset(n), expected.frameOffset(n)) << "frame " << n;
        ASSERT_EQ(actual.frameLength(n), expected.frameLength(n)) << "frame " << n;
    }
    EXPECT_EQ(actual.problems(), expected.problems());
    EXPECT_EQ(actual.duration(), expected.duration());
    EXPECT_EQ(actual.identity(), expected.identity());
}

// Extracts a track to path and puts it in place.
ExtractResult Extract(Container &container, const AudioTrack &track, const std::filesystem::path &path,
                      const ExtractOptions &options = {})
{
    // commit runs only if ExtractTrack returns; when it throws, the output is never committed. The
    // damage tests check that this leaves no file behind.
    SafeOutput output(path);
    const ExtractResult result = ExtractTrack(container, track, output, options);
    output.commit();
    return result;
}

// Runs job and returns the MediaError it throws, or nullopt if it completes; exceptions of any
// other type propagate to the test.
template <typename Job>
std::optional<MediaError> MediaErrorOf(Job job)
{
    try {
        job();
    } catch (const MediaError &error) {
        return error;
    }
    return std::nullopt;
}

// --- A DTS track in every container ---------------------------------------

struct Kind
{
    // File extension for the container that ffmpeg is asked to make.
    const char *extension;
    // Name of the sample stream muxed into it.
    const char *sample;
};

class EveryContainer : public testing::TestWithParam<Kind>
{
};

// The DTS track read back through TrackSource must equal, byte for byte, what an ffmpeg stream
// copy of the same file gives.
TEST_P(EveryContainer, TrackIsTheStreamCopysBytesAndFrames)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    const Kind kind = GetParam();
    TempDir dir;
    // Matroska audio gets no video input, so hasVideo is expected to be false only for it.
    const bool audioOnly = std::string_view(kind.extension) == "mka";
    const auto file = dir / (std::string("track.") + kind.extension);
    // The test is skipped, not failed, when the installed ffmpeg cannot mux this sample into this
    // container.
    if (!MakeContainer(file, audioOnly ? "" : Video(2.2), {Sample(kind.sample)}))
        GTEST_SKIP() << "this ffmpeg makes no ." << kind.extension << " of " << kind.sample;
    const std::string copy = StreamCopy(file);
    ASSERT_FALSE(copy.empty());

    Container container(file);
    EXPECT_EQ(ProbeContainer(file), container.formatName());
    const std::string head = ReadFile(file).substr(0, 4096);
    // The signature is judged from the first 4096 bytes of the file alone.
    EXPECT_TRUE(ContainerSignature(std::span(reinterpret_cast<const unsigned char *>(head.data()), head.size())));
    EXPECT_EQ(container.hasVideo(), !audioOnly);
    const AudioTrack &track = container.dtsTrack();
    EXPECT_EQ(track.number, 0);
    EXPECT_EQ(track.codec, "dts");
    EXPECT_EQ(track.sampleRate, 48000);

    // Read forwards in pieces that end anywhere in a frame.
    TrackSource source(container, track);
    // The track's size is not known until a read has reached its end.
    EXPECT_FALSE(source.sizeKnown());
    // 70001 is a multiple of neither 2012 nor 1024, so chunk boundaries fall inside frames.
    EXPECT_EQ(ReadAll(source, 70001), copy);
    EXPECT_TRUE(source.sizeKnown());
    EXPECT_EQ(source.size(), static_cast<std::int64_t>(copy.size()));
    // And back again, and into the middle of frames.
    EXPECT_EQ(ReadRange(source, 5, 3000), copy.substr(5, 3000));
    EXPECT_EQ(ReadRange(source, 100000, 9000), copy.substr(100000, 9000));

    const auto copied = dir.write("copy.dts", copy);
    MeasureOptions full;
    // A full measurement of the copy is the reference that the track measurement must match frame
    // for frame.
    full.full = true;
    TrackSource measured(container, track);
    ExpectSameFrames(MeasureTrack(measured), FrameIndex::Measure(copied, full));

    const ExtractResult result = Extract(container, track, dir / "extracted.dts");
    EXPECT_EQ(ReadFile(dir / "extracted.dts"), copy);
    EXPECT_EQ(result.bytes, static_cast<std::int64_t>(copy.size()));

    const FrameIndex index = FrameIndex::Measure(copied, full);
    // The estimate must give the exact frame count, the duration within 1 ms, and the track's
    // start time.
    const TrackEstimate estimate = EstimateTrack(container, track);
    EXPECT_EQ(estimate.frames, index.frameCount());
    EXPECT_NEAR(estimate.duration(), index.duration(), 1e-3);
    EXPECT_NEAR(estimate.start, *track.startTime, 1e-6);
    EXPECT_EQ(estimate.first.core.sampleRate, 48000);
}

// The 5.1 tone goes into seven container kinds and the DTS-HD sample into three.
INSTANTIATE_TEST_SUITE_P(Media, EveryContainer,
                         testing::Values(Kind{"mkv", kSurround}, Kind{"mka", kSurround}, Kind{"m2ts", kSurround},
                                         Kind{"ts", kSurround}, Kind{"mp4", kSurround}, Kind{"vob", kSurround},
                                         Kind{"avi", kSurround}, Kind{"mkv", kHd}, Kind{"m2ts", kHd}, Kind{"mp4", kHd}),
                         [](const testing::TestParamInfo<Kind> &kind) {
                             // Test names are the extension, with "_hd" added for the DTS-HD
                             // sample so that mkv and mkv_hd stay distinct. The comparison is of
                             // string contents, through string_view.
                             return std::string(kind.param.extension)
                                 + (kind.param.sample == std::string_view(kHd) ? "_hd" : "");
                         });

// --- Reading about in a long track ---------------------------------------

class LongTrack : public testing::TestWithParam<const char *>
{
};

TEST_P(LongTrack, ReadsAnywhereAndNamesItsPackets)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    TempDir dir;
    const auto file = dir / (std::string("long.") + GetParam());
    // 40 copies of the 5.1 tone give 3760 frames of 512 samples at 48000 Hz, about 40.1 s, within
    // the 41 s video.
    if (!MakeContainer(file, Video(41), {Audio("-i " + Quoted(Repeated(dir, kSurround, 40)))}))
        GTEST_SKIP() << "this ffmpeg makes no ." << GetParam();
    const std::string copy = StreamCopy(file);
    const auto packets = ProbePackets(file);
    // The size checks below expect one packet per 2012-byte frame.
    ASSERT_EQ(copy.size(), 40 * 94 * 2012u);
    ASSERT_EQ(packets.size(), 40 * 94u);

    Container container(file);
    const AudioTrack &track = container.dtsTrack();
    // Before the track's size is known, and after; back and forth, with
    // steps back further than the packets held.
    TrackSource source(container, track);
    // 7560000 lies within 5120 bytes of the end (7565120), and steps such as 7000000 to 20, or
    // 5555555 to 1000, go back.
    for (const std::int64_t offset : {3000000, 20, 7000000, 1000, 5555555, 7560000, 4000000, 0}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(ReadRange(source, offset, 5000), copy.substr(static_cast<std::size_t>(offset), 5000));
    }
    // Reading through to the end makes the size known, so the reads below happen after that point.
    ReadAll(source, 1 << 20);
    ASSERT_TRUE(source.sizeKnown());
    for (const std::int64_t offset : {6000000, 100, 2500000, 7000000, 1}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(ReadRange(source, offset, 5000), copy.substr(static_cast<std::size_t>(offset), 5000));
        // With one frame per packet, packet n starts at n × 2012. For example, offset 6000000
        // gives n = 2982, starting at 5999784.
        const std::optional<PacketPlace> place = source.packetAt(offset);
        ASSERT_TRUE(place);
        const std::size_t n = static_cast<std::size_t>(offset / 2012);
        EXPECT_EQ(place->number, static_cast<std::int64_t>(n));
        EXPECT_EQ(place->offset, static_cast<std::int64_t>(n) * 2012);
        // The position is compared with ffprobe's pos for the same packet, and the time with its
        // pts_time.
        EXPECT_EQ(std::to_string(place->position), packets[n].at("pos"));
        ASSERT_TRUE(place->time);
        EXPECT_NEAR(*place->time, std::stod(packets[n].at("pts_time")), 1e-6);
    }
    // An offset equal to the track size is past its last byte, so no packet holds it.
    EXPECT_FALSE(source.packetAt(static_cast<std::int64_t>(copy.size())));

    // Its first and last packets alone give its length.
    const TrackEstimate estimate = EstimateTrack(container, track);
    // 3760 frames × 512 / 48000 gives about 40.107 s.
    EXPECT_EQ(estimate.frames, 40 * 94);
    EXPECT_NEAR(estimate.duration(), 40 * 94 * 512 / 48000.0, 1e-3);
    // Where an index leads to them, without reading the file through.
    if (std::string_view(GetParam()) != "m2ts") {
        EXPECT_LT(estimate.bytesRead, container.fileSize() / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Media, LongTrack, testing::Values("mkv", "m2ts", "mp4"));

// --- Tracks, languages, titles, delays ---------------------------------

TEST(ContainerTest, ListsItsAudioTracksAndPicksTheDtsOne)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    TempDir dir;
    const auto file = dir / "three.mkv";
    const Audio ac3("-f lavfi -i sine=frequency=300:duration=2", "ac3", "fra");
    Audio main = Sample(kSurround), commentary = Sample(kStereo);
    main.language = "eng";
    main.title = "Main";
    commentary.language = "deu";
    commentary.title = "Director's cut";
    // Audio track 0 is AC-3 and tracks 1 and 2 are DTS; track numbers count audio streams only.
    ASSERT_TRUE(MakeContainer(file, Video(2), {ac3, main, commentary}));

    Container container(file);
    const std::vector<AudioTrack> &tracks = container.audioTracks();
    ASSERT_EQ(tracks.size(), 3u);
    for (const AudioTrack &track : tracks) {
        SCOPED_TRACE(track.number);
        // Each track's fields are compared with what ffprobe reports for the audio stream
        // a:number.
        const auto probed = Probe(file.string(), "stream=index,codec_name,channels,sample_rate:stream_tags=language",
                                  "a:" + std::to_string(track.number));
        // stream is the index among all streams, video included, while number counts audio tracks
        // only.
        EXPECT_EQ(std::to_string(track.stream), probed.at("index"));
        EXPECT_EQ(track.codec, probed.at("codec_name"));
        EXPECT_EQ(std::to_string(track.channels), probed.at("channels"));
        EXPECT_EQ(std::to_string(track.sampleRate), probed.at("sample_rate"));
        EXPECT_EQ(track.language, probed.at("TAG:language"));
    }
    EXPECT_EQ(tracks[2].title, "Director's cut");
    EXPECT_EQ(TrackText(tracks[1]), "a:1 dts (DTS), 5.1(side), 48000 Hz, eng, \"Main\"");

    // With no argument, track 1 is returned here, passing over the AC-3 track at 0; with an
    // argument, that track is taken.
    EXPECT_EQ(container.dtsTrack().number, 1);
    EXPECT_EQ(container.dtsTrack(2).number, 2);
    Extract(container, container.dtsTrack(2), dir / "commentary.dts");
    // The extracted commentary equals both the ffmpeg copy of a:2 and the original stereo sample.
    EXPECT_EQ(ReadFile(dir / "commentary.dts"), StreamCopy(file, 2));
    EXPECT_EQ(ReadFile(dir / "commentary.dts"), ReadFile(SamplePath(kStereo)));

    // A track that exists but is not DTS, and a number with no track, both throw MediaError. Each
    // carries its own message id, the track list and the file path.
    const auto notDts = MediaErrorOf([&] { container.dtsTrack(0); });
    ASSERT_TRUE(notDts);
    EXPECT_EQ(notDts->message(), (Message{MessageId::NotDtsTrack, {0}}));
    EXPECT_EQ(notDts->tracks(), tracks);
    const auto none = MediaErrorOf([&] { container.dtsTrack(3); });
    ASSERT_TRUE(none);
    EXPECT_EQ(none->message(), (Message{MessageId::NoSuchTrack, {3, 3}}));
    EXPECT_EQ(none->path(), file);
}

// With AC-3 alone, the error is NoDtsTrack, and its detail lists that track through TrackText.
TEST(ContainerTest, OnlyAc3IsRefusedWithItsTrackListed)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    TempDir dir;
    const auto file = dir / "ac3.mkv";
    ASSERT_TRUE(MakeContainer(file, Video(1), {Audio("-f lavfi -i sine=duration=1", "ac3", "eng")}));
    Container container(file);
    const auto error = MediaErrorOf([&] { container.dtsTrack(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), MessageId::NoDtsTrack);
    ASSERT_EQ(error->tracks().size(), 1u);
    EXPECT_EQ(error->tracks()[0].codec, "ac3");
    EXPECT_EQ(std::string(error->what()), "The container holds no DTS track");
    ASSERT_TRUE(error->detail());
    EXPECT_EQ(EnglishText(*error->detail()), "Its audio track: " + TrackText(error->tracks()[0]));
}

// The delay is the audio start minus the video start. Offsetting the audio by 0.12 s gives +0.12,
// and offsetting the video by 0.2 s gives −0.2.
TEST(ContainerTest, DelayIsWhereTheTrackStartsAfterTheVideo)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    TempDir dir;
    const Audio late("-itsoffset 0.12 -i " + Quoted(SamplePath(kSurround)));
    const auto delayed = dir / "late.mkv";
    ASSERT_TRUE(MakeContainer(delayed, Video(2), {late}));
    const auto early = dir / "early.mkv";
    ASSERT_TRUE(MakeContainer(early, "-itsoffset 0.2 " + Video(2), {Sample(kSurround)}));
    std::vector<std::pair<std::filesystem::path, double>> films{{delayed, 0.12}, {early, -0.2}};
    // Matroska keeps no decoding times: where H.264 pictures come out of
    // order, the video's first time is known only once it is decoded.
    if (const auto reordered = dir / "reordered.mkv";
        MakeContainer(reordered, Video(2), {late}, "-c:v libx264 -bf 3")) {
        films.emplace_back(reordered, 0.12);
    }
    for (const auto &[file, delay] : films) {
        SCOPED_TRACE(file.filename().string());
        Container container(file);
        const AudioTrack &track = container.dtsTrack();
        const double audio = std::stod(Probe(file.string(), "stream=start_time").at("start_time"));
        const double video = std::stod(Probe(file.string(), "stream=start_time", "v:0").at("start_time"));
        // Both times must be known before they are compared with ffprobe's start_time values.
        ASSERT_TRUE(track.startTime && track.delay);
        EXPECT_NEAR(*track.startTime, audio, 1e-6);
        EXPECT_NEAR(*track.delay, audio - video, 1e-6);
        EXPECT_NEAR(*track.delay, delay, 1e-3);
    }
}

// --- Damage -----------------------------------------------------------------

TEST(ContainerTest, DamageInsideAPacketIsNamedByItsTime)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    for (const char *extension : {"mkv", "m2ts"}) {
        SCOPED_TRACE(extension);
        TempDir dir;
        const auto file = dir / (std::string("damaged.") + extension);
        ASSERT_TRUE(MakeContainer(file, Video(2), {Sample(kSurround)}));
        // Break the sync word of frame 41 (whose first bytes no other frame
        // of the tone has) where the container holds it.
        const std::string start = ReadFile(SamplePath(kSurround)).substr(41 * 2012, 48);
        std::string bytes = ReadFile(file);
        const std::size_t at = bytes.find(start);
        ASSERT_NE(at, std::string::npos);
        // find and rfind agree only if these bytes occur once, so exactly frame 41's copy in the
        // container is broken.
        ASSERT_EQ(at, bytes.rfind(start));
        // The second byte of the sync word is zeroed inside the container file, which is then
        // written over in place.
        bytes[at + 1] = '\x00';
        dir.write(file.filename().string(), bytes);

        // The measurement finds the damage; the packet it lies in (the
        // frame's own, or the one a parser joined it to) is named as
        // ffprobe has it.
        Container container(file);
        TrackSource source(container, container.dtsTrack());
        const FrameIndex index = MeasureTrack(source);
        ASSERT_FALSE(index.problems().empty());
        const StreamProblem &damage = index.problems().front();
        EXPECT_EQ(damage.kind, ProblemKind::DamagedFrame);
        // The problem's offset is in the extracted stream, not in the container file.
        EXPECT_EQ(damage.offset, 41 * 2012);
        const std::optional<PacketPlace> place = source.packetAt(damage.offset);
        ASSERT_TRUE(place);
        const auto packets = ProbePackets(file);
        ASSERT_LT(static_cast<std::size_t>(place->number), packets.size());
        const auto &probed = packets[static_cast<std::size_t>(place->number)];
        EXPECT_NEAR(place->time.value_or(-1), std::stod(probed.at("pts_time")), 1e-6);
        EXPECT_EQ(std::to_string(place->position), probed.at("pos"));
        // The damaged offset must lie inside the named packet: offset ≤ damage < offset + size.
        EXPECT_LE(place->offset, damage.offset);
        EXPECT_GT(place->offset + place->size, damage.offset);

        // An extraction stops there, and leaves nothing.
        for (const TrackTarget target : {TrackTarget::Dts, TrackTarget::Matroska}) {
            ExtractOptions options;
            options.target = target;
            const auto error = MediaErrorOf([&] { Extract(container, container.dtsTrack(), dir / "out", options); });
            ASSERT_TRUE(error);
            // Either message id is accepted, but the packet named must be the one packetAt gave.
            EXPECT_TRUE(error->kind() == MessageId::DamagedPacket || error->kind() == MessageId::PacketSizeDiffers);
            ASSERT_TRUE(error->packet());
            EXPECT_EQ(*error->packet(), *place);
            EXPECT_FALSE(std::filesystem::exists(dir / "out"));
            // The directory must still hold only the source file, so no partial or temporary
            // output was left.
            EXPECT_EQ(Listing(dir), std::vector<std::string>{file.filename().string()});
        }
    }
}

TEST(ContainerTest, ContainerCutShortIsRefused)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    TempDir dir;
    const auto whole = dir / "whole.mkv";
    ASSERT_TRUE(MakeContainer(whole, Video(2), {Sample(kSurround)}));
    const std::string bytes = ReadFile(whole);
    // Multiplying before dividing keeps 60% of the bytes under integer arithmetic.
    const auto file = dir.write("short.mkv", bytes.substr(0, bytes.size() * 6 / 10));

    Container container(file);
    const AudioTrack &track = container.dtsTrack();
    // Both extraction and measurement of the cut file must fail with ContainerDamaged, and the
    // extraction error lists all audio tracks.
    const auto extracted = MediaErrorOf([&] { Extract(container, track, dir / "out.dts"); });
    ASSERT_TRUE(extracted);
    EXPECT_EQ(extracted->kind(), MessageId::ContainerDamaged);
    EXPECT_EQ(extracted->tracks(), container.audioTracks());
    EXPECT_FALSE(std::filesystem::exists(dir / "out.dts"));
    TrackSource source(container, track);
    const auto measured = MediaErrorOf([&] { MeasureTrack(source); });
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->kind(), MessageId::ContainerDamaged);
}

TEST(ContainerTest, WhatIsNoContainerIsSaid)
{
    TempDir dir;
    std::string noise(100000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>(i * 2654435761u >> 13);
    // Text, which libavformat would show as a picture, and noise.
    for (const auto &file : {dir.write("notes.txt", std::string(5000, 'x')), dir.write("noise.mkv", noise)}) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(ProbeContainer(file), std::nullopt);
        // Opening either file must throw NotAContainer with a detail.
        const auto error = MediaErrorOf([&] { Container container(file); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), MessageId::NotAContainer);
        EXPECT_TRUE(error->detail());
    }

    // The core's own: raw streams in any packing, and WAV files.
    const std::string wav = std::string("RIFF\x24\x00\x01\x00WAVEfmt ", 16) + ReadFile(SamplePath(kStereo));
    for (const auto &raw : {SamplePath(kSurround), SamplePath("tone-stereo-44k-1411k-be14.dts"),
                            SamplePath("tone-stereo-768k-le16.dts"), SamplePath(kHd), dir.write("dts.wav", wav)}) {
        SCOPED_TRACE(raw.filename().string());
        // Neither ProbeContainer nor ContainerSignature may claim a raw DTS stream or a WAV file.
        EXPECT_EQ(ProbeContainer(raw), std::nullopt);
        const std::string head = ReadFile(raw).substr(0, 4096);
        EXPECT_EQ(ContainerSignature(std::span(reinterpret_cast<const unsigned char *>(head.data()), head.size())),
                  std::nullopt);
    }

    // A missing file throws IoError with FileNotFound and ENOENT, which is not a MediaError.
    try {
        Container container(dir / "missing.mkv");
        ADD_FAILURE() << "opened a missing file";
    } catch (const IoError &missing) {
        EXPECT_EQ(missing.kind(), MessageId::FileNotFound);
        EXPECT_EQ(missing.errnum(), ENOENT);
    }
}

// --- Matroska targets --------------------------------------------------------

TEST(MatroskaTest, ExtractedTrackReadsBackWithItsPacketsLanguageAndTitle)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    TempDir dir;
    const auto file = dir / "source.m2ts";
    // Track 0, DTS-HD, has no language or title; track 1, stereo, has both.
    Audio main = Sample(kHd), second = Sample(kStereo);
    second.language = "deu";
    second.title = "Kommentar";
    ASSERT_TRUE(MakeContainer(file, Video(2.2), {main, second}));
    Container container(file);
    const std::string fields = "pts_time,duration_time,size,data_hash";
    for (const int n : {0, 1}) {
        SCOPED_TRACE(n);
        const AudioTrack &track = container.dtsTrack(n);
        const auto target = dir / ("track" + std::to_string(n) + ".mka");
        ExtractOptions options;
        options.target = TrackTarget::Matroska;
        Extract(container, track, target, options);

        const auto stream = Probe(target.string(),
                                  "stream=codec_name,channels,sample_rate,start_time:stream_tags"
                                  "=language,title:format=format_name");
        EXPECT_EQ(stream.at("format_name"), "matroska,webm");
        EXPECT_EQ(stream.at("codec_name"), "dts");
        EXPECT_EQ(stream.at("channels"), std::to_string(track.channels));
        EXPECT_EQ(stream.at("sample_rate"), "48000");
        // Without ExtractOptions::start, the extracted track starts at 0.
        EXPECT_EQ(stream.at("start_time"), "0.000000");
        // A tag that ffprobe does not report counts as an empty string, which the untagged track
        // must match.
        EXPECT_EQ(stream.count("TAG:language") ? stream.at("TAG:language") : "", track.language);
        EXPECT_EQ(stream.count("TAG:title") ? stream.at("TAG:title") : "", track.title);
        // Every packet's bytes, and the frames a stream copy of it writes.
        const auto written = ProbePackets(target, 0, "size,data_hash");
        const auto source = ProbePackets(file, n, "size,data_hash");
        // The written packets must match the source track's packets in size and hash, one for one.
        EXPECT_EQ(written, source);
        EXPECT_EQ(StreamCopy(target), StreamCopy(file, n));
        // Times from 0 in milliseconds, a frame's length apart.
        const auto times = ProbePackets(target, 0, "pts_time");
        ASSERT_EQ(times.size(), source.size());
        // Every 37th packet is checked against i × 512 / 48000 s, which is about 10.67 ms a frame,
        // within 0.6 ms.
        for (std::size_t i = 0; i < times.size(); i += 37)
            EXPECT_NEAR(std::stod(times[i].at("pts_time")), static_cast<double>(i) * 512 / 48000, 0.0006) << i;
    }

    // Frames whose packets are timed in bytes at a wrong rate, as ffmpeg's
    // AVI files have them, follow each other.
    const auto avi = dir / "source.avi";
    ASSERT_TRUE(MakeContainer(avi, Video(1.2), {Sample(kSurround)}));
    Container timedInBytes(avi);
    ExtractOptions matroska;
    matroska.target = TrackTarget::Matroska;
    Extract(timedInBytes, timedInBytes.dtsTrack(), dir / "avi.mka", matroska);
    const auto times = ProbePackets(dir / "avi.mka", 0, "pts_time");
    // The 5.1 tone gives 94 packets, one per frame.
    ASSERT_EQ(times.size(), 94u);
    for (std::size_t i = 0; i < times.size(); i += 7)
        EXPECT_NEAR(std::stod(times[i].at("pts_time")), static_cast<double>(i) * 512 / 48000, 0.0006) << i;

    // A delay kept: the first frame starts there.
    ExtractOptions delayed;
    delayed.target = TrackTarget::Matroska;
    // A start of 1500 ms makes ffprobe report a start_time of 1.500000.
    delayed.start = std::chrono::milliseconds(1500);
    Extract(container, container.dtsTrack(1), dir / "delayed.mka", delayed);
    EXPECT_EQ(Probe((dir / "delayed.mka").string(), "stream=start_time").at("start_time"), "1.500000");
}

TEST(MatroskaTest, FramesOfARawStreamReadBack)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    TempDir dir;
    const auto sample = SamplePath(kStereo);
    const FrameIndex index = FrameIndex::Measure(sample);
    const std::string bytes = ReadFile(sample);
    // frame(n) is a view into the sample's bytes, at the offset and length the index gives for
    // frame n.
    const auto frame = [&](std::int32_t n) {
        return std::span(reinterpret_cast<const unsigned char *>(bytes.data()) + index.frameOffset(n),
                         static_cast<std::size_t>(index.frameLength(n)));
    };
    // The format is read from the first frame in the stream's packing; the language is set on it
    // before the writer is made.
    TrackFormat format = FormatOfFrame(frame(0), index.packing());
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.sampleRate, 48000);
    format.language = "jpn";
    const auto target = dir / "raw.mka";
    SafeOutput output(target);
    MatroskaWriter writer(output, format);
    // Seconds are rounded to the nearest nanosecond.
    const auto nanoseconds = [](double seconds) { return std::chrono::nanoseconds(std::llround(seconds * 1e9)); };
    for (std::int32_t n = 0; n < index.frameCount(); ++n)
        writer.write(frame(n), nanoseconds(index.startTime(n)),
                     nanoseconds(index.startTime(n + 1) - index.startTime(n)));
    // The writer is finished before the output is committed.
    writer.finish();
    output.commit();

    // A stream copy of the written file must give back the raw sample byte for byte.
    EXPECT_EQ(StreamCopy(target), bytes);
    const auto stream = Probe(target.string(), "stream=channels,sample_rate,duration:stream_tags=language");
    EXPECT_EQ(stream.at("channels"), "2");
    EXPECT_EQ(stream.at("TAG:language"), "jpn");
}

} // namespace
