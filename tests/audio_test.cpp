// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ffmpeg.h"
#include "support/tempdir.h"

#include "audio/framedecoder.h"
#include "audio/overview.h"
#include "audio/sampleconverter.h"
#include "audio/stereomixer.h"
#include "audio/verification.h"
#include "stream/ioerror.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using quarnel::DecodedFrame;
using quarnel::FrameDecoder;
using quarnel::FrameIndex;

std::filesystem::path Sample(std::string_view name)
{
    return std::filesystem::path(QUARNEL_TEST_DATA) / name;
}

// One channel's samples of count frames from frame from on.
std::vector<float> DecodeChannel(const std::filesystem::path &file, const FrameIndex &index, std::int32_t from,
                                 std::int32_t count, std::size_t channel, quarnel::DecoderOptions options = {})
{
    // One decoder goes through frames from to from + count - 1, copying channel's plane of each
    // into one vector. The callback returns true every time, so decode should report that it went
    // all the way through.
    FrameDecoder decoder(file, index, options);
    std::vector<float> samples;
    // Raised once per delivered frame, so checking each frame number against it and then checking
    // that it ended at from + count shows every frame came exactly once, in order.
    std::int32_t expected = from;
    const bool done = decoder.decode(from, count, [&](const DecodedFrame &frame) {
        EXPECT_EQ(frame.frame, expected++);
        EXPECT_EQ(frame.sampleRate, index.sampleRate());
        samples.insert(samples.end(), frame.planes[channel], frame.planes[channel] + frame.samples);
        return true;
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(expected, from + count);
    return samples;
}

// Root mean square of the samples. For example {1, -1} gives sqrt(2 / 2) = 1, and a sine of peak A
// gives about A / √2 (0.0884 / √2 ≈ 0.0625). An empty vector gives 0 / 0, which is NaN.
double Rms(const std::vector<float> &samples)
{
    double squares = 0;
    for (float value : samples)
        squares += double{value} * value;
    return std::sqrt(squares / static_cast<double>(samples.size()));
}

// Rising zero crossings a second.
double Frequency(const std::vector<float> &samples, int rate)
{
    // Counts each step from below zero to zero or above, then scales by samples per second. For
    // example, 1000 Hz at 48000 over 20480 samples has about 426.7 cycles, so 426 crossings read
    // as 426 × 48000 / 20480 = 998.4 Hz.
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        crossings += samples[i - 1] < 0 && samples[i] >= 0;
    return crossings * double(rate) / static_cast<double>(samples.size());
}

// The sample streams are sine tones: each packing, the 44.1 kHz stream and
// the DTS-HD one decode to their tone's frequency and level.
TEST(FrameDecoder, DecodesTheTonesInEveryPacking)
{
    TempDir dir;
    // 14-bit little-endian: the 14-bit big-endian sample with its byte pairs swapped.
    std::string le14 = ReadFile(Sample("tone-stereo-44k-1411k-be14.dts"));
    // Swaps the two bytes of every pair. A trailing odd byte, if any, is left as it is.
    for (std::size_t i = 0; i + 1 < le14.size(); i += 2)
        std::swap(le14[i], le14[i + 1]);
    const auto le14File = dir.write("le14.dts", le14);

    // For each file: the packing Measure must detect, which channel to check, and the tone's
    // expected frequency and RMS. coreOnly decodes without the extension. The DTS-HD file is
    // listed both ways with the same expectations.
    struct Case
    {
        std::filesystem::path file;
        quarnel::Packing packing;
        std::size_t channel;
        double frequency;
        double rms;
        bool coreOnly;
    } const cases[] = {
        {Sample("tone-stereo-768k.dts"), quarnel::Packing::Be16, 0, 1000, 0.0625, false},
        {Sample("tone-stereo-768k-le16.dts"), quarnel::Packing::Le16, 0, 1000, 0.0625, false},
        {Sample("tone-stereo-44k-1411k-be14.dts"), quarnel::Packing::Be14, 1, 494.8, 0.3536, false},
        {le14File, quarnel::Packing::Le14, 1, 494.8, 0.3536, false},
        {Sample("tone-stereo-44k-1411k.dts"), quarnel::Packing::Be16, 0, 330, 0.3536, true},
        {Sample("tone-5.1-1509k.dts"), quarnel::Packing::Be16, 0, 220, 0.0884, false},
        {Sample("hd-variable-5.1.dts"), quarnel::Packing::Be16, 2, 550, 0.2828, false},
        {Sample("hd-variable-5.1.dts"), quarnel::Packing::Be16, 2, 550, 0.2828, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.filename().string() + (c.coreOnly ? " core only" : ""));
        const FrameIndex index = FrameIndex::Measure(c.file);
        ASSERT_EQ(index.packing(), c.packing);
        quarnel::DecoderOptions options;
        options.coreOnly = c.coreOnly;
        const auto samples = DecodeChannel(c.file, index, 20, 40, c.channel, options);
        // 40 frames of 512 samples each give 20480 samples.
        ASSERT_EQ(samples.size(), 40u * 512);
        // The frequency may be off by 1% of itself, since zero crossings over a finite window
        // round down or up by one.
        EXPECT_NEAR(Frequency(samples, *index.sampleRate()), c.frequency, c.frequency * 0.01);
        EXPECT_NEAR(Rms(samples), c.rms, 0.005);
    }
}

// After the settling frames, a range that starts mid-stream decodes to the
// same samples as when the stream is decoded from its start; and a range
// that follows the last one goes on without settling.
TEST(FrameDecoder, MidStreamRangeMatchesDecodingFromTheStart)
{
    // Covers a 5.1 stream and a 14-bit big-endian one.
    for (const char *name : {"tone-5.1-1509k.dts", "tone-stereo-44k-1411k-be14.dts"}) {
        SCOPED_TRACE(name);
        const auto file = Sample(name);
        const FrameIndex index = FrameIndex::Measure(file);
        const auto whole = DecodeChannel(file, index, 0, 70, 0);
        // Frames 50 to 69 are decoded by a fresh decoder. They must match frames 50 to 69 of the
        // full decode, which start at sample 50 × 512 of whole.
        const auto middle = DecodeChannel(file, index, 50, 20, 0);
        ASSERT_EQ(middle.size(), 20u * 512);
        for (std::size_t i = 0; i < middle.size(); ++i)
            ASSERT_NEAR(middle[i], whole[50 * 512 + i], 1e-6) << "sample " << i;

        FrameDecoder decoder(file, index);
        std::vector<float> pieces;
        // Three back-to-back ranges: 50 to 54 (5 frames), 55 to 61 (7) and 62 to 69 (8). Each
        // starts where the last ended, so together they cover exactly the frames of middle.
        for (std::int32_t from : {50, 55, 62})
            decoder.decode(from,
                           from == 62       ? 8
                               : from == 55 ? 7
                                            : 5,
                           [&](const DecodedFrame &frame) {
                               pieces.insert(pieces.end(), frame.planes[0], frame.planes[0] + frame.samples);
                               return true;
                           });
        // Exact equality: the same decoder continued across ranges gives the very samples of the
        // single-range decode.
        EXPECT_EQ(pieces, middle);
    }
}

TEST(FrameDecoder, LeavesOutBytesBeforeTheFirstFrameAndStopsWhenAsked)
{
    TempDir dir;
    // Four bytes of junk put ahead of the stream move its first frame to offset 4.
    const auto file = dir.write("lead.dts", "junk" + ReadFile(Sample("tone-stereo-768k.dts")));
    const FrameIndex index = FrameIndex::Measure(file);
    ASSERT_EQ(index.firstFrameOffset(), 4);
    FrameDecoder decoder(file, index);
    int frames = 0, rejected = 0;
    // The frame callback returns false on the tenth frame, so decode stops there and reports false
    // even though 100 were asked for. The rejection callback must never be called.
    EXPECT_FALSE(decoder.decode(
        0, 100, [&](const DecodedFrame &) { return ++frames < 10; },
        [&](const quarnel::FrameRejection &) { ++rejected; }));
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(rejected, 0);
}

TEST(StereoMixer, MixesEveryArrangementToStereoSampleForSample)
{
    for (const char *name : {"tone-stereo-768k.dts", "tone-5.1-1509k.dts"}) {
        SCOPED_TRACE(name);
        const auto file = Sample(name);
        const FrameIndex index = FrameIndex::Measure(file);
        FrameDecoder decoder(file, index);
        quarnel::StereoMixer mixer;
        std::vector<float> stereo;
        decoder.decode(10, 30, [&](const DecodedFrame &frame) {
            mixer.mix(frame, stereo);
            return true;
        });
        // The mixer appends interleaved left/right pairs: 2 × 30 frames × 512 samples.
        ASSERT_EQ(stereo.size(), 2u * 30 * 512);
        std::vector<float> left;
        for (std::size_t i = 0; i < stereo.size(); i += 2)
            left.push_back(stereo[i]);
        // Character 5 of the name is 's' for "tone-stereo…" (1000 Hz) and '5' for "tone-5.1…" (220
        // Hz).
        EXPECT_NEAR(Frequency(left, 48000), name[5] == 's' ? 1000 : 220, 5);
        EXPECT_GT(Rms(left), 0.05);
    }
}

// What a 5.1 stream plays as: the samples FFmpeg's decoder and its down-mix
// give (the centre and surrounds at -3 dB), to the last bit.
TEST(StereoMixer, PlaysWhatFfmpegPlays)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "no ffmpeg";
    const auto file = Sample("tone-5.1-1509k.dts");
    // ffmpeg decodes and down-mixes to two channels, written to standard output as raw 32-bit
    // little-endian floats.
    const std::string bytes = RunShell("ffmpeg -v error -i '" + file.string() + "' -ac 2 -f f32le -");
    // 94 frames × 512 samples × 2 channels × 4 bytes.
    ASSERT_EQ(bytes.size(), 2u * 94 * 512 * sizeof(float));
    std::vector<float> expected(bytes.size() / sizeof(float));
    std::memcpy(expected.data(), bytes.data(), bytes.size());

    const FrameIndex index = FrameIndex::Measure(file);
    FrameDecoder decoder(file, index);
    quarnel::StereoMixer mixer;
    std::vector<float> stereo;
    decoder.decode(0, index.frameCount(), [&](const DecodedFrame &frame) {
        mixer.mix(frame, stereo);
        return true;
    });
    // Compared float for float with no tolerance, so the mix must match ffmpeg's output exactly.
    EXPECT_EQ(stereo, expected);
}

// Integer samples, as lossless DTS-HD decodes to, become floats in [-1, 1).
TEST(SampleConverter, IntegerPlanesToFloatPlanes)
{
    // Extremes and small values of each width. For example, INT32_MIN / 2^31 is -1, 1 << 30 gives
    // 0.5, and 16384 / 32768 is also 0.5.
    const std::int32_t wide[2][4] = {{std::numeric_limits<std::int32_t>::min(), -1, 0, 1 << 30},
                                     {std::numeric_limits<std::int32_t>::max(), 3, -(1 << 20), 77}};
    const std::int16_t narrow[2][4] = {{-32768, -1, 0, 16384}, {32767, 3, -256, 77}};
    quarnel::SampleConverter converter;
    for (const bool is32 : {true, false}) {
        SCOPED_TRACE(is32 ? "32-bit" : "16-bit");
        float planes[2][4] = {};
        // Planar input: one pointer per channel, into either the 32-bit or the 16-bit table.
        const std::uint8_t *in[2] = {
            is32 ? reinterpret_cast<const std::uint8_t *>(wide[0]) : reinterpret_cast<const std::uint8_t *>(narrow[0]),
            is32 ? reinterpret_cast<const std::uint8_t *>(wide[1]) : reinterpret_cast<const std::uint8_t *>(narrow[1])};
        std::uint8_t *out[2] = {reinterpret_cast<std::uint8_t *>(planes[0]),
                                reinterpret_cast<std::uint8_t *>(planes[1])};
        quarnel::SampleConverter::Setting setting;
        // The same stereo layout on both sides, so only the sample format changes.
        setting.inLayout = setting.outLayout = {AV_CH_LAYOUT_STEREO, 2};
        setting.inFormat = is32 ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_S16P;
        setting.outFormat = AV_SAMPLE_FMT_FLTP;
        setting.rate = 48000;
        converter.convert(setting, in, out, 4);
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < 4; ++i) {
                // The expected float is the integer divided by 2^31 or 2^15, computed in float as
                // the converter must.
                const float value =
                    is32 ? static_cast<float>(wide[c][i]) / 2147483648.0f : static_cast<float>(narrow[c][i]) / 32768.0f;
                EXPECT_EQ(planes[c][i], value) << c << ", " << i;
            }
        }
    }
}

