// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/tracksource.h"

#include "media/demuxer.h"
#include "media/mediaerror.h"
#include "stream/framewalk.h"
#include "stream/ioerror.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quarnel {

namespace {

// Packets held behind the newest: a frame walk steps back a frame or two,
// and measuring starts over at byte 0 once, after its first 64 KiB.
constexpr std::int64_t kHeldBytes = std::int64_t{1} << 20;
// Reading on for a jump ahead shorter than this costs less than a seek.
constexpr std::int64_t kReadOnUpTo = std::int64_t{16} << 20;
// Bytes of the stream between seek points.
constexpr std::int64_t kSeekPointEvery = std::int64_t{1} << 20;
// Packets that hold no single whole frame, named without reading again.
constexpr std::size_t kIrregularKept = 1000;
// Progress is told about this often, in bytes of the container.
constexpr std::int64_t kProgressStep = std::int64_t{1} << 20;

} // namespace

struct TrackSource::Held
{
    Packet packet;
    std::int64_t offset = 0;
    std::int64_t number = 0;
    std::int64_t end() const { return offset + packet->size; }
};

TrackSource::TrackSource(Container &container, const AudioTrack &track) : m_container(container), m_track(track)
{
    // A track's bytes are the container's, less what holds them; twice
    // those leaves room for a track whose frames the container keeps
    // shortened (Matroska's header stripping).
    const std::int64_t file = container.fileSize();
    m_bound = file > 0 ? 2 * file + (std::int64_t{1} << 20) : std::numeric_limits<std::int64_t>::max() / 4;
}

TrackSource::~TrackSource() = default;

std::int64_t TrackSource::size() const
{
    return m_size ? *m_size : m_bound;
}

const std::filesystem::path &TrackSource::path() const
{
    return m_container.path();
}

std::size_t TrackSource::readAt(std::int64_t offset, unsigned char *into, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t at = offset + static_cast<std::int64_t>(done);
        if (at < 0 || at >= size() || !hold(at))
            break;
        const Held &held = heldAt(at);
        const std::span<const unsigned char> bytes = held.packet.bytes();
        const auto from = static_cast<std::size_t>(at - held.offset);
        const std::size_t n = std::min(count - done, bytes.size() - from);
        std::memcpy(into + done, bytes.data() + from, n);
        done += n;
    }
    return done;
}

std::optional<PacketPlace> TrackSource::packetAt(std::int64_t offset)
{
    if (offset < 0)
        return std::nullopt;
    const auto irregular = std::upper_bound(m_irregular.begin(), m_irregular.end(), offset,
                                            [](std::int64_t o, const PacketPlace &p) { return o < p.offset; });
    if (irregular != m_irregular.begin() && offset < std::prev(irregular)->offset + std::prev(irregular)->size)
        return *std::prev(irregular);
    if (offset >= size() || !hold(offset))
        return std::nullopt;
    return placeOf(heldAt(offset));
}

const TrackSource::Held &TrackSource::heldAt(std::int64_t offset) const
{
    return *std::prev(std::upper_bound(m_held.begin(), m_held.end(), offset,
                                       [](std::int64_t o, const Held &h) { return o < h.offset; }));
}

PacketPlace TrackSource::placeOf(const Held &held) const
{
    return {held.number, held.offset, held.packet->size, held.packet->pos,
            m_container.demuxer().seconds(held.packet.get())};
}

// Makes a held packet hold the byte at offset; false past the track's end.
bool TrackSource::hold(std::int64_t offset)
{
    if (!m_held.empty() && offset >= m_heldStart && offset < m_heldEnd)
        return true;
    if (m_size && offset >= *m_size)
        return false;
    const bool readOn = m_positioned && m_moves == m_container.demuxer().moves() && offset >= m_heldEnd
        && offset - m_heldEnd <= kReadOnUpTo;
    if (!readOn)
        reposition(offset);
    while (m_heldEnd <= offset) {
        if (!readNext())
            return false;
    }
    return true;
}

void TrackSource::reposition(std::int64_t offset)
{
    const auto after = std::upper_bound(m_seekPoints.begin(), m_seekPoints.end(), offset,
                                        [](std::int64_t o, const SeekPoint &p) { return o < p.offset; });
    const SeekPoint *point = after == m_seekPoints.begin() ? nullptr : &*std::prev(after);
    const bool positioned = m_positioned && m_moves == m_container.demuxer().moves() && offset >= m_heldEnd;
    if (positioned && (!point || point->offset <= m_heldEnd))
        return; // reading on from here is as near
    if (point && point->offset > 0 && seekTo(*point))
        return;
    restart();
}

