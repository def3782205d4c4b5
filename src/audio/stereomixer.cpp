// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/stereomixer.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace quarnel {

StereoMixer::~StereoMixer()
{
    swr_free(&m_context);
}

void StereoMixer::mix(const DecodedFrame &frame, std::vector<float> &out)
{
    const int channels = static_cast<int>(frame.planes.size());
    if (!m_context || frame.channelMask != m_mask || channels != m_channels || frame.sampleRate != m_rate) {
        swr_free(&m_context);
        AVChannelLayout in{};
        if (frame.channelMask && av_popcount64(frame.channelMask) == channels)
            av_channel_layout_from_mask(&in, frame.channelMask);
        else
            av_channel_layout_default(&in, channels);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        const int made = swr_alloc_set_opts2(&m_context, &stereo, AV_SAMPLE_FMT_FLT, frame.sampleRate, &in,
                                             AV_SAMPLE_FMT_FLTP, frame.sampleRate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (made < 0 || swr_init(m_context) < 0) {
            swr_free(&m_context);
            throw DecoderError("Cannot mix " + std::to_string(channels) + " channels down to stereo");
        }
        m_mask = frame.channelMask;
        m_channels = channels;
        m_rate = frame.sampleRate;
    }
    const std::size_t at = out.size();
    out.resize(at + 2 * static_cast<std::size_t>(frame.samples));
    auto *target = reinterpret_cast<std::uint8_t *>(out.data() + at);
    const int converted = swr_convert(
        m_context, &target, frame.samples,
        reinterpret_cast<const std::uint8_t **>(const_cast<const float **>(frame.planes.data())), frame.samples);
    if (converted < 0)
        throw DecoderError("Cannot mix the decoded samples down to stereo");
    out.resize(at + 2 * static_cast<std::size_t>(converted));
}

} // namespace quarnel