// Bytes of frames broken where the decoder rejects them for different
// reasons, keyed by where the damage starts in the frame: its channel
// arrangement, joint intensity index, bit allocation, the DSYNC word; and
// its header, so that the frame walk takes it for damage (not decoded).
std::string Damage(std::string bytes, const FrameIndex &index, const std::vector<std::int32_t> &frames)
{
    // Frame i of the list gets its damage at kAt[i % 5] bytes into the frame. The sixth listed
    // frame (i = 5) takes offset 12 again. Each site has four bytes bit-inverted; bytes is a copy,
    // so the caller's string is untouched.
    constexpr int kAt[] = {12, 14, 20, 40, 6};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto at = static_cast<std::size_t>(index.frameOffset(frames[i]) + kAt[i % std::size(kAt)]);
        for (std::size_t b = at; b < at + 4; ++b)
            bytes[b] = static_cast<char>(~bytes[b]);
    }
    return bytes;
}

std::vector<quarnel::FrameRejection> DecodeInOnePass(const std::filesystem::path &file, const FrameIndex &index)
{
    std::vector<quarnel::FrameRejection> rejected;
    // No frame callback is given; only rejections are collected, in the order one decoder meets
    // them.
    FrameDecoder(file, index).decode(0, index.frameCount(), {}, [&](const quarnel::FrameRejection &r) {
        rejected.push_back(r);
    });
    return rejected;
}

