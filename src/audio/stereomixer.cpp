// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/stereomixer.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace quarnel {

void StereoMixer::mix(const DecodedFrame &frame, std::vector<float> &out)
{
    SampleConverter::Setting setting;
    setting.inLayout = {frame.channelMask, static_cast<int>(frame.planes.size())};
    setting.inFormat = AV_SAMPLE_FMT_FLTP;
    setting.outLayout = {AV_CH_LAYOUT_STEREO, 2};
    setting.outFormat = AV_SAMPLE_FMT_FLT;
    setting.rate = frame.sampleRate;
    const std::size_t at = out.size();
    out.resize(at + 2 * static_cast<std::size_t>(frame.samples));
    auto *target = reinterpret_cast<std::uint8_t *>(out.data() + at);
    m_converter.convert(setting, reinterpret_cast<const std::uint8_t *const *>(frame.planes.data()), &target,
                        frame.samples);
}

} // namespace quarnel
