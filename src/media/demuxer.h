// SPDX-License-Identifier: GPL-3.0-or-later
// libavformat behind a Container: for src/media's own files only.
#pragma once

#include "media/container.h"
#include "stream/file.h"
#include "stream/frameheader.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace quarnel {

// An AVPacket that frees itself.
class Packet
{
public:
    Packet();
    ~Packet();
    Packet(Packet &&other) noexcept : m_packet(other.m_packet) { other.m_packet = nullptr; }
    Packet &operator=(Packet &&other) noexcept;
    Packet(const Packet &) = delete;
    Packet &operator=(const Packet &) = delete;

    AVPacket *get() const { return m_packet; }
    AVPacket *operator->() const { return m_packet; }
    std::span<const unsigned char> bytes() const
    {
        return {m_packet->data, static_cast<std::size_t>(std::max(m_packet->size, 0))};
    }

private:
    AVPacket *m_packet;
};

class Container::Demuxer
{
public:
    explicit Demuxer(std::filesystem::path path);
    ~Demuxer();

    const std::filesystem::path &path() const { return m_path; }
    const std::string &formatName() const { return m_formatName; }
    std::int64_t fileSize() const { return m_fileSize; }
    bool hasVideo() const { return m_hasVideo; }
    const std::vector<AudioTrack> &tracks() const { return m_tracks; }
    AVFormatContext *context() const { return m_context; }
    AVStream *stream(int index) const { return m_context->streams[index]; }

    // Puts the reading at the start of the container, with only stream's
    // packets to be read. Reads the container's header again when reading
    // has moved on since it was opened.
    void start(int stream);
    // The chosen stream's next packet; false at the end of the container.
    // A read that fails otherwise is ContainerDamaged.
    bool read(Packet &packet);
    // Moves the reading to before stream's packet at pts (in the stream's
    // time base), with only stream's packets to be read on; false where the
    // container cannot.
    bool seek(int stream, std::int64_t pts);
    // Moves the reading to before the container's packets at seconds, by
    // its index where it has one; false where it cannot.
    bool seekNear(double seconds);

    // Counts every start() and seek(), so that a reader can tell whether
    // the reading is still where it left it.
    std::uint64_t moves() const { return m_moves; }
    // The container's bytes read since it was last opened, and where
    // reading stands in it.
    std::int64_t bytesRead() const;
    std::int64_t position() const;

    // The packet's time in seconds, where it has one.
    std::optional<double> seconds(const AVPacket *packet) const;

private:
    void open();
    void close();
    void choose(int stream);
    static int Read(void *opaque, std::uint8_t *into, int count);
    static std::int64_t Seek(void *opaque, std::int64_t offset, int whence);

    std::filesystem::path m_path;
    std::unique_ptr<InputFile> m_file;
    AVIOContext *m_io = nullptr;
    AVFormatContext *m_context = nullptr;
    std::string m_formatName;
    std::int64_t m_fileSize = 0;
    bool m_hasVideo = false;
    std::vector<AudioTrack> m_tracks;
    int m_stream = -1;
    bool m_fresh = false;    // nothing read since it was opened
    bool m_cutShort = false; // the file ends before its container
    std::uint64_t m_moves = 0;
};

// Seconds by which packets' times may miss their frames' lengths:
// Matroska keeps them in milliseconds.
inline constexpr double kPacketTimeTolerance = 0.0015;

// The libavutil text of an error code.
std::string AvErrorText(int code);

// Whether the packet's bytes are one frame: a valid header, in packing if
// given, whose frame is the whole packet (or the packet that frame and zeros
// after it). Gives the header, or the size a valid header gives (0 for
// none) where the packet is no frame.
struct PacketFrame
{
    bool whole = false;
    FrameHeader header;
    std::int64_t headerSize = 0;
};
PacketFrame ReadPacketFrame(std::span<const unsigned char> bytes, std::optional<Packing> packing, ExtensionCheck check);

// Seconds that a packet of stream plays: as the container tells, or else as
// the header of the frame it holds does; none where neither tells.
std::optional<double> PacketLength(const AVStream *stream, const AVPacket *packet);

} // namespace quarnel
