// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/framedecoder.h"

#include "stream/file.h"
#include "stream/ioerror.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace quarnel {

namespace {

// Frames are read in blocks of at most this many bytes (or one frame).
constexpr std::int64_t kReadBlock = std::int64_t{1} << 20;

// What libavcodec last said at error level on this thread: the reason a
// frame was rejected. Nothing of it goes to standard error.
thread_local std::string t_lastMessage;

void CaptureLog(void *context, int level, const char *format, va_list args)
{
    if (level > AV_LOG_ERROR)
        return;
    char line[512];
    int prefix = 0;
    av_log_format_line2(context, level, format, args, line, sizeof line, &prefix);
    std::string text = line;
    // "[dca @ 0x...] " names the decoder instance; the reason is what follows.
    if (const auto bracket = text.find("] "); text.starts_with('[') && bracket != std::string::npos)
        text.erase(0, bracket + 2);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    if (!text.empty())
        t_lastMessage = text;
}

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

struct FrameDecoder::Codec
{
    ~Codec()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }

    AVCodecContext *context = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
};

FrameDecoder::FrameDecoder(const std::filesystem::path &file, const FrameIndex &index, DecoderOptions options)
    : m_file(std::make_unique<InputFile>(file))
    , m_fileBytes(std::make_unique<FileSource>(*m_file))
    , m_bytes(*m_fileBytes)
    , m_index(index)
    , m_options(options)
{
    open();
}

FrameDecoder::FrameDecoder(ByteSource &bytes, const FrameIndex &index, DecoderOptions options)
    : m_bytes(bytes)
    , m_index(index)
    , m_options(options)
{
    open();
}

void FrameDecoder::open()
{
    m_codec = std::make_unique<Codec>();
    static std::once_flag logOnce;
    std::call_once(logOnce, [] { av_log_set_callback(CaptureLog); });

    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_DTS);
    if (!codec)
        throw DecoderError("This libavcodec has no DTS decoder");
    m_codec->context = avcodec_alloc_context3(codec);
    m_codec->packet = av_packet_alloc();
    m_codec->frame = av_frame_alloc();
    if (!m_codec->context || !m_codec->packet || !m_codec->frame)
        throw DecoderError("Out of memory");
    m_codec->context->thread_count = 1;
    AVDictionary *settings = nullptr;
    if (m_options.coreOnly)
        av_dict_set(&settings, "core_only", "1", 0);
    const int opened = avcodec_open2(m_codec->context, codec, &settings);
    av_dict_free(&settings);
    if (opened < 0)
        throw DecoderError("Cannot open the DTS decoder: " + ErrorText(opened));
}

FrameDecoder::~FrameDecoder() = default;

bool FrameDecoder::decode(std::int32_t from, std::int32_t count, const FrameSink &sink, const RejectSink &rejected)
{
    from = std::clamp(from, 0, m_index.frameCount());
    count = std::clamp(count, 0, m_index.frameCount() - from);
    if (count == 0)
        return true;
    std::int32_t start = from;
    if (from != m_next) {
        avcodec_flush_buffers(m_codec->context);
        start = std::max(from - std::max(m_options.settleFrames, 0), 0);
    }
    const std::int32_t end = from + count;
    m_next = -1; // unknown until the range is done

    // The range's bytes through a window that reads no further than its
    // last frame: a few frames cost a few frames' reading.
    const std::int64_t first = m_index.frameOffset(start);
    const std::int64_t last = m_index.frameOffset(end - 1) + m_index.frameLength(end - 1);
    LimitedSource range(m_bytes, last);
    ByteWindow window(range, {},
                      static_cast<std::size_t>(std::min(last - first, std::max(kReadBlock, m_index.maxFrameSize()))));
    for (const ByteRun &run : m_index.rangeRuns(start, end - start)) {
        for (std::int32_t frame = run.firstFrame; frame <= run.lastFrame; ++frame) {
            const std::int64_t offset = m_index.frameOffset(frame);
            const auto length = static_cast<std::size_t>(m_index.frameLength(frame));
            const auto held = window.at(offset, length);
            if (held.size() < length)
                throw IoError::ReadBeyondEnd(m_bytes.path());
            if (!feed(frame, held.first(length), frame >= from, sink, rejected))
                return false;
        }
    }
    m_next = end;
    return true;
}

bool FrameDecoder::feed(std::int32_t frame, std::span<const unsigned char> bytes, bool deliver, const FrameSink &sink,
                        const RejectSink &rejected)
{
    AVPacket *packet = m_codec->packet;
    if (av_new_packet(packet, static_cast<int>(bytes.size())) < 0)
        throw DecoderError("Out of memory");
    std::memcpy(packet->data, bytes.data(), bytes.size());
    t_lastMessage.clear();
    int result = avcodec_send_packet(m_codec->context, packet);
    av_packet_unref(packet);
    bool delivered = false;
    while (result >= 0) {
        AVFrame *out = m_codec->frame;
        result = avcodec_receive_frame(m_codec->context, out);
        if (result < 0)
            break;
        delivered = true;
        if (deliver && sink) { // a check of the frames needs no samples
            const int channels = out->ch_layout.nb_channels;
            const std::uint64_t mask = out->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? out->ch_layout.u.mask : 0;
            m_planes.resize(static_cast<std::size_t>(channels));
            if (out->format == AV_SAMPLE_FMT_FLTP) {
                for (int c = 0; c < channels; ++c)
                    m_planes[c] = reinterpret_cast<const float *>(out->extended_data[c]);
            } else {
                // Lossless DTS-HD decodes to integers: floats through libswresample.
                const auto samples = static_cast<std::size_t>(out->nb_samples);
                m_converted.resize(static_cast<std::size_t>(channels) * samples);
                std::vector<std::uint8_t *> planes(static_cast<std::size_t>(channels));
                for (int c = 0; c < channels; ++c) {
                    planes[c] = reinterpret_cast<std::uint8_t *>(m_converted.data() + c * samples);
                    m_planes[c] = m_converted.data() + c * samples;
                }
                SampleConverter::Setting setting;
                setting.inLayout = setting.outLayout = {mask, channels};
                setting.inFormat = out->format;
                setting.outFormat = AV_SAMPLE_FMT_FLTP;
                setting.rate = out->sample_rate;
                m_converter.convert(setting, out->extended_data, planes.data(), out->nb_samples);
            }
            DecodedFrame decoded;
            decoded.frame = frame;
            decoded.sampleRate = out->sample_rate;
            decoded.samples = out->nb_samples;
            decoded.channelMask = mask;
            decoded.planes = m_planes;
            const bool goOn = sink(decoded);
            av_frame_unref(out);
            if (!goOn)
                return false;
        } else {
            av_frame_unref(out);
        }
    }
    if (result == AVERROR(EAGAIN) && delivered)
        return true;
    if (deliver && rejected) {
        FrameRejection rejection;
        rejection.frame = frame;
        rejection.offset = m_index.frameOffset(frame);
        rejection.code = result < 0 && result != AVERROR(EAGAIN) ? result : AVERROR_INVALIDDATA;
        rejection.message = !t_lastMessage.empty() ? t_lastMessage : ErrorText(rejection.code);
        rejected(rejection);
    }
    return true;
}

} // namespace quarnel