void ExpectSameRejections(const std::vector<quarnel::FrameRejection> &got,
                          const std::vector<quarnel::FrameRejection> &expected)
{
    // Sizes are asserted first so the loop never indexes past either vector.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].frame, expected[i].frame);
        EXPECT_EQ(got[i].offset, expected[i].offset);
        EXPECT_EQ(got[i].code, expected[i].code);
        EXPECT_EQ(got[i].message, expected[i].message);
    }
}

// Runs of frames decoded on several threads, each run after frames that
// settle its decoder, reject what one decoder going through the stream
// rejects, in its order: damage on the runs' first frames, on the frames
// that settle them and on their last, in runs of every length down to one
// frame.
TEST(Verification, RunsOnThreadsRejectWhatOnePassRejects)
{
    TempDir dir;
    struct Case
    {
        const char *sample;
        int copies;
        std::vector<std::int32_t> damaged;
    } const cases[] = {
        {"tone-stereo-768k.dts", 3, {0,   1,   4,   5,   6,   15,  16,  17,  30,  31,  32,  33,  62,  63,  64,  65, 127,
                                     128, 200, 201, 202, 203, 204, 205, 206, 300, 447, 448, 449, 510, 511, 512, 563}},
        {"hd-variable-5.1.dts", 1, {2, 3, 4, 15, 16, 17, 63, 64, 65, 66, 100, 187}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sample);
        std::string bytes;
        for (int i = 0; i < c.copies; ++i)
            bytes += ReadFile(Sample(c.sample));
        const auto clean = dir.write("clean.dts", bytes);
        // Offsets come from measuring the undamaged copy, so damage lands exactly at frame starts
        // the damaged file no longer shows cleanly.
        const auto file = dir.write("damaged.dts", Damage(bytes, FrameIndex::Measure(clean), c.damaged));
        quarnel::MeasureOptions full;
        full.full = true;
        const auto source = quarnel::StreamSource::Open(file, full);
        const auto expected = DecodeInOnePass(file, source->index());
        // Most damaged frames must be rejected: at least 33 × 3 / 4 = 24 for the first case, and
        // 12 × 3 / 4 = 9 for the second.
        ASSERT_GE(expected.size(), c.damaged.size() * 3 / 4);

        // Each pairing of thread count and run length, including zeros, must report the same
        // rejections as the single pass.
        for (const auto &[threads, runFrames] : {std::pair{1, 0}, {2, 1}, {2, 2}, {3, 5}, {2, 16}, {4, 64}, {0, 0}}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, runs of " << runFrames);
            std::vector<quarnel::FrameRejection> told;
            std::int64_t done = 0;
            quarnel::VerifyOptions options;
            options.threads = threads;
            options.runFrames = runFrames;
            // With keep at 3, firstRejected must hold the single pass's first three rejections.
            options.keep = 3;
            options.rejected = [&](const quarnel::FrameRejection &r) { told.push_back(r); };
            // Progress must never go backwards, and its total is always the index's end.
            options.progress = [&](std::int64_t now, std::int64_t total) {
                EXPECT_GE(now, done);
                EXPECT_EQ(total, source->index().end());
                done = now;
            };
            const quarnel::Verification result = quarnel::VerifyStream(*source, options);
            ExpectSameRejections(told, expected);
            EXPECT_EQ(result.rejected, static_cast<std::int64_t>(expected.size()));
            ExpectSameRejections(result.firstRejected, {expected.begin(), expected.begin() + 3});
            EXPECT_EQ(result.frames, source->index().frameCount());
            EXPECT_TRUE(result.damaged);
            // The last report reached the index's end.
            EXPECT_EQ(done, source->index().end());
        }
    }
}

