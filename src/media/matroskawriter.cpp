// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/matroskawriter.h"

#include "media/demuxer.h"
#include "stream/ioerror.h"
#include "writing/safeoutput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstring>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel {

namespace {

constexpr int kIoBufferBytes = 256 * 1024;
constexpr AVRational kNanoseconds{1, 1000000000};

// The channels a text of the core's (ChannelText) or a DTS-HD asset's
// names: "5.1" six, "1+1" two, "8 channels" eight.
int ChannelCount(const std::string &text)
{
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0)
        return 0;
    const int count = std::stoi(text.substr(0, digits));
    const std::string rest = text.substr(digits);
    if (rest.starts_with("+1"))
        return count + 1 + (rest.starts_with("+1.1") ? 1 : 0);
    if (rest.starts_with(".") && rest.size() > 1 && rest[1] >= '0' && rest[1] <= '9')
        return count + (rest[1] - '0');
    return count;
}

} // namespace

TrackFormat FormatOfFrame(std::span<const unsigned char> frame, Packing packing)
{
    TrackFormat format;
    const HeaderRead read = ReadFrameHeader(frame, packing, true);
    if (read.status != HeaderStatus::Valid && read.status != HeaderStatus::Partial)
        return format;
    const StreamIdentity identity = IdentifyFrame(frame, packing);
    format.samplesPerFrame = read.header.core.samples;
    format.sampleRate = identity.sampleRate > 0 ? identity.sampleRate : read.header.core.sampleRate;
    format.channels = ChannelCount(identity.channels);
    if (format.channels == 0)
        format.channels = ChannelCount(ChannelText(read.header.core.channelMode, read.header.core.lfe));
    if (read.header.extensionSize == 0) {
        if (const std::optional<double> kbit = NominalBitRate(read.header.core.rateCode))
            format.bitRate = static_cast<std::int64_t>(*kbit * 1000);
    }
    return format;
}

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WriteBuffer = const std::uint8_t *;
#else
using WriteBuffer = std::uint8_t *;
#endif

struct MatroskaWriter::Muxer
{
    explicit Muxer(SafeOutput &out) : output(out) { }
    ~Muxer()
    {
        avformat_free_context(context);
        if (io)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }

    // Throws what went wrong in a callback, or else an error for code.
    [[noreturn]] void fail(int code, const char *doing)
    {
        if (failure)
            std::rethrow_exception(failure);
        throw IoError(std::string("Cannot ") + doing + " the Matroska file: " + AvErrorText(code), output.path());
    }

    // The output's callbacks. An exception must not pass through
    // libavformat's C: it is kept, and thrown once the muxer returns.
    static int Write(void *opaque, WriteBuffer bytes, int count)
    {
        auto *muxer = static_cast<Muxer *>(opaque);
        try {
            muxer->output.write(bytes, static_cast<std::size_t>(count));
            return count;
        } catch (...) {
            muxer->failure = std::current_exception();
            return AVERROR(EIO);
        }
    }

    static std::int64_t Seek(void *opaque, std::int64_t offset, int whence)
    {
        const int fd = static_cast<Muxer *>(opaque)->output.fd();
        if (whence == AVSEEK_SIZE) {
            struct stat status;
            return ::fstat(fd, &status) == 0 ? status.st_size : AVERROR(errno);
        }
        const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : at;
    }

    SafeOutput &output;
    AVFormatContext *context = nullptr;
    AVIOContext *io = nullptr;
    AVStream *stream = nullptr;
    std::exception_ptr failure;
};

MatroskaWriter::MatroskaWriter(SafeOutput &output, const TrackFormat &format, const AVCodecParameters *source)
    : m(std::make_unique<Muxer>(output))
{
    int result = avformat_alloc_output_context2(&m->context, nullptr, "matroska", nullptr);
    if (result < 0)
        m->fail(result, "start");
    auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBufferBytes));
    // A pipe or device written in place cannot seek: the muxer then writes
    // no index, as it must for a stream.
    const bool seekable = output.isRegular();
    m->io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 1, m.get(), nullptr, Muxer::Write,
                                        seekable ? Muxer::Seek : nullptr)
                   : nullptr;
    if (!m->io) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    m->io->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
    m->context->pb = m->io;
    m->context->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;

    m->stream = avformat_new_stream(m->context, nullptr);
    if (!m->stream)
        throw std::bad_alloc();
    AVCodecParameters *codec = m->stream->codecpar;
    if (source) {
        result = avcodec_parameters_copy(codec, source);
        if (result < 0)
            m->fail(result, "start");
        codec->codec_tag = 0; // the source container's own name for DTS
    } else {
        codec->codec_type = AVMEDIA_TYPE_AUDIO;
        codec->codec_id = AV_CODEC_ID_DTS;
        codec->sample_rate = format.sampleRate;
        av_channel_layout_default(&codec->ch_layout, format.channels);
        codec->frame_size = format.samplesPerFrame;
        codec->bit_rate = format.bitRate;
    }
    m->stream->time_base = AVRational{1, 1000};
    if (!format.language.empty())
        av_dict_set(&m->stream->metadata, "language", format.language.c_str(), 0);
    if (!format.title.empty())
        av_dict_set(&m->stream->metadata, "title", format.title.c_str(), 0);

    result = avformat_write_header(m->context, nullptr);
    if (result < 0)
        m->fail(result, "start");
}

MatroskaWriter::~MatroskaWriter() = default;

void MatroskaWriter::write(std::span<const unsigned char> frame, std::chrono::nanoseconds start,
                           std::chrono::nanoseconds duration)
{
    Packet packet;
    int result = av_new_packet(packet.get(), static_cast<int>(frame.size()));
    if (result < 0)
        throw std::bad_alloc();
    std::memcpy(packet->data, frame.data(), frame.size());
    packet->stream_index = 0;
    packet->flags = AV_PKT_FLAG_KEY;
    packet->pts = packet->dts = av_rescale_q(start.count(), kNanoseconds, m->stream->time_base);
    packet->duration = av_rescale_q(duration.count(), kNanoseconds, m->stream->time_base);
    result = av_write_frame(m->context, packet.get());
    if (result < 0)
        m->fail(result, "write");
}

void MatroskaWriter::finish()
{
    int result = av_write_trailer(m->context);
    if (result < 0)
        m->fail(result, "finish");
    avio_flush(m->io);
    if (m->failure || m->io->error < 0)
        m->fail(m->io->error, "write");
}

} // namespace quarnel
