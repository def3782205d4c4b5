// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/framerangesource.h"

#include "ui/audioplayer.h"

#include "support/tempdir.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::filesystem::path Sample(const char *name)
{
    return std::filesystem::path(QUARNEL_TEST_DATA) / name;
}

// What the decoder and the mixer give for the range on their own.
std::vector<float> Expected(const std::filesystem::path &file, const quarnel::FrameIndex &index, int first, int count)
{
    quarnel::FrameDecoder decoder(file, index);
    quarnel::StereoMixer mixer;
    std::vector<float> stereo;
    decoder.decode(first, count, [&](const quarnel::DecodedFrame &frame) {
        mixer.mix(frame, stereo);
        return true;
    });
    return stereo;
}

// Reads the source as an audio sink would: in odd-sized pieces.
std::vector<float> ReadAll(FrameRangeSource &source)
{
    QByteArray bytes;
    char piece[3001];
    qint64 got;
    while ((got = source.read(piece, sizeof piece)) > 0)
        bytes.append(piece, got);
    std::vector<float> samples(static_cast<std::size_t>(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

} // namespace

class TestFrameRangeSource : public QObject
{
    Q_OBJECT

private slots:
    // Exactly the samples of the range: from the first frame, mid-stream
    // (after settling), to the last frame; 5.1 mixed down, 44.1 kHz as it is.
    void deliversExactlyTheRangesSamples()
    {
        struct Case
        {
            const char *name;
            int first, count;
        } const cases[] = {
            {"tone-stereo-768k.dts", 0, 10},
            {"tone-5.1-1509k.dts", 40, 30},
            {"tone-5.1-1509k.dts", 80, 14},
            {"tone-stereo-44k-1411k-be14.dts", 100, 73},
        };
        for (const Case &c : cases) {
            const auto file = Sample(c.name);
            const quarnel::FrameIndex index = quarnel::FrameIndex::Measure(file);
            FrameRangeSource source(file, index, c.first, c.count);
            QCOMPARE(source.format().sampleRate(), *index.sampleRate());
            QCOMPARE(source.format().channelCount(), 2);
            QCOMPARE(source.format().sampleFormat(), QAudioFormat::Float);
            QCOMPARE(source.totalBytes(), qint64{c.count} * 512 * 2 * 4);
            QCOMPARE(source.bytesAvailable(), source.totalBytes());
            const auto samples = ReadAll(source);
            QVERIFY(source.atEnd());
            QCOMPARE(samples.size(), std::size_t(c.count) * 512 * 2);
            QVERIFY2(samples == Expected(file, index, c.first, c.count), c.name);
        }
    }

    // A frame the decoder rejects plays as a frame of silence.
    void aRejectedFrameIsSilenceOfItsLength()
    {
        TempDir dir;
        std::string bytes = ReadFile(Sample("tone-stereo-768k.dts"));
        for (std::size_t i = 40; i < 56; ++i)
            bytes[5 * 1024 + i] = static_cast<char>(~bytes[5 * 1024 + i]);
        const auto file = dir.write("damaged.dts", bytes);
        const quarnel::FrameIndex index = quarnel::FrameIndex::Measure(file);
        FrameRangeSource source(file, index, 3, 5);
        const auto samples = ReadAll(source);
        QCOMPARE(samples.size(), std::size_t(5) * 512 * 2);
        const auto silent = [&](int frame) {
            return std::all_of(samples.begin() + frame * 1024, samples.begin() + (frame + 1) * 1024,
                               [](float value) { return value == 0.0f; });
        };
        QVERIFY(!silent(1));
        QVERIFY(silent(2)); // frame 5
        QVERIFY(!silent(4));
    }

    // After the range, the silence the player asks for, so that the sink
    // has played the range's last sample when it has read everything: the
    // source is at its end only then.
    void silenceFollowsTheRange()
    {
        const auto file = Sample("tone-stereo-768k.dts");
        const quarnel::FrameIndex index = quarnel::FrameIndex::Measure(file);
        FrameRangeSource source(file, index, 20, 6);
        const qint64 silence = AudioPlayer::TrailingSilence(source.format().bytesForDuration(100000),
                                                            source.format().bytesForDuration(1000000));
        // More than the sink's buffer holds back.
        QVERIFY(silence > source.format().bytesForDuration(100000));
        source.setTrailingSilence(silence + 3); // whole stereo pairs only
        QCOMPARE(source.trailingSilence(), silence);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(source.bytesAvailable(), source.totalBytes() + silence);
        const auto samples = ReadAll(source);
        QVERIFY(source.atEnd());
        const std::size_t played = std::size_t(6) * 512 * 2;
        QCOMPARE(samples.size(), played + std::size_t(silence) / sizeof(float));
        QVERIFY(std::vector<float>(samples.begin(), samples.begin() + played) == Expected(file, index, 20, 6));
        QVERIFY(std::all_of(samples.begin() + played, samples.end(), [](float value) { return value == 0.0f; }));
    }

    // On an output device, playing ends no sooner than the range's samples
    // take to play: the last of them has reached the output.
    void playingLastsTheRange()
    {
        AudioPlayer player;
        if (!player.hasDevice())
            QSKIP("no audio output device");
        const auto file = Sample("tone-stereo-768k.dts");
        const quarnel::FrameIndex index = quarnel::FrameIndex::Measure(file);
        QSignalSpy playing(&player, &AudioPlayer::playingChanged);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(player.play(file, index, 0, 94)); // 1.003 s
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 10000);
        QVERIFY2(timer.elapsed() >= 1003, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestFrameRangeSource)
#include "framerangesource_test.moc"