// A read that fails on a thread, and a progress that cancels, end the
// verification with their error, and every thread with it.
TEST(Verification, EndsWithTheErrorOfAThreadOrOfTheProgress)
{
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += ReadFile(Sample("tone-stereo-768k.dts"));
    const auto file = dir.write("shrinking.dts", bytes);
    quarnel::MeasureOptions full;
    full.full = true;
    const auto source = quarnel::StreamSource::Open(file, full);

    quarnel::VerifyOptions options;
    options.threads = 2;
    options.runFrames = 8;
    int reports = 0;
    // Throws on the fifth report. reports staying at 5 afterwards shows no thread reported
    // progress once the error ended the run.
    options.progress = [&](std::int64_t, std::int64_t) {
        if (++reports == 5)
            throw std::runtime_error("cancelled");
    };
    EXPECT_THROW(quarnel::VerifyStream(*source, options), std::runtime_error);
    EXPECT_EQ(reports, 5);

    // The file cut short after it was measured: the frames past its end
    // can't be read.
    std::filesystem::resize_file(file, bytes.size() / 2);
    options.progress = {};
    try {
        quarnel::VerifyStream(*source, options);
        ADD_FAILURE() << "no error";
    } catch (const quarnel::IoError &error) {
        EXPECT_EQ(error.message().id, quarnel::MessageId::ReadBeyondEnd);
    }
}

