// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/framerangesource.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFramesAtOnce = 8;
constexpr qint64 kBytesPerSample = 2 * sizeof(float); // a stereo pair

} // namespace

FrameRangeSource::FrameRangeSource(const std::filesystem::path &file, const quarnel::FrameIndex &index, int first,
                                   int count, QObject *parent)
    : QIODevice(parent)
    , m_index(index)
{
    m_decoder = std::make_unique<quarnel::FrameDecoder>(file, m_index);
    start(first, count);
}

FrameRangeSource::FrameRangeSource(std::shared_ptr<const quarnel::StreamSource> stream, int first, int count,
                                   QObject *parent)
    : QIODevice(parent)
    , m_index(stream->index())
    , m_stream(std::move(stream))
{
    m_decoder = std::make_unique<quarnel::FrameDecoder>(m_stream->bytes(), m_index);
    start(first, count);
}

void FrameRangeSource::start(int first, int count)
{
    m_next = std::clamp(first, 0, m_index.frameCount());
    m_end = m_next + std::clamp(count, 0, m_index.frameCount() - m_next);
    m_rate = m_index.sampleRate().value_or(48000);
    m_frameSamples = m_index.samplesPerFrame().value_or(512);
    m_total = qint64{m_end - m_next} * m_frameSamples * kBytesPerSample;
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

FrameRangeSource::~FrameRangeSource() = default;

QAudioFormat FrameRangeSource::format() const
{
    QAudioFormat format;
    format.setSampleRate(m_rate);
    format.setChannelCount(2);
    format.setChannelConfig(QAudioFormat::ChannelConfigStereo);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

bool FrameRangeSource::decodeMore()
{
    if (m_next >= m_end)
        return false;
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(m_pendingAt));
    m_pendingAt = 0;
    const int count = std::min(kFramesAtOnce, m_end - m_next);
    m_decoder->decode(
        m_next, count,
        [&](const quarnel::DecodedFrame &frame) {
            m_mixer.mix(frame, m_pending);
            return true;
        },
        [&](const quarnel::FrameRejection &) {
            m_pending.resize(m_pending.size() + 2 * static_cast<std::size_t>(m_frameSamples), 0.0f);
        });
    m_next += count;
    return true;
}

void FrameRangeSource::setTrailingSilence(qint64 bytes)
{
    m_silence = std::max<qint64>(bytes - bytes % kBytesPerSample, 0);
}

qint64 FrameRangeSource::readData(char *data, qint64 maxSize)
{
    // Whole stereo pairs only.
    maxSize -= maxSize % kBytesPerSample;
    qint64 done = 0;
    try {
        while (done < maxSize) {
            const auto available = static_cast<qint64>((m_pending.size() - m_pendingAt) * sizeof(float));
            if (available == 0) {
                if (!decodeMore())
                    break;
                continue;
            }
            const qint64 take = std::min(available, maxSize - done);
            std::memcpy(data + done, m_pending.data() + m_pendingAt, static_cast<std::size_t>(take));
            m_pendingAt += static_cast<std::size_t>(take) / sizeof(float);
            done += take;
        }
    } catch (const std::exception &error) {
        // The file went away or the decoder failed: the sound ends here.
        setErrorString(QString::fromStdString(error.what()));
        m_next = m_end;
        m_pending.clear();
        m_pendingAt = 0;
    }
    m_read += done;
    // The range's samples all given: the silence after them.
    if (done < maxSize && m_next >= m_end && m_pendingAt >= m_pending.size()) {
        const qint64 silence = std::min(maxSize - done, m_silence - m_silenceRead);
        std::memset(data + done, 0, static_cast<std::size_t>(silence));
        m_silenceRead += silence;
        done += silence;
    }
    return done;
}

qint64 FrameRangeSource::writeData(const char *, qint64)
{
    return -1;
}

qint64 FrameRangeSource::bytesAvailable() const
{
    return std::max<qint64>(m_total - m_read, 0) + m_silence - m_silenceRead + QIODevice::bytesAvailable();
}

bool FrameRangeSource::atEnd() const
{
    return m_next >= m_end && m_pendingAt >= m_pending.size() && m_silenceRead >= m_silence;
}
