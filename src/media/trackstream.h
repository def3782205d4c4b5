// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/container.h"
#include "stream/frameindex.h"
#include "stream/messages.h"
#include "stream/streamsource.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quarnel {

// The container and track that a stream opened by OpenTrackStream() comes from.
struct TrackOrigin
{
    std::string format; // libavformat's name of the container's format
    bool hasVideo = false;
    AudioTrack track;
    // Seconds, as the track's packets' times tell: its first packet's time,
    // and where its last one ends; none where they have no times.
    std::optional<double> firstTime, endTime;
};

// Opens the DTS track of a container (by number, or else its first DTS
// track) and measures its every frame, as a stream that jobs read as they
// read a file: through the container's one descriptor, safe from several
// threads at once, offsets the track's stream's. Fails with IoError: the
// system's, MediaError's, or UnmeasuredFrames for a track without a valid
// frame.
std::shared_ptr<const StreamSource> OpenTrackStream(const std::filesystem::path &path, std::optional<int> number,
                                                    MeasureOptions options = {});

// Where a stream opened by OpenTrackStream() comes from; none for others.
std::optional<TrackOrigin> OriginOf(const StreamSource &source);

// The milliseconds from where before's track ends to where after's starts,
// as their packets' times tell, where both are streams opened by
// OpenTrackStream() and after starts later than before ends by more than
// times kept to the millisecond miss by; none otherwise (streams that
// overlap, or each from 0, have no gap between them). A SeamGapFinder.
std::optional<double> TrackGapMilliseconds(const StreamSource &before, const StreamSource &after);

// The packet of the container that holds byte offset of a stream opened by
// OpenTrackStream(); none for other streams, or past its end.
std::optional<PacketPlace> PacketAt(const StreamSource &source, std::int64_t offset);

// "in packet 50 at 1.067 s (byte 123456 of the container)": where a packet lies.
Message PacketMessage(const PacketPlace &packet);

// "starts 120 ms after the video": a track's delay (AudioTrack::delay),
// counted from its container's first video frame or, without video, from
// its first packet.
Message DelayMessage(double delay, bool hasVideo);

// Makes libavformat and libavcodec say nothing on standard error: their
// failures reach the caller as errors. For front ends, once.
void QuietLibavLog();

} // namespace quarnel
