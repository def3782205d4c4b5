// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameindex.h"
#include "stream/streamsource.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>

class FrameRangeSource;
class QAudioSink;
class QMediaDevices;

// Plays runs of frames on the default audio output, without ever waiting on
// it: the sink pulls the samples as it needs them. It plays until the output
// has played the run's last sample: the source is followed by silence as long
// as what the output holds back, and playing ends once the sink has taken
// all of it. Where there is no output device nothing plays, and hasDevice()
// says so for the window to show why.
class AudioPlayer : public QObject
{
    Q_OBJECT

public:
    enum class Failure {
        None,
        NoDevice,          // no audio output device
        FormatUnsupported, // the device cannot play the stream's rate as floats
        CannotRead,        // the file or the decoder failed; see failureText()
    };

    explicit AudioPlayer(QObject *parent = nullptr);
    ~AudioPlayer() override;

    bool hasDevice() const;
    bool isPlaying() const;

    // Starts playing frames [first, first + count) of the stream, stopping
    // what played before; false, with lastFailure() saying why, when it cannot.
    bool play(const std::filesystem::path &file, const quarnel::FrameIndex &index, int first, int count);
    // Likewise, read through the stream's bytes (a container's track, say).
    bool play(std::shared_ptr<const quarnel::StreamSource> stream, int first, int count);
    void stop();

    // The silence after a run: more than the sink's buffer of bufferBytes
    // and the device's own latency hold, at bytesPerSecond.
    static qint64 TrailingSilence(qint64 bufferBytes, qint64 bytesPerSecond);

    Failure lastFailure() const { return m_failure; }
    // The error's own text for CannotRead, as the core or decoder words it.
    const std::string &failureText() const { return m_failureText; }

signals:
    void playingChanged(bool playing);
    // An output device appeared or the last one went away.
    void deviceChanged(bool hasDevice);

private:
    // Plays what open gives, which may throw as the sources' constructors do.
    bool playFrom(const std::function<std::unique_ptr<FrameRangeSource>()> &open);
    void sinkStateChanged();
    void finish();

    QMediaDevices *m_devices = nullptr;
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<FrameRangeSource> m_source;
    Failure m_failure = Failure::None;
    std::string m_failureText;
};
