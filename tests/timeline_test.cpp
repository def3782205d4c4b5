// SPDX-License-Identifier: GPL-3.0-or-later
// Jobs that keep a stream's timeline: delays in whole frames, cut points on
// video frames, joins that write the frames repeated at a seam once.
#include "support/ffmpeg.h"
#include "support/frames.h"
#include "support/tempdir.h"

#include "stream/ioerror.h"
#include "stream/position.h"
#include "stream/streamsource.h"
#include "writing/delay.h"
#include "writing/seamless.h"
#include "writing/writejob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

using namespace quarnel;

namespace {

using Source = std::shared_ptr<const StreamSource>;

TEST(TimeCodeTest, NamesThePictureItCounts)
{
    struct Case
    {
        const char *text;
        const char *rate;
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {"00:00:01:00", "25", 1.0},
        {"01:00:00:00", "24", 3600.0},
        {"00:00:00:12", "23.976", 12 * 1001 / 24000.0},
        {"00:00:59:29", "29.97", 1799 * 1001 / 30000.0},
        // Drop-frame: the labels ;00 and ;01 of each minute are skipped,
        // but every tenth minute's.
        {"00:01:00;02", "29.97", 1800 * 1001 / 30000.0},
        {"00:10:00;00", "29.97", 17982 * 1001 / 30000.0},
        {"00:01:00;04", "59.94", 3600 * 1001 / 60000.0},
        {"00:01:00;00", "29.97", std::nullopt},
        {"00:01:00;03", "59.94", std::nullopt},
        {"00:00:01;00", "25", std::nullopt},
        {"00:00:00:25", "25", std::nullopt},
        {"00:60:00:00", "25", std::nullopt},
        {"00;00:00:00", "29.97", std::nullopt},
        {"0:00:00", "25", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto rate = ParseVideoRate(c.rate);
        ASSERT_TRUE(rate) << c.rate;
        const auto seconds = ParseTimeCode(c.text, *rate);
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value()) << c.text << " at " << c.rate;
        if (seconds) {
            EXPECT_NEAR(*seconds, *c.seconds, 1e-9) << c.text << " at " << c.rate;
        }
    }
    EXPECT_FALSE(ParseVideoRate("30"));
}

// A picture's label reads back as that picture, at every rate, drop-frame
// or not, across the minutes whose labels drop-frame skips.
TEST(TimeCodeTest, LabelsReadBackAsTheirPicture)
{
    EXPECT_EQ(PictureTimeCode(1800, {30, true}, true), "00:01:00;02");
    EXPECT_EQ(PictureTimeCode(17982, {30, true}, true), "00:10:00;00");
    EXPECT_EQ(PictureTimeCode(3600, {60, true}, true), "00:01:00;04");
    EXPECT_EQ(PictureTimeCode(107892, {30, true}, true), "01:00:00;00");
    EXPECT_EQ(PictureTimeCode(86400, {24, true}), "01:00:00:00");
    // Drop-frame labels only where the rate has them.
    EXPECT_EQ(PictureTimeCode(26, {25, false}, true), "00:00:01:01");
    for (const std::string_view name : VideoRateNames()) {
        const VideoRate rate = *ParseVideoRate(name);
        const std::int64_t minute = rate.base * 60;
        for (const bool drop : {false, true}) {
            for (const std::int64_t picture :
                 std::initializer_list<std::int64_t>{0, minute - 5, minute - 1, minute, minute + 3, 10 * minute - 20,
                                                     10 * minute + 1, 3601 * minute / 60 + 7}) {
                const std::string label = PictureTimeCode(picture, rate, drop);
                const auto seconds = ParseTimeCode(label, rate);
                ASSERT_TRUE(seconds) << label << " at " << name;
                EXPECT_NEAR(*seconds, PictureSeconds(picture, rate), 1e-9) << label << " at " << name;
                EXPECT_EQ(NearestPicture(*seconds + 0.4 / rate.base, rate), picture) << label << " at " << name;
            }
        }
    }
}

// Every picture of two seconds at 23.976 fps goes to the DTS frame boundary
// nearest it: within half a frame, and no boundary nearer.
TEST(TimeCodeTest, CutPointsLandWithinHalfAFrameOfThePicture)
{
    const Source source = StreamSource::Open(SamplePath("tone-stereo-768k.dts"));
    const FrameIndex &index = source->index();
    const double frame = 512 / 48000.0;
    for (int picture = 0; picture < 48; ++picture) {
        char text[16];
        std::snprintf(text, sizeof text, "00:00:%02d:%02d", picture / 24, picture % 24);
        const auto position = ParsePosition(text, VideoRate{24, true});
        ASSERT_TRUE(position && position->videoFrame) << text;
        const double at = picture * 1001 / 24000.0;
        EXPECT_NEAR(position->seconds, at, 1e-9);
        const auto n = static_cast<std::int32_t>(PositionFrame(index, *position));
        EXPECT_LE(std::abs(index.startTime(n) - at), frame / 2 + 1e-9) << text;
    }
    // Without a rate a time code is no position at all.
    EXPECT_FALSE(ParsePosition("00:00:01:00"));
}

// The stereo sample (188 frames of 512 samples at 48 kHz) delayed: silence
// before it, frames left out of its start, and a length asked for.
TEST(DelayTest, WholeFramesNearestTheDelay)
{
    const Source source = StreamSource::Open(SamplePath("tone-stereo-768k.dts"));
    const FrameIndex &index = source->index();
    struct Case
    {
        double milliseconds;
        std::optional<double> seconds;
        std::int32_t silent, leftOut, endSilent, endLeftOut;
        double remaining;
    };
    const Case cases[] = {
        {100, std::nullopt, 9, 0, 0, 0, 4.0}, {-50, std::nullopt, 0, 5, 0, 0, 50 * 1.0 / 15},
        {5.3, std::nullopt, 0, 0, 0, 0, 5.3}, {5.4, std::nullopt, 1, 0, 0, 0, 5.4 - 32 / 3.0},
        {100, 3.0, 9, 0, 84, 0, 4.0},         {-50, 1.0, 0, 5, 0, 89, 50 * 1.0 / 15},
    };
    for (const Case &c : cases) {
        const DelayPlan plan = PlanDelay(index, 0, index.frameCount(), c.milliseconds, c.seconds);
        EXPECT_EQ(plan.silentFrames, c.silent) << c.milliseconds;
        EXPECT_EQ(plan.startLeftOut(), c.leftOut) << c.milliseconds;
        EXPECT_EQ(plan.endSilentFrames, c.endSilent) << c.milliseconds;
        EXPECT_EQ(plan.endLeftOut(), c.endLeftOut) << c.milliseconds;
        EXPECT_NEAR(plan.remainingMilliseconds(), c.remaining, 1e-6) << c.milliseconds;
        EXPECT_LE(std::abs(plan.remainingMilliseconds()), 16 / 3.0 + 1e-9);
        if (c.seconds) {
            EXPECT_LE(std::abs(plan.seconds - *c.seconds), 256 / 48000.0 + 1e-9);
        }
    }
    EXPECT_THROW(PlanDelay(index, 0, index.frameCount(), -2010), IoError);
}

// Written, a delay plays as the source did after silence, or without the
// frames left out, with no decoder error; the 5.1 sample's silence is the
// core of its own measure.
TEST(DelayTest, PlaysAsTheSourceAfterSilence)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    TempDir dir;
    for (const char *name : {"tone-stereo-768k.dts", "tone-5.1-1509k.dts"}) {
        const Source source = StreamSource::Open(SamplePath(name));
        const FrameIndex &index = source->index();
        const Decoded original = Decode(dir, source->path());
        ASSERT_EQ(original.errors, "");
        const std::size_t perFrame = original.samples.size() / static_cast<std::size_t>(index.frameCount());
        for (const double milliseconds : {100.0, -50.0}) {
            const DelayPlan plan = PlanDelay(index, 0, index.frameCount(), milliseconds);
            WriteJob job;
            job.targets.push_back({dir / "delayed.dts", DelayPieces(source, plan)});
            RunWriteJob(job);
            const Decoded delayed = Decode(dir, dir / "delayed.dts");
            EXPECT_EQ(delayed.errors, "") << name << " " << milliseconds;
            const std::size_t silence = perFrame * static_cast<std::size_t>(plan.silentFrames);
            const std::size_t leftOut = perFrame * static_cast<std::size_t>(plan.startLeftOut());
            ASSERT_EQ(delayed.samples.size(), original.samples.size() + silence - leftOut) << name;
            if (milliseconds > 0) {
                EXPECT_TRUE(std::all_of(delayed.samples.begin(), delayed.samples.begin() + silence,
                                        [](float s) { return s == 0.0f; }));
                EXPECT_TRUE(
                    std::equal(original.samples.begin(), original.samples.end(), delayed.samples.begin() + silence))
                    << name;
            }
        }
    }
}

