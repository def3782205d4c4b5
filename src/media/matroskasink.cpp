// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/matroskasink.h"

#include "media/matroskawriter.h"
#include "stream/ioerror.h"
#include "stream/packing.h"

#include <algorithm>
#include <optional>

namespace quarnel {

namespace {

class MatroskaFrameSink : public FrameSink
{
public:
    MatroskaFrameSink(SafeOutput &output, const FrameFormat &format, MatroskaTrack track)
        : m_output(output)
        , m_coreOnly(format.coreOnly)
        , m_track(std::move(track))
    {
        if (format.slot > 0 || format.wav || format.dtsCd || (format.packing && *format.packing != Packing::Be16))
            throw IoError(Message{MessageId::MatroskaFrames, {}}, output.path());
    }

    void begin(std::int64_t) override { }

    void frame(const std::filesystem::path &, std::int64_t, const FrameHeader &header,
               std::span<const unsigned char> bytes) override
    {
        const auto streamBytes = static_cast<std::size_t>(m_coreOnly ? header.core.size : header.streamSize);
        std::span<const unsigned char> written = bytes.first(std::min(streamBytes, bytes.size()));
        if (header.packing != Packing::Be16) {
            UnpackBytes(bytes, header.packing, streamBytes, m_unpacked);
            written = m_unpacked;
        }
        if (!m_writer) {
            TrackFormat format = FormatOfFrame(written, Packing::Be16); // of the core alone where that is written
            format.language = m_track.language;
            format.title = m_track.title;
            m_writer.emplace(m_output, format);
        }
        // Times from the samples before each frame, at the rate they play.
        const int rate = header.core.sampleRate;
        if (rate != m_rate) {
            m_base = now();
            m_samples = 0;
            m_rate = rate;
        }
        const std::chrono::nanoseconds start = now();
        m_samples += header.core.samples;
        m_writer->write(written, start, now() - start);
    }

    void end() override
    {
        if (m_writer)
            m_writer->finish();
    }

private:
    std::chrono::nanoseconds now() const
    {
        if (m_rate <= 0)
            return m_base;
        constexpr std::int64_t kSecond = 1000000000;
        return m_base + std::chrono::nanoseconds(m_samples / m_rate * kSecond + m_samples % m_rate * kSecond / m_rate);
    }

    SafeOutput &m_output;
    bool m_coreOnly;
    MatroskaTrack m_track;
    std::optional<MatroskaWriter> m_writer;
    std::vector<unsigned char> m_unpacked;
    int m_rate = 0;
    std::int64_t m_samples = 0;
    std::chrono::nanoseconds m_base{m_track.start};
};

} // namespace

FrameSinkFactory MatroskaSink(MatroskaTrack track)
{
    return [track = std::move(track)](SafeOutput &output, const FrameFormat &format) -> std::unique_ptr<FrameSink> {
        return std::make_unique<MatroskaFrameSink>(output, format, track);
    };
}

} // namespace quarnel
