// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/audioplayer.h"

#include "ui/framerangesource.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

namespace {

// What the sink is asked to hold: short, so that Stop stops at once.
constexpr qint64 kBufferMicroseconds = 100000;

} // namespace

AudioPlayer::AudioPlayer(QObject *parent) : QObject(parent), m_devices(new QMediaDevices(this))
{
    connect(m_devices, &QMediaDevices::audioOutputsChanged, this, [this] {
        if (!hasDevice())
            stop();
        emit deviceChanged(hasDevice());
    });
}

AudioPlayer::~AudioPlayer()
{
    // Quietly, and the sink gone before the source it reads: its destructor
    // runs the event loop, where a stop queued by its last state change
    // would find this player half destroyed.
    if (!m_sink)
        return;
    m_sink->disconnect(this);
    m_sink->stop();
    m_sink.reset();
}

bool AudioPlayer::hasDevice() const
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

bool AudioPlayer::isPlaying() const
{
    return m_sink != nullptr;
}

bool AudioPlayer::play(const std::filesystem::path &file, const quarnel::FrameIndex &index, int first, int count)
{
    return playFrom([&] { return std::make_unique<FrameRangeSource>(file, index, first, count); });
}

bool AudioPlayer::play(std::shared_ptr<const quarnel::StreamSource> stream, int first, int count)
{
    return playFrom([&] { return std::make_unique<FrameRangeSource>(std::move(stream), first, count); });
}

bool AudioPlayer::playFrom(const std::function<std::unique_ptr<FrameRangeSource>()> &open)
{
    stop();
    m_failure = Failure::None;
    m_failureText.clear();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        m_failure = Failure::NoDevice;
        return false;
    }
    try {
        m_source = open();
    } catch (const std::exception &error) {
        m_failure = Failure::CannotRead;
        m_failureText = error.what();
        return false;
    }
    if (!device.isFormatSupported(m_source->format())) {
        m_source.reset();
        m_failure = Failure::FormatUnsupported;
        return false;
    }
    const QAudioFormat format = m_source->format();
    m_sink = std::make_unique<QAudioSink>(device, format);
    m_sink->setBufferSize(format.bytesForDuration(kBufferMicroseconds));
    m_source->setTrailingSilence(
        TrailingSilence(std::max<qint64>(m_sink->bufferSize(), format.bytesForDuration(kBufferMicroseconds)),
                        format.bytesForDuration(1000000)));
    connect(m_sink.get(), &QAudioSink::stateChanged, this, &AudioPlayer::sinkStateChanged);
    m_sink->start(m_source.get());
    emit playingChanged(true);
    return true;
}

void AudioPlayer::stop()
{
    if (!m_sink)
        return;
    m_sink->disconnect(this);
    m_sink->stop();
    m_sink.reset();
    m_source.reset();
    emit playingChanged(false);
}

qint64 AudioPlayer::TrailingSilence(qint64 bufferBytes, qint64 bytesPerSecond)
{
    // Twice the buffer, as a sink may hold a period more than it asked for,
    // and a fifth of a second for the device behind it.
    return 2 * bufferBytes + bytesPerSecond / 5;
}

void AudioPlayer::sinkStateChanged()
{
    // Idle with samples still to come is an underrun (a slow decode): the
    // sink goes on once they come. Idle once the silence after the run is
    // taken too means the run's last sample has been played.
    const QAudio::State state = m_sink->state();
    if (state == QAudio::StoppedState || (state == QAudio::IdleState && m_source->atEnd()))
        finish();
}

void AudioPlayer::finish()
{
    // Not from within the sink's own signal: it is still on the stack.
    QMetaObject::invokeMethod(this, &AudioPlayer::stop, Qt::QueuedConnection);
}