// Columns follow the selector's mapping: frame f in column trunc(f * scale).
TEST(ColumnMap, SplitsFramesAsTheSelectorDoes)
{
    // Includes fewer frames than columns (7 in 30), where some columns get no frames.
    for (const auto &[frames, columns] : {std::pair{282, 20}, {675000, 1000}, {7, 30}, {1000, 480}}) {
        const quarnel::ColumnMap map(frames, columns);
        std::int32_t next = 0;
        for (int column = 0; column < columns; ++column) {
            // Each column's half-open frame range must start where the last ended. columnOf must
            // map every frame in it back to that column, and the ranges must end at frames.
            const auto [first, end] = map.framesOf(column);
            ASSERT_EQ(first, next) << frames << " frames, column " << column;
            for (std::int32_t frame = first; frame < end; ++frame)
                ASSERT_EQ(map.columnOf(frame), column);
            next = end;
        }
        EXPECT_EQ(next, frames);
    }
}

// A stream of 188 frames of a tone (peak 0.0884, RMS 0.0625), then 94 of
// silence. silence-stereo-768k.dts was made by ffmpeg's encoder: ffmpeg -f
// lavfi -i anullsrc=r=48000:cl=stereo -t 1 -c:a dca -strict -2 -b:a 768k.
TEST(Overview, ShowsTheStepFromToneToSilenceAtItsColumn)
{
    TempDir dir;
    // The tone's 188 frames followed by 94 frames of silence.
    const auto file =
        dir.write("step.dts", ReadFile(Sample("tone-stereo-768k.dts")) + ReadFile(Sample("silence-stereo-768k.dts")));
    const auto source = quarnel::StreamSource::Open(file);
    const FrameIndex &index = source->index();
    ASSERT_EQ(index.frameCount(), 188 + 94);
    constexpr int kColumns = 40;
    const quarnel::ColumnMap map(index.frameCount(), kColumns);
    const int step = map.columnOf(188);
    // 188 × 40 / 282 = 26.67, truncated to 26.
    ASSERT_EQ(step, 26);

    std::vector<std::vector<quarnel::OverviewColumn>> passes;
    quarnel::OverviewOptions options;
    options.coarseFrames = 1;
    options.refinedFrames = 4;
    options.refinedRuns = 2;
    // Fixed so the columns are computed on threads regardless of the machine's cores.
    options.threads = 3; // columns on threads whatever the machine
    // The callback is given a coarse pass and then a refined one; only the second is marked
    // complete.
    ASSERT_TRUE(quarnel::ComputeOverview(
        *source, 0, index.frameCount(), kColumns,
        [&](const auto &columns, bool complete) {
            passes.push_back(columns);
            EXPECT_EQ(complete, passes.size() == 2);
        },
        {}, options));
    ASSERT_EQ(passes.size(), 2u);
    for (const auto &columns : passes) {
        ASSERT_EQ(columns.size(), std::size_t{kColumns});
        for (int c = 0; c < kColumns; ++c) {
            SCOPED_TRACE(c);
            // Columns before the step hold the tone's level, and columns after it are near
            // silence. The step's column is checked after the loop.
            if (c < step) {
                EXPECT_NEAR(columns[c].rms, 0.0625, 0.005);
                EXPECT_NEAR(columns[c].peak, 0.0884, 0.005);
            } else if (c > step) {
                EXPECT_LT(columns[c].peak, 0.001);
            }
        }
    }
    // The step's own column holds both.
    EXPECT_GT(passes[1][step].peak, 0.05);
    // The step column is partly silent, so its RMS falls below the full tone column before it,
    // while its peak still shows the tone.
    EXPECT_LT(passes[1][step].rms, passes[1][step - 1].rms);
}

TEST(Overview, StopsWhenCancelled)
{
    const auto source = quarnel::StreamSource::Open(Sample("tone-5.1-1509k.dts"));
    // The first callback requests a stop. ComputeOverview must then return false without giving a
    // second pass.
    std::stop_source stop;
    int calls = 0;
    EXPECT_FALSE(quarnel::ComputeOverview(
        *source, 0, source->index().frameCount(), 10,
        [&](const auto &, bool) {
            ++calls;
            stop.request_stop();
        },
        stop.get_token()));
    EXPECT_EQ(calls, 1);
}

} // namespace
