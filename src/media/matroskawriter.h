// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameheader.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct AVCodecParameters;

namespace quarnel {

class SafeOutput;

// What the track of a Matroska target says of itself.
struct TrackFormat
{
    int sampleRate = 48000;
    int channels = 2;
    int samplesPerFrame = 512;
    std::int64_t bitRate = 0; // bits a second where constant; 0 where not
    std::string language;     // as ISO 639-2 has it ("eng"); empty for none
    std::string title;        // empty for none
};

// The format of a stream whose first frame is frame, in the packing given:
// its rate, samples and channels, a DTS-HD asset's where they are more
// than the core's.
TrackFormat FormatOfFrame(std::span<const unsigned char> frame, Packing packing);

// A Matroska audio file (.mka) of one DTS track, written through
// libavformat's muxer to an output whose descriptor it writes at and seeks
// in: so the output's guarantees hold (nothing partial, nothing replaced
// that appeared meanwhile). The caller commits the output after finish().
class MatroskaWriter
{
public:
    // Starts the file. source, where the frames come from a container's
    // track, is that track's codec parameters, carried over whole as a
    // stream copy does; the format's language and title are written
    // either way. Fails with IoError.
    MatroskaWriter(SafeOutput &output, const TrackFormat &format, const AVCodecParameters *source = nullptr);
    ~MatroskaWriter();
    MatroskaWriter(const MatroskaWriter &) = delete;
    MatroskaWriter &operator=(const MatroskaWriter &) = delete;

    // Adds a frame, in 16-bit big-endian packing as Matroska holds DTS,
    // that starts at start (from 0, later than the frame before) and plays
    // for duration. Matroska keeps times in milliseconds.
    void write(std::span<const unsigned char> frame, std::chrono::nanoseconds start, std::chrono::nanoseconds duration);

    // Writes the file's end: its index, its duration.
    void finish();

private:
    struct Muxer;
    std::unique_ptr<Muxer> m;
};

} // namespace quarnel
