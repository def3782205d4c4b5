// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/container.h"
#include "stream/ioerror.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarnel {

// An IoError about a container: its message (NotAContainer, NoDtsTrack,
// NoSuchTrack, NotDtsTrack, ContainerDamaged, DamagedPacket or
// PacketSizeDiffers) with its arguments and the audio tracks found (listed
// in its detail where they explain it), and for a damaged packet the packet.
class MediaError : public IoError
{
public:
    // reason: libavformat's own words, kept as detail().
    static MediaError NotAContainer(std::string reason, std::filesystem::path path);
    static MediaError NoDtsTrack(std::vector<AudioTrack> tracks, std::filesystem::path path);
    static MediaError NoSuchTrack(int number, std::vector<AudioTrack> tracks, std::filesystem::path path);
    static MediaError NotDtsTrack(int number, std::vector<AudioTrack> tracks, std::filesystem::path path);
    static MediaError ContainerDamaged(std::int64_t position, std::string reason, std::vector<AudioTrack> tracks,
                                       std::filesystem::path path);
    // A packet that does not hold exactly one frame: frameSize is what its
    // header gives, 0 where it has no valid header.
    static MediaError DamagedPacket(const PacketPlace &packet, std::int64_t frameSize, std::filesystem::path path);

    const std::vector<AudioTrack> &tracks() const noexcept { return m_tracks; }
    const std::optional<PacketPlace> &packet() const noexcept { return m_packet; }

private:
    MediaError(Message message, std::filesystem::path path, std::vector<AudioTrack> tracks = {});

    std::vector<AudioTrack> m_tracks;
    std::optional<PacketPlace> m_packet;
};

} // namespace quarnel