void TrackSource::restart()
{
    Container::Demuxer &demuxer = m_container.demuxer();
    demuxer.start(m_track.stream);
    m_moves = demuxer.moves();
    m_held.clear();
    m_heldStart = m_heldEnd = m_heldBytes = 0;
    m_nextNumber = 0;
    m_positioned = true;
}

// Seeks to before the point's packet and reads on to it: the packet of its
// time, size and position, which seek points are chosen to tell apart.
bool TrackSource::seekTo(const SeekPoint &point)
{
    Container::Demuxer &demuxer = m_container.demuxer();
    m_positioned = false;
    if (!demuxer.seek(m_track.stream, point.pts))
        return false;
    m_moves = demuxer.moves();
    Packet packet;
    while (demuxer.read(packet)) {
        if (packet->pts == point.pts && packet->size == point.size
            && (point.position < 0 || packet->pos == point.position)) {
            m_held.clear();
            m_heldStart = m_heldEnd = point.offset;
            m_heldBytes = 0;
            m_nextNumber = point.number;
            m_positioned = true;
            push(std::move(packet));
            return true;
        }
        if (packet->pts != AV_NOPTS_VALUE && packet->pts > point.pts)
            return false;
    }
    return false;
}

bool TrackSource::readNext()
{
    Container::Demuxer &demuxer = m_container.demuxer();
    Packet packet;
    for (;;) {
        if (!demuxer.read(packet)) {
            m_size = m_heldEnd; // read from the first packet on: the track's end
            return false;
        }
        if (packet->size > 0)
            break;
        ++m_nextNumber; // a packet of no bytes adds none to the stream
    }
    push(std::move(packet));
    return true;
}

void TrackSource::push(Packet packet)
{
    Container::Demuxer &demuxer = m_container.demuxer();
    const std::int64_t size = packet->size;
    if (!m_size && m_heldEnd + size > m_bound) {
        throw MediaError::ContainerDamaged(demuxer.position(), "The track holds more bytes than could be read",
                                           m_container.audioTracks(), path());
    }
    Held held{std::move(packet), m_heldEnd, m_nextNumber};
    if (held.offset >= m_seen) { // the first time through these bytes
        note(placeOf(held), held.packet);
        m_seen = held.end();
    }
    m_heldEnd = held.end();
    m_heldBytes += size;
    ++m_nextNumber;
    m_held.push_back(std::move(held));
    // Let go of the oldest packets now and then, many at once.
    if (m_heldBytes > 2 * kHeldBytes) {
        auto keep = m_held.begin();
        while (m_heldBytes - keep->packet->size >= kHeldBytes) {
            m_heldBytes -= keep->packet->size;
            ++keep;
        }
        m_held.erase(m_held.begin(), keep);
    }
    m_heldStart = m_held.front().offset;

    if (m_progress) {
        const std::int64_t position = demuxer.position();
        if (position - m_reported >= kProgressStep || position < m_reported) {
            m_reported = position;
            m_progress(position, m_container.fileSize());
        }
    }
}

// Remembers where a packet first read lies: one a mebibyte of the stream as
// a point to seek to, where its time is later than the last point's, and
// those that hold no single whole frame, where damage is; and the span of
// the packets' times.
void TrackSource::note(const PacketPlace &place, const Packet &packet)
{
    const std::int64_t pts = packet->pts;
    if (pts != AV_NOPTS_VALUE
        && (m_seekPoints.empty()
            || (place.offset - m_seekPoints.back().offset >= kSeekPointEvery && pts > m_seekPoints.back().pts))) {
        m_seekPoints.push_back({place.offset, place.number, pts, place.position, place.size});
    }
    const PacketFrame frame = ReadPacketFrame(packet.bytes(), m_packing, ExtensionCheck::Deferred);
    if (frame.whole) {
        if (!m_packing)
            m_packing = frame.header.packing;
    } else if (m_irregular.size() < kIrregularKept) {
        m_irregular.push_back(place);
    }
    if (!place.time)
        return;
    if (!m_firstTime)
        m_firstTime = place.time;
    const double length = PacketLength(m_container.demuxer().stream(m_track.stream), packet.get()).value_or(0);
    m_endTime = std::max(m_endTime.value_or(*place.time + length), *place.time + length);
}

FrameIndex MeasureTrack(TrackSource &source, MeasureOptions options)
{
    if (!source.sizeKnown())
        options.full = true; // samples spread over a size not yet known would miss
    std::optional<FrameIndex> index = MeasureHeaders(source, options);
    if (!index)
        throw IoError::UnmeasuredFrames(source.path());
    return std::move(*index);
}

} // namespace quarnel
