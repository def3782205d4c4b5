// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/container.h"

#include "media/demuxer.h"
#include "media/mediaerror.h"
#include "stream/file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <span>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace quarnel {

namespace {

// Reading stops at errors of the system's, which keep their own texts;
// libavformat's own codes lie far beyond them.
constexpr int kLargestErrno = 4095;

// The formats that the core reads itself.
constexpr std::array<std::string_view, 2> kCoreFormats{"dts", "wav"};
// What libavformat reads that holds no tracks of a container's: text shown
// as a picture, which any text file is taken for.
constexpr std::array<std::string_view, 1> kNoContainers{"tty"};

// A linear search through a short list.
bool OneOf(std::string_view name, std::span<const std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The container is read in blocks of this size: fewer calls than
// libavformat's own 32 KiB make, and no slower.
constexpr int kReadBytes = 256 * 1024;

// libavformat looks at this much of a file to tell its format.
constexpr std::size_t kProbeBytes = std::size_t{1} << 20;

// Gives an empty string when the key is missing or its value is null.
std::string Tag(const AVDictionary *metadata, const char *key)
{
    const AVDictionaryEntry *entry = av_dict_get(metadata, key, nullptr, 0);
    return entry && entry->value ? entry->value : "";
}

// Where a Matroska file's segment ends, as its header says; none for a
// segment of unknown size (written live) or a header that is not read.
std::optional<std::int64_t> MatroskaSegmentEnd(AVIOContext *io)
{
    // The old position is restored afterwards, even when the seek to 0 fails, so libavformat reads
    // on from where it was.
    const std::int64_t saved = avio_tell(io);
    std::array<unsigned char, 256> head{};
    int got = -1;
    // got stays -1 if the seek fails, so number() then finds no bytes.
    if (avio_seek(io, 0, SEEK_SET) == 0)
        got = avio_read(io, head.data(), static_cast<int>(head.size()));
    avio_seek(io, saved, SEEK_SET);
    std::size_t at = 0;
    // An EBML number: its length told by its first byte's leading zeros.
    const auto number = [&](bool keepMarker) -> std::optional<std::uint64_t> {
        // A failed read counts as no bytes.
        if (at >= static_cast<std::size_t>(std::max(got, 0)))
            return std::nullopt;
        const unsigned char first = head[at];
        int length = 1;
        // The length is the number of leading zero bits plus one. A first byte of 0 gives 9, which
        // is rejected.
        while (length <= 8 && !(first & (0x80 >> (length - 1))))
            ++length;
        if (length > 8 || at + static_cast<std::size_t>(length) > static_cast<std::size_t>(got))
            return std::nullopt;
        // IDs keep the marker bit, since they are compared with it in place; sizes drop it. For
        // example, the size byte 0x82 gives length 1 and value 2.
        std::uint64_t value = keepMarker ? first : first & (0xFFu >> length);
        for (int i = 1; i < length; ++i)
            value = value << 8 | head[at + static_cast<std::size_t>(i)];
        at += static_cast<std::size_t>(length);
        return value;
    };
    if (number(true) != 0x1A45DFA3u)
        return std::nullopt;
    const std::optional<std::uint64_t> headerSize = number(false);
    if (!headerSize)
        return std::nullopt;
    // Skips the body of the EBML header to reach the element after it.
    at += static_cast<std::size_t>(*headerSize);
    // A segment ID takes four bytes, so its size field starts four bytes after at. The ID check
    // that follows makes sure of this.
    const std::size_t sizeAt = at + 4;
    if (number(true) != 0x18538067u)
        return std::nullopt;
    const std::optional<std::uint64_t> size = number(false);
    // The number of bytes the size field took.
    const std::size_t sizeLength = at - sizeAt;
    // A size with all its value bits set (7 per byte) means unknown. For example, a one-byte 0xFF
    // gives 0x7F, which is 2^7 - 1.
    if (!size || *size == (std::uint64_t{1} << (7 * sizeLength)) - 1) // all ones: unknown
        return std::nullopt;
    // The segment's data starts right after its size field, so it ends size bytes further on.
    return static_cast<std::int64_t>(at + *size);
}

// Whether the file ends before what its container says it holds: a
// Matroska segment, or packets its index lists.
bool CutShort(AVFormatContext *context, std::int64_t fileSize)
{
    // A size of 0 or less is unknown, so nothing can be judged.
    if (fileSize <= 0)
        return false;
    if (std::string_view(context->iformat->name).starts_with("matroska")) {
        if (const std::optional<std::int64_t> end = MatroskaSegmentEnd(context->pb); end && *end > fileSize)
            return true;
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream *stream = context->streams[i];
        const int entries = avformat_index_get_entries_count(stream);
        // Only the last 16 index entries of each stream are checked.
        for (int n = entries - 1; n >= 0 && n >= entries - 16; --n) {
            const AVIndexEntry *entry = avformat_index_get_entry(stream, n);
            if (entry && entry->pos + entry->size > fileSize)
                return true;
        }
    }
    return false;
}

std::optional<double> StreamSeconds(const AVStream *stream, std::int64_t value)
{
    // AV_NOPTS_VALUE marks an unknown time.
    if (value == AV_NOPTS_VALUE)
        return std::nullopt;
    return static_cast<double>(value) * av_q2d(stream->time_base);
}

} // namespace

std::string AvErrorText(int code)
{
    // The buffer is zeroed, so the text ends even if av_strerror writes nothing.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

Packet::Packet() : m_packet(av_packet_alloc())
{
    // Throws rather than leave the Packet holding null.
    if (!m_packet)
        throw std::bad_alloc();
}

Packet::~Packet()
{
    av_packet_free(&m_packet);
}

Packet &Packet::operator=(Packet &&other) noexcept
{
    // The swap hands this packet to other, whose destructor then frees it.
    std::swap(m_packet, other.m_packet);
    return *this;
}

PacketFrame ReadPacketFrame(std::span<const unsigned char> bytes, std::optional<Packing> packing, ExtensionCheck check)
{
    PacketFrame frame;
    // The packing at the sync word must match the caller's, if one is given; otherwise the frame
    // stays empty.
    const std::optional<Packing> found = SyncPackingAt(bytes);
    if (!found || (packing && *found != *packing))
        return frame;
    const HeaderRead read = ReadFrameHeader(bytes, *found, true, check);
    // A partial header is still kept, but whole is set only for a valid header whose frame fits
    // the bytes.
    if (read.status != HeaderStatus::Valid && read.status != HeaderStatus::Partial)
        return frame;
    frame.header = read.header;
    frame.headerSize = read.header.fileSize;
    frame.whole =
        read.status == HeaderStatus::Valid && FrameTakes(read.header, static_cast<std::int64_t>(bytes.size()), bytes);
    return frame;
}

std::optional<double> PacketLength(const AVStream *stream, const AVPacket *packet)
{
    // The container's duration is used first. Otherwise the length comes from the DTS frame
    // header: 512 samples at 48000 Hz give about 0.0107 s.
    if (packet->duration > 0)
        return static_cast<double>(packet->duration) * av_q2d(stream->time_base);
    const std::span<const unsigned char> bytes(packet->data, static_cast<std::size_t>(std::max(packet->size, 0)));
    if (const PacketFrame frame = ReadPacketFrame(bytes, std::nullopt, ExtensionCheck::Deferred);
        frame.whole && frame.header.core.sampleRate > 0)
        return static_cast<double>(frame.header.core.samples) / frame.header.core.sampleRate;
    return std::nullopt;
}

Container::Demuxer::Demuxer(std::filesystem::path path) : m_path(std::move(path))
{
    open();
}

Container::Demuxer::~Demuxer()
{
    close();
}

void Container::Demuxer::close()
{
    // Each step allows for null, so close also serves the failure paths in open, where only part
    // has been set up.
    avformat_close_input(&m_context);
    if (m_io)
        av_freep(&m_io->buffer);
    avio_context_free(&m_io);
    m_file.reset();
}

// The container's bytes come through a descriptor of the Demuxer's own, in
// large reads. Nothing may be thrown through libavformat's C: errors are
// its codes.
int Container::Demuxer::Read(void *opaque, std::uint8_t *into, int count)
{
    const int fd = static_cast<Demuxer *>(opaque)->m_file->fd();
    for (;;) {
        // Retries when interrupted. A read of 0 bytes is end of file, and any other failure
        // becomes errno in libavformat's form.
        const ssize_t got = ::read(fd, into, static_cast<std::size_t>(count));
        if (got > 0)
            return static_cast<int>(got);
        if (got == 0)
            return AVERROR_EOF;
        if (errno != EINTR)
            return AVERROR(errno);
    }
}

std::int64_t Container::Demuxer::Seek(void *opaque, std::int64_t offset, int whence)
{
    const auto *demuxer = static_cast<Demuxer *>(opaque);
    if (whence == AVSEEK_SIZE)
        return demuxer->m_file->isRegular() ? demuxer->m_file->size() : AVERROR(ENOSYS);
    // The AVSEEK_FORCE bit is removed because lseek takes only the plain whence values.
    const off_t at = ::lseek(demuxer->m_file->fd(), offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

void Container::Demuxer::open()
{
    m_file = std::make_unique<InputFile>(m_path);
    ::posix_fadvise(m_file->fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    auto *buffer = static_cast<unsigned char *>(av_malloc(kReadBytes));
    // Read-only, with this Demuxer as the opaque pointer that Read and Seek get back.
    m_io = buffer ? avio_alloc_context(buffer, kReadBytes, 0, this, Read, nullptr, Seek) : nullptr;
    m_context = m_io ? avformat_alloc_context() : nullptr;
    // Until m_io owns the buffer, the buffer is freed here; after that, close frees it through
    // m_io.
    if (!m_context) {
        if (!m_io)
            av_free(buffer);
        close();
        throw std::bad_alloc();
    }
    m_context->pb = m_io;
    // Custom I/O tells libavformat not to close m_io itself; close does it.
    m_context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The name tells a format by its extension where its bytes do not.
    const int opened = avformat_open_input(&m_context, m_path.c_str(), nullptr, nullptr);
    if (opened < 0) {
        close();
        // Codes in the errno range become I/O errors. Any other code means the format was not
        // recognised.
        if (-opened <= kLargestErrno)
            throw IoError::FromErrno(-opened, m_path);
        throw MediaError::NotAContainer(AvErrorText(opened), m_path);
    }
    // A file read as text shown as a picture is turned down as no container.
    if (OneOf(m_context->iformat->name, kNoContainers)) {
        close();
        throw MediaError::NotAContainer(AvErrorText(AVERROR_INVALIDDATA), m_path);
    }
    const int found = avformat_find_stream_info(m_context, nullptr);
    if (found < 0) {
        close();
        throw MediaError::NotAContainer(AvErrorText(found), m_path);
    }
    // A context just opened, which start can use without opening again.
    m_fresh = true;
    m_stream = -1;
    m_formatName = m_context->iformat->name;
    // A failed size query gives 0, which CutShort takes as unknown.
    m_fileSize = m_context->pb ? std::max<std::int64_t>(avio_size(m_context->pb), 0) : 0;
    m_cutShort = CutShort(m_context, m_fileSize);

    std::vector<AudioTrack> tracks;
    const AVStream *video = nullptr;
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        const AVStream *stream = m_context->streams[i];
        const AVCodecParameters *codec = stream->codecpar;
        // The first video stream that is not cover art.
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && !video) {
            video = stream;
        }
        if (codec->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        AudioTrack track;
        // Tracks are numbered among audio streams only, so a:0 is the first audio stream whatever
        // its stream index.
        track.number = static_cast<int>(tracks.size());
        track.stream = static_cast<int>(i);
        track.codec = avcodec_get_name(codec->codec_id);
        if (const char *profile = avcodec_profile_name(codec->codec_id, codec->profile))
            track.profile = profile;
        track.channels = codec->ch_layout.nb_channels;
        char layout[128] = {};
        // A layout is written only when the channel order is known and can be described.
        if (codec->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC
            && av_channel_layout_describe(&codec->ch_layout, layout, sizeof layout) > 0) {
            track.layout = layout;
        }
        track.sampleRate = codec->sample_rate;
        track.language = Tag(stream->metadata, "language");
        track.title = Tag(stream->metadata, "title");
        track.startTime = StreamSeconds(stream, stream->start_time);
        // Only a positive duration is kept.
        if (stream->duration > 0)
            track.duration = StreamSeconds(stream, stream->duration);
        tracks.push_back(std::move(track));
    }
    m_hasVideo = video != nullptr;

    // Delays are counted from the first video frame, or else from the
    // container's first packet.
    std::optional<double> reference;
    if (video)
        reference = StreamSeconds(video, video->start_time);
    else if (m_context->start_time != AV_NOPTS_VALUE)
        reference = static_cast<double>(m_context->start_time) / AV_TIME_BASE;
    for (AudioTrack &track : tracks) {
        if (track.startTime && reference)
            track.delay = *track.startTime - *reference;
    }
    // Opened again, it must be the file it was; the tracks stay as they
    // were, and so do references to them.
    if (m_tracks.empty())
        m_tracks = std::move(tracks);
    else if (tracks != m_tracks)
        throw IoError::SourceChanged(m_path);
}

void Container::Demuxer::start(int stream)
{
    // After any read or seek, the file is opened again so reading starts from the beginning; the
    // first start after construction uses the fresh one.
    if (!m_fresh) {
        close();
        open();
    }
    m_fresh = false;
    choose(stream);
    // Counted on every start, seek and seekNear.
    ++m_moves;
}

void Container::Demuxer::choose(int stream)
{
    m_stream = stream;
    for (unsigned i = 0; i < m_context->nb_streams; ++i)
        m_context->streams[i]->discard = static_cast<int>(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

bool Container::Demuxer::read(Packet &packet)
{
    for (;;) {
        // The previous packet is released before each read. The loop also skips EAGAIN and packets
        // of other streams.
        av_packet_unref(packet.get());
        const int got = av_read_frame(m_context, packet.get());
        if (got == AVERROR(EAGAIN))
            continue;
        if (got == AVERROR_EOF) {
            // A file that was found cut short is reported as damaged at its end, once its packets
            // run out.
            if (m_cutShort) {
                throw MediaError::ContainerDamaged(m_fileSize, "The file ends before its container does", m_tracks,
                                                   m_path);
            }
            // The I/O error tells a failed read that ended the input from a true end of file.
            const int error = m_context->pb ? m_context->pb->error : 0;
            if (error < 0 && error != AVERROR_EOF) {
                if (-error <= kLargestErrno)
                    throw IoError::FromErrno(-error, m_path);
                throw MediaError::ContainerDamaged(position(), AvErrorText(error), m_tracks, m_path);
            }
            return false;
        }
        if (got < 0) {
            // EIO is reported as container damage, not as an I/O error.
            if (-got <= kLargestErrno && got != AVERROR(EIO))
                throw IoError::FromErrno(-got, m_path);
            throw MediaError::ContainerDamaged(position(), AvErrorText(got), m_tracks, m_path);
        }
        if (packet->stream_index == m_stream)
            return true;
    }
}

bool Container::Demuxer::seek(int stream, std::int64_t pts)
{
    ++m_moves;
    m_fresh = false;
    choose(stream);
    // Backward: seeks to the nearest keyframe at or before pts. Returns false when the seek fails.
    return av_seek_frame(m_context, stream, pts, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool Container::Demuxer::seekNear(double seconds)
{
    ++m_moves;
    m_fresh = false;
    // By the stream that a container's index is for most often, its video
    // (Matroska's cues, say), so that no more is read than it takes. Its
    // packets are let through for the while, as some formats seek by
    // reading them.
    int by = m_stream;
    // The first video stream that is not cover art, if there is one, or else the current stream.
    // With neither, by stays -1 and the seek fails.
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        const AVStream *stream = m_context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
            && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            by = static_cast<int>(i);
            break;
        }
    }
    if (by < 0)
        return false;
    AVStream *stream = m_context->streams[by];
    // The stream's discard setting is restored after the seek, so the choice made by choose still
    // holds.
    const AVDiscard discard = stream->discard;
    stream->discard = AVDISCARD_DEFAULT;
    // Seconds are truncated to AV_TIME_BASE units, then rescaled to the stream's time base. For
    // example, 2.5 s at 1/1000 gives 2500.
    const std::int64_t target =
        av_rescale_q(static_cast<std::int64_t>(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, stream->time_base);
    const int sought = av_seek_frame(m_context, by, target, AVSEEK_FLAG_BACKWARD);
    stream->discard = discard;
    return sought >= 0;
}

std::int64_t Container::Demuxer::bytesRead() const
{
    // Bytes read through the I/O context so far; 0 without one.
    return m_context->pb ? m_context->pb->bytes_read : 0;
}

std::int64_t Container::Demuxer::position() const
{
    return m_context->pb ? avio_tell(m_context->pb) : -1;
}

std::optional<double> Container::Demuxer::seconds(const AVPacket *packet) const
{
    // None when the packet has no pts.
    return StreamSeconds(m_context->streams[packet->stream_index], packet->pts);
}

std::string TrackText(const AudioTrack &track)
{
    // For example, "a:1 dts, 2 channels, 48000 Hz".
    std::string text = "a:" + std::to_string(track.number) + " " + track.codec;
    if (!track.profile.empty())
        text += " (" + track.profile + ")";
    if (!track.layout.empty())
        text += ", " + track.layout;
    else if (track.channels > 0)
        text += ", " + std::to_string(track.channels) + (track.channels == 1 ? " channel" : " channels");
    if (track.sampleRate > 0)
        text += ", " + std::to_string(track.sampleRate) + " Hz";
    if (!track.language.empty())
        text += ", " + track.language;
    if (!track.title.empty())
        text += ", \"" + track.title + "\"";
    return text;
}

// Every query is forwarded to the Demuxer, which opens the file at once.
Container::Container(std::filesystem::path path) : m_demuxer(std::make_unique<Demuxer>(std::move(path))) { }

Container::~Container() = default;

const std::filesystem::path &Container::path() const
{
    return m_demuxer->path();
}

const std::string &Container::formatName() const
{
    return m_demuxer->formatName();
}

std::int64_t Container::fileSize() const
{
    return m_demuxer->fileSize();
}

bool Container::hasVideo() const
{
    return m_demuxer->hasVideo();
}

const std::vector<AudioTrack> &Container::audioTracks() const
{
    return m_demuxer->tracks();
}

const AudioTrack &Container::dtsTrack(std::optional<int> number) const
{
    const std::vector<AudioTrack> &tracks = audioTracks();
    // A track given by number must exist and be DTS. Without a number, the first DTS track is
    // taken.
    if (number) {
        if (*number < 0 || *number >= static_cast<int>(tracks.size()))
            throw MediaError::NoSuchTrack(*number, tracks, path());
        const AudioTrack &track = tracks[static_cast<std::size_t>(*number)];
        if (!track.isDts())
            throw MediaError::NotDtsTrack(*number, tracks, path());
        return track;
    }
    const auto dts = std::find_if(tracks.begin(), tracks.end(), [](const AudioTrack &t) { return t.isDts(); });
    if (dts == tracks.end())
        throw MediaError::NoDtsTrack(tracks, path());
    return *dts;
}

std::optional<std::string> ProbeContainer(const std::filesystem::path &path)
{
    InputFile file(path);
    // The padding after the probed bytes stays zero, as libavformat's probe needs.
    std::vector<unsigned char> head(kProbeBytes + AVPROBE_PADDING_SIZE, 0);
    const std::size_t got = file.readAt(0, head.data(), kProbeBytes);
    const std::string name = path.string();
    AVProbeData probe = {};
    probe.filename = name.c_str();
    probe.buf = head.data();
    probe.buf_size = static_cast<int>(got);
    int score = 0;
    // The file is flagged as opened, so formats that need a seekable input may be guessed.
    const AVInputFormat *format = av_probe_input_format3(&probe, 1, &score);
    // A guess from the file's name or a few bytes alone is no container.
    if (!format || score <= AVPROBE_SCORE_RETRY)
        return std::nullopt;
    // Formats the core reads itself, and text files, give no container name.
    if (OneOf(format->name, kCoreFormats) || OneOf(format->name, kNoContainers))
        return std::nullopt;
    return format->name;
}

} // namespace quarnel
