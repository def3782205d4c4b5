// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/audioplayer.h"

#include "ui/framerangesource.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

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
    if (m_sink)
        m_sink->stop();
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
    stop();
    m_failure = Failure::None;
    m_failureText.clear();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        m_failure = Failure::NoDevice;
        return false;
    }
    try {
        m_source = std::make_unique<FrameRangeSource>(file, index, first, count);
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
    m_sink = std::make_unique<QAudioSink>(device, m_source->format());
    connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // Idle: every sample was played (or the source failed).
        if (state == QAudio::IdleState || state == QAudio::StoppedState)
            finish();
    });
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

void AudioPlayer::finish()
{
    // Not from within the sink's own signal: it is still on the stack.
    QMetaObject::invokeMethod(this, &AudioPlayer::stop, Qt::QueuedConnection);
}