// Two cuts of a stream that overlap join into exactly its frames; a stream
// of frames all unlike each other (the DTS-HD sample's) leaves no doubt
// which frames repeat.
TEST(SeamlessTest, OverlappingCutsJoinIntoTheOriginal)
{
    TempDir dir;
    const std::string bytes = ReadFile(SamplePath("hd-variable-5.1.dts"));
    const Source whole = StreamSource::Open(SamplePath("hd-variable-5.1.dts"));
    const FrameIndex &index = whole->index();
    const auto cut = [&](const char *name, std::int32_t from, std::int32_t to) {
        const std::int64_t start = index.frameOffset(from);
        const std::int64_t end = to < index.frameCount() ? index.frameOffset(to) : std::int64_t(bytes.size());
        return StreamSource::Open(dir.write(name, bytes.substr(start, end - start)));
    };
    const SeamlessInput inputs[] = {{cut("a.dts", 0, 100)}, {cut("b.dts", 90, 150)}, {cut("c.dts", 150, 188)}};
    EXPECT_EQ(RepeatedFrames(*inputs[0].source, *inputs[1].source), 10);
    EXPECT_EQ(RepeatedFrames(*inputs[1].source, *inputs[2].source), 0);

    const SeamlessJoin join = PlanSeamlessJoin(inputs);
    ASSERT_EQ(join.seams.size(), 2u);
    EXPECT_EQ(join.seams[0].repeated, 10);
    WriteJob job;
    job.targets.push_back({dir / "joined.dts", join.pieces});
    RunWriteJob(job);
    EXPECT_EQ(ReadFile(dir / "joined.dts"), bytes);

    // A gap declared at each seam: the nearest whole number of silent frames.
    const double gaps[] = {20, 0};
    const SeamlessJoin filled = PlanSeamlessJoin(inputs, gaps);
    EXPECT_EQ(filled.seams[0].silentFrames, 2);
    EXPECT_EQ(filled.seams[1].silentFrames, 0);
    EXPECT_NEAR(filled.seams[0].remainingMilliseconds(), 20 - 64 / 3.0, 1e-6);
    // A gap the streams' own times tell (as a container's do): silence,
    // and no frames taken for repeats across it.
    const SeamlessJoin found = PlanSeamlessJoin(inputs, {}, [&](const StreamSource &before, const StreamSource &) {
        return &before == inputs[0].source.get() ? std::optional(30.0) : std::nullopt;
    });
    EXPECT_EQ(found.seams[0].repeated, 0);
    EXPECT_EQ(found.seams[0].silentFrames, 3);
    EXPECT_EQ(found.seams[1].silentFrames, 0);
    const double tooMany[] = {1, 2, 3};
    EXPECT_THROW(PlanSeamlessJoin(inputs, tooMany), IoError);
}

} // namespace
