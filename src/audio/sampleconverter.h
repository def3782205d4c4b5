// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

struct SwrContext;

namespace quarnel {

// Channels as libavutil names them: an AV_CH_* mask, or 0 for the usual
// arrangement of that many channels.
struct ChannelLayout
{
    std::uint64_t mask = 0;
    int channels = 0;

    bool operator==(const ChannelLayout &) const = default;
};

// libswresample's conversion of samples from one sample format and channel
// layout to another, at one rate: set up once, and again whenever what it
// converts changes. Formats are libavutil's AVSampleFormat values.
class SampleConverter
{
public:
    SampleConverter() = default;
    ~SampleConverter();
    SampleConverter(const SampleConverter &) = delete;
    SampleConverter &operator=(const SampleConverter &) = delete;

    struct Setting
    {
        ChannelLayout inLayout;
        int inFormat = -1;
        ChannelLayout outLayout;
        int outFormat = -1;
        int rate = 0;

        bool operator==(const Setting &) const = default;
    };

    // Converts samples per channel from in (a plane per channel, or one
    // interleaved, as the format says) into out, which holds as many; throws
    // DecoderError when libswresample can't.
    void convert(const Setting &setting, const std::uint8_t *const *in, std::uint8_t *const *out, int samples);

private:
    SwrContext *m_context = nullptr;
    Setting m_setting;
};

} // namespace quarnel
