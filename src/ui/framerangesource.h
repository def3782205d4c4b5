// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/framedecoder.h"
#include "audio/stereomixer.h"
#include "stream/frameindex.h"
#include "stream/streamsource.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QIODevice>

#include <filesystem>
#include <memory>

// The samples of a run of frames, mixed down to stereo, as a device an
// audio sink reads from: interleaved 32-bit floats at the stream's rate,
// exactly the samples of frames [first, first + count), decoded as they are
// read. A frame the decoder rejects plays as silence of its length, so that
// what follows stays in time.
class FrameRangeSource : public QIODevice
{
    Q_OBJECT

public:
    // Opens the file (IoError) and the decoder (DecoderError) at once.
    FrameRangeSource(const std::filesystem::path &file, const quarnel::FrameIndex &index, int first, int count,
                     QObject *parent = nullptr);
    // Reads the frames through the stream's bytes (a container's track, say),
    // which it keeps open.
    FrameRangeSource(std::shared_ptr<const quarnel::StreamSource> stream, int first, int count,
                     QObject *parent = nullptr);
    ~FrameRangeSource() override;

    QAudioFormat format() const;
    // Bytes the whole range gives.
    qint64 totalBytes() const { return m_total; }
    // Silence given after the range, so that a sink that stops once it has
    // read everything has played the range's last sample by then: as many
    // bytes as it holds back, and the device behind it. Whole stereo pairs.
    void setTrailingSilence(qint64 bytes);
    qint64 trailingSilence() const { return m_silence; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    void start(int first, int count);
    // Decodes the next few frames into m_pending; false at the range's end.
    bool decodeMore();

    quarnel::FrameIndex m_index;
    std::shared_ptr<const quarnel::StreamSource> m_stream;
    std::unique_ptr<quarnel::FrameDecoder> m_decoder;
    quarnel::StereoMixer m_mixer;
    std::vector<float> m_pending;
    std::size_t m_pendingAt = 0; // floats of m_pending already read
    int m_next = 0;
    int m_end = 0;
    int m_rate = 48000;
    int m_frameSamples = 512;
    qint64 m_total = 0;
    qint64 m_read = 0;
    qint64 m_silence = 0;
    qint64 m_silenceRead = 0;
};
