// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarnel {

// One audio track of a container, as its header and first packets tell.
struct AudioTrack
{
    int number = 0;       // among the audio tracks, counted as ffprobe's a:N
    int stream = 0;       // among all of the container's streams
    std::string codec;    // libavcodec's name: "dts", "ac3", "truehd", ...
    std::string profile;  // "DTS", "DTS-HD MA", ...; empty where none is told
    int channels = 0;     // 0 where not told
    std::string layout;   // "5.1(side)"; empty where not told
    int sampleRate = 0;   // Hz; 0 where not told
    std::string language; // as tagged ("eng"); empty where untagged
    std::string title;
    std::optional<double> startTime; // seconds: its first packet's, as ffprobe's start_time
    std::optional<double> duration;  // seconds, where the container tells
    // Seconds from the container's first video frame (or, without video,
    // its first packet) to the track's first packet; negative where the
    // track starts before it.
    std::optional<double> delay;

    bool isDts() const { return codec == "dts"; }

    bool operator==(const AudioTrack &) const = default;
};

// Where a packet of a track lies: in the container, and in the track's
// stream (its frames' bytes back to back, as a stream copy writes them).
struct PacketPlace
{
    std::int64_t number = 0;    // the track's packets before it
    std::int64_t offset = 0;    // of its first byte in the track's stream
    std::int64_t size = 0;      // bytes
    std::int64_t position = -1; // of it in the container, as ffprobe's pos; -1 where not told
    std::optional<double> time; // seconds, as ffprobe's pts_time; none where not told

    bool operator==(const PacketPlace &) const = default;
};

// "a:1 dts (DTS-HD MA), 7.1, 48000 Hz, eng, "Commentary"": how messages in
// English list a track.
std::string TrackText(const AudioTrack &track);

// A file that libavformat demultiplexes (Matroska, MPEG transport and
// program streams, MP4, AVI, ...), open for reading its DTS tracks. It
// reads through one descriptor, which the track sources, estimates and
// extractions of src/media share: one of them at a time, one thread.
class Container
{
public:
    // Opens the file and reads as much of it as it takes to know its
    // streams. Fails with IoError: the system's errors ("File not found"),
    // or NotAContainer (a MediaError).
    explicit Container(std::filesystem::path path);
    ~Container();
    Container(const Container &) = delete;
    Container &operator=(const Container &) = delete;

    const std::filesystem::path &path() const;
    // libavformat's name of the format: "matroska,webm", "mpegts", "mpeg",
    // "mov,mp4,m4a,3gp,3g2,mj2", "avi", ...
    const std::string &formatName() const;
    std::int64_t fileSize() const;
    bool hasVideo() const;
    const std::vector<AudioTrack> &audioTracks() const;

    // The DTS track a job reads: the audio track of that number, or else the
    // first DTS track. Fails with NoSuchTrack, NotDtsTrack or NoDtsTrack (a
    // MediaError that lists the tracks).
    const AudioTrack &dtsTrack(std::optional<int> number = {}) const;

    class Demuxer;
    Demuxer &demuxer() { return *m_demuxer; }

private:
    std::unique_ptr<Demuxer> m_demuxer;
};

// The container format libavformat finds in the file ("matroska,webm", ...),
// or none where the core reads the file itself (a raw DTS stream in any
// packing, a WAV file) or libavformat knows no format for it. Reads the
// file's first mebibyte at most; fails with IoError only where it cannot
// read the file at all.
std::optional<std::string> ProbeContainer(const std::filesystem::path &path);

} // namespace quarnel
