// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/mediaerror.h"

#include <cstdio>
#include <utility>

namespace quarnel {

namespace {

// "; its audio tracks: a:0 ac3, 5.1, 48000 Hz, eng; a:1 ...", or that it
// has none.
std::string TrackList(const std::vector<AudioTrack> &tracks)
{
    if (tracks.empty())
        return "; it has no audio track";
    std::string text = tracks.size() == 1 ? "; its audio track: " : "; its audio tracks: ";
    for (std::size_t i = 0; i < tracks.size(); ++i)
        text += (i > 0 ? "; " : "") + TrackText(tracks[i]);
    return text;
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

} // namespace

MediaError::MediaError(IoErrorKind kind, const std::string &message, std::filesystem::path path, std::int64_t number,
                       std::int64_t limit)
    : IoError(kind, message, std::move(path), number, limit)
{
}

MediaError MediaError::NotAContainer(std::string reason, std::filesystem::path path)
{
    MediaError error(IoErrorKind::NotAContainer, "Neither a DTS stream nor a container that holds one",
                     std::move(path));
    error.withDetail(std::move(reason));
    return error;
}

MediaError MediaError::NoDtsTrack(std::vector<AudioTrack> tracks, std::filesystem::path path)
{
    MediaError error(IoErrorKind::NoDtsTrack, "The container holds no DTS track" + TrackList(tracks), std::move(path));
    error.m_tracks = std::move(tracks);
    return error;
}

MediaError MediaError::NoSuchTrack(int number, std::vector<AudioTrack> tracks, std::filesystem::path path)
{
    const auto count = static_cast<std::int64_t>(tracks.size());
    MediaError error(IoErrorKind::NoSuchTrack,
                     "The container has no audio track " + std::to_string(number) + TrackList(tracks), std::move(path),
                     number, count);
    error.m_tracks = std::move(tracks);
    return error;
}

MediaError MediaError::NotDtsTrack(int number, std::vector<AudioTrack> tracks, std::filesystem::path path)
{
    MediaError error(IoErrorKind::NotDtsTrack,
                     "Audio track " + std::to_string(number) + " is not DTS" + TrackList(tracks), std::move(path),
                     number);
    error.m_tracks = std::move(tracks);
    return error;
}

MediaError MediaError::ContainerDamaged(std::int64_t position, std::string reason, std::vector<AudioTrack> tracks,
                                        std::filesystem::path path)
{
    MediaError error(IoErrorKind::ContainerDamaged,
                     "The container is damaged or cut short at byte " + std::to_string(position) + TrackList(tracks),
                     std::move(path), position);
    error.withDetail(std::move(reason));
    error.m_tracks = std::move(tracks);
    return error;
}

MediaError MediaError::DamagedPacket(const PacketPlace &packet, std::int64_t frameSize, std::filesystem::path path)
{
    std::string where = "packet " + std::to_string(packet.number);
    if (packet.time)
        where += " at " + Seconds(*packet.time);
    if (packet.position >= 0)
        where += " (byte " + std::to_string(packet.position) + ")";
    const std::string what = frameSize == 0
        ? " has no valid DTS frame header"
        : " holds " + std::to_string(packet.size) + " bytes, but its frame header gives " + std::to_string(frameSize);
    MediaError error(IoErrorKind::DamagedPacket, "The DTS " + where + what, std::move(path), packet.position,
                     frameSize);
    error.setSize(packet.size);
    error.m_packet = packet;
    return error;
}

} // namespace quarnel
