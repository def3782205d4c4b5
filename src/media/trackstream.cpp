// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/trackstream.h"

#include "media/demuxer.h"
#include "media/tracksource.h"
#include "stream/file.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace quarnel {

namespace {

// A track's bytes as a stream's: the container is read by one thread at a
// time, and kept open as long as the stream is.
class TrackBytes : public ByteSource
{
public:
    // m_container is declared before m_source, so it is set first and the TrackSource is built on
    // the container this object now owns.
    TrackBytes(std::unique_ptr<Container> container, const AudioTrack &track)
        : m_container(std::move(container))
        , m_source(*m_container, track)
    {
    }

    std::int64_t size() const override
    {
        // Reading may learn the track's end and change the size, so even this const query waits
        // for any read in progress.
        const std::lock_guard lock(m_mutex);
        return m_source.size();
    }
    const std::filesystem::path &path() const override { return m_container->path(); }
    std::size_t readAt(std::int64_t offset, unsigned char *into, std::size_t count) override
    {
        const std::lock_guard lock(m_mutex);
        return m_source.readAt(offset, into, count);
    }

    // Finding the packet may read and seek the shared container, so it locks like readAt.
    std::optional<PacketPlace> packetAt(std::int64_t offset)
    {
        const std::lock_guard lock(m_mutex);
        return m_source.packetAt(offset);
    }

    // Hands out the source without the lock; OpenTrackStream uses it to measure before the stream
    // is shared with anyone.
    TrackSource &source() { return m_source; }
    TrackOrigin origin() const
    {
        const std::lock_guard lock(m_mutex);
        return {m_container->formatName(), m_container->hasVideo(), m_source.track(), m_source.firstTime(),
                m_source.endTime()};
    }

private:
    std::unique_ptr<Container> m_container;
    TrackSource m_source;
    // Mutable so the const size() and origin() can lock it too.
    mutable std::mutex m_mutex;
};

// Drops every message libav would log.
void Quiet(void *, int, const char *, std::va_list) { }

} // namespace

std::shared_ptr<const StreamSource> OpenTrackStream(const std::filesystem::path &path, std::optional<int> number,
                                                    MeasureOptions options)
{
    const std::optional<FileIdentity> identity = IdentityOf(path);
    auto container = std::make_unique<Container>(path);
    const AudioTrack track = container->dtsTrack(number);
    auto bytes = std::make_unique<TrackBytes>(std::move(container), track);
    TrackSource &source = bytes->source();
    // Progress goes to the source, in bytes of the container, because the track's size is not
    // known while measuring. MeasureTrack gets none of its own, and the source's is cleared
    // afterwards so later reads report nothing.
    source.setProgress(options.progress); // told in bytes of the container
    options.progress = {};
    FrameIndex index = MeasureTrack(source, std::move(options));
    source.setProgress({});
    // The file's identity before it was opened: a file put in its place
    // meanwhile is found changed when a job ends.
    return std::make_shared<const StreamSource>(path, std::move(bytes), std::move(index),
                                                identity.value_or(FileIdentity{}));
}

std::optional<TrackOrigin> OriginOf(const StreamSource &source)
{
    // Only sources backed by a container track have an origin; a plain file gives none.
    if (const auto *track = dynamic_cast<const TrackBytes *>(&source.bytes()))
        return track->origin();
    return std::nullopt;
}

std::optional<double> TrackGapMilliseconds(const StreamSource &before, const StreamSource &after)
{
    const std::optional<TrackOrigin> a = OriginOf(before), b = OriginOf(after);
    if (!a || !b || !a->endTime || !b->firstTime)
        return std::nullopt;
    // For example, a track ending at 10.000 s followed by one starting at 10.050 s gives 50 ms.
    // Gaps within the packet time tolerance, or overlaps, give none.
    const double gap = *b->firstTime - *a->endTime;
    if (gap <= kPacketTimeTolerance)
        return std::nullopt;
    return gap * 1000;
}

std::optional<PacketPlace> PacketAt(const StreamSource &source, std::int64_t offset)
{
    if (auto *track = dynamic_cast<TrackBytes *>(&source.bytes()))
        return track->packetAt(offset);
    return std::nullopt;
}

Message PacketMessage(const PacketPlace &packet)
{
    // A packet without a time shows "?", as one without a position does.
    std::string time = "?";
    if (packet.time) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", *packet.time);
        time = text;
    }
    return {MessageId::PacketPlace,
            {packet.number, time, packet.position >= 0 ? MessageArg{packet.position} : MessageArg{std::string("?")}}};
}

Message DelayMessage(double delay, bool afterVideo)
{
    // Rounded to milliseconds; a delay of -0.0424 s gives -42, reported as 42 ms before the video.
    const std::int64_t ms = std::llround(delay * 1000);
    if (!afterVideo)
        return {MessageId::DelayAfterStart, {ms}};
    return {ms < 0 ? MessageId::DelayBeforeVideo : MessageId::DelayAfterVideo, {ms < 0 ? -ms : ms}};
}

void QuietLibavLog()
{
    // Sets the callback for the whole process, silencing libav's log for every container opened
    // afterwards.
    av_log_set_callback(Quiet);
}

} // namespace quarnel
