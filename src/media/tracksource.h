// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/container.h"
#include "stream/bytesource.h"
#include "stream/frameindex.h"
#include "stream/progress.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace quarnel {

class Packet;

// A DTS track of a container as a stream: its packets' bytes back to back,
// the bytes a stream copy (ffmpeg -map 0:a:N -c copy -f dts) writes. So the
// core measures, checks and copies its frames as those of a file; offsets
// are the stream's, and packetAt() names the packet an offset lies in.
//
// Reading forwards streams the container's packets, holding the last
// mebibyte or so of them for the short steps back a frame walk takes.
// Reading elsewhere seeks by time, to a packet remembered as a seek point.
//
// Its size is known once the whole track has been read; until then size()
// is a bound that the track's bytes do not reach, and reads end short where
// the track does (measure it with MeasureTrack()).
class TrackSource : public ByteSource
{
public:
    // Reads track of the container, which must outlive it and which it
    // moves about in as it reads.
    TrackSource(Container &container, const AudioTrack &track);
    ~TrackSource() override;
    TrackSource(const TrackSource &) = delete;
    TrackSource &operator=(const TrackSource &) = delete;

    std::int64_t size() const override;
    const std::filesystem::path &path() const override;
    // Fails with IoError where the container cannot be read (ContainerDamaged).
    std::size_t readAt(std::int64_t offset, unsigned char *into, std::size_t count) override;

    const AudioTrack &track() const { return m_track; }
    // Whether size() is the track's, its every packet having been read.
    bool sizeKnown() const { return m_size.has_value(); }

    // The packet whose bytes include offset; reads the container to find it
    // where it is neither among the packets held nor among those that held
    // no single whole frame. None past the track's end.
    std::optional<PacketPlace> packetAt(std::int64_t offset);

    // Seconds: the time of the track's first packet read, and where the
    // latest-timed packet read ends (its time and length); none until a
    // packet with a time is read. Once the size is known, the track's span
    // as its packets' times tell.
    std::optional<double> firstTime() const { return m_firstTime; }
    std::optional<double> endTime() const { return m_endTime; }

    // Told the container's bytes read so far and its size, as packets are
    // read: a progress that means something before the track's size is
    // known. It may throw to cancel.
    void setProgress(ProgressCallback progress) { m_progress = std::move(progress); }

private:
    struct Held;
    struct SeekPoint
    {
        std::int64_t offset;
        std::int64_t number;
        std::int64_t pts;
        std::int64_t position;
        std::int64_t size;
    };

    bool hold(std::int64_t offset);
    const Held &heldAt(std::int64_t offset) const;
    bool readNext();
    void push(Packet packet);
    void restart();
    bool seekTo(const SeekPoint &point);
    void reposition(std::int64_t offset);
    void note(const PacketPlace &place, const Packet &packet);
    PacketPlace placeOf(const Held &held) const;

    Container &m_container;
    AudioTrack m_track;
    std::int64_t m_bound;
    std::optional<std::int64_t> m_size;
    ProgressCallback m_progress;
    std::int64_t m_reported = 0;

    // Packets in a row, from the one at m_heldStart on; none before reading.
    std::vector<Held> m_held;
    std::int64_t m_heldStart = 0, m_heldEnd = 0, m_heldBytes = 0;
    std::int64_t m_nextNumber = 0;        // of the packet after the held ones
    std::uint64_t m_moves = 0;            // the container's, when it last read for this source
    bool m_positioned = false;            // reading on gives the packet after the held ones
    std::int64_t m_seen = 0;              // the stream's bytes read through at least once
    std::vector<SeekPoint> m_seekPoints;  // in the order of their offsets
    std::vector<PacketPlace> m_irregular; // packets seen that hold no single whole frame
    std::optional<Packing> m_packing;
    std::optional<double> m_firstTime, m_endTime;
};

// Measures the track's frames as FrameIndex::Measure measures a file's:
// every frame read where the track's size is not yet known. Fails with
// UnmeasuredFrames where the track holds no valid frame header, and as the
// source's reads fail.
FrameIndex MeasureTrack(TrackSource &source, MeasureOptions options = {});

} // namespace quarnel
