// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/mediaerror.h"

#include <cstdio>
#include <utility>

namespace quarnel {

namespace {

// "Its audio tracks: a:0 ac3, 5.1, 48000 Hz, eng; a:1 ...", or that it has none.
Message TrackList(const std::vector<AudioTrack> &tracks)
{
    if (tracks.empty())
        return {MessageId::NoAudioTrack, {}};
    std::string text;
    for (std::size_t i = 0; i < tracks.size(); ++i)
        text += (i > 0 ? "; " : "") + TrackText(tracks[i]);
    return {tracks.size() == 1 ? MessageId::AudioTrack : MessageId::AudioTracks, {text}};
}

MessageArg Seconds(const std::optional<double> &seconds)
{
    if (!seconds)
        return std::string("?");
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", *seconds);
    return std::string(text);
}

} // namespace

MediaError::MediaError(Message message, std::filesystem::path path, std::vector<AudioTrack> tracks)
    : IoError(std::move(message), std::move(path))
    , m_tracks(std::move(tracks))
{
}

MediaError MediaError::NotAContainer(std::string reason, std::filesystem::path path)
{
    MediaError error({MessageId::NotAContainer, {}}, std::move(path));
    error.withDetail({MessageId::Other, {std::move(reason)}});
    return error;
}

MediaError MediaError::NoDtsTrack(std::vector<AudioTrack> tracks, std::filesystem::path path)
{
    MediaError error({MessageId::NoDtsTrack, {}}, std::move(path), std::move(tracks));
    error.withDetail(TrackList(error.m_tracks));
    return error;
}

MediaError MediaError::NoSuchTrack(int number, std::vector<AudioTrack> tracks, std::filesystem::path path)
{
    const auto count = static_cast<std::int64_t>(tracks.size());
    MediaError error({MessageId::NoSuchTrack, {std::int64_t{number}, count}}, std::move(path), std::move(tracks));
    error.withDetail(TrackList(error.m_tracks));
    return error;
}

MediaError MediaError::NotDtsTrack(int number, std::vector<AudioTrack> tracks, std::filesystem::path path)
{
    MediaError error({MessageId::NotDtsTrack, {std::int64_t{number}}}, std::move(path), std::move(tracks));
    error.withDetail(TrackList(error.m_tracks));
    return error;
}

MediaError MediaError::ContainerDamaged(std::int64_t position, std::string reason, std::vector<AudioTrack> tracks,
                                        std::filesystem::path path)
{
    MediaError error({MessageId::ContainerDamaged, {position}}, std::move(path), std::move(tracks));
    error.withDetail({MessageId::Other, {std::move(reason)}});
    return error;
}

MediaError MediaError::DamagedPacket(const PacketPlace &packet, std::int64_t frameSize, std::filesystem::path path)
{
    Message message{frameSize == 0 ? MessageId::DamagedPacket : MessageId::PacketSizeDiffers,
                    {packet.number, Seconds(packet.time),
                     packet.position >= 0 ? MessageArg{packet.position} : MessageArg{std::string("?")}}};
    if (frameSize != 0) {
        message.args.emplace_back(packet.size);
        message.args.emplace_back(frameSize);
    }
    MediaError error(std::move(message), std::move(path));
    error.m_packet = packet;
    return error;
}

} // namespace quarnel
