// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/sampleconverter.h"

#include "audio/framedecoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <string>

namespace quarnel {

namespace {

AVChannelLayout Layout(const ChannelLayout &layout)
{
    AVChannelLayout made{};
    if (layout.mask && av_popcount64(layout.mask) == layout.channels)
        av_channel_layout_from_mask(&made, layout.mask);
    else
        av_channel_layout_default(&made, layout.channels);
    return made;
}

std::string FormatName(int format)
{
    const char *name = av_get_sample_fmt_name(static_cast<AVSampleFormat>(format));
    return name ? name : "sample format " + std::to_string(format);
}

} // namespace

SampleConverter::~SampleConverter()
{
    swr_free(&m_context);
}

void SampleConverter::convert(const Setting &setting, const std::uint8_t *const *in, std::uint8_t *const *out,
                              int samples)
{
    if (!m_context || setting != m_setting) {
        swr_free(&m_context);
        AVChannelLayout inLayout = Layout(setting.inLayout);
        AVChannelLayout outLayout = Layout(setting.outLayout);
        const int made =
            swr_alloc_set_opts2(&m_context, &outLayout, static_cast<AVSampleFormat>(setting.outFormat), setting.rate,
                                &inLayout, static_cast<AVSampleFormat>(setting.inFormat), setting.rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (made < 0 || swr_init(m_context) < 0) {
            swr_free(&m_context);
            throw DecoderError("Cannot convert " + std::to_string(setting.inLayout.channels) + " channels of "
                               + FormatName(setting.inFormat) + " to " + std::to_string(setting.outLayout.channels)
                               + " of " + FormatName(setting.outFormat));
        }
        m_setting = setting;
    }
    // At one rate nothing is held back: as many samples come out as go in.
    if (swr_convert(m_context, const_cast<std::uint8_t **>(out), samples, const_cast<const std::uint8_t **>(in),
                    samples)
        != samples)
        throw DecoderError("Cannot convert the decoded samples");
}

} // namespace quarnel
