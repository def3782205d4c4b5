// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/trackjobs.h"

#include "media/demuxer.h"
#include "media/matroskawriter.h"
#include "media/mediaerror.h"
#include "stream/ioerror.h"
#include "writing/safeoutput.h"

#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quarnel {

namespace {

// A track whose first packets hold no whole frame is taken for no DTS.
constexpr int kPacketsForFirstFrame = 64;
// How far before the container's end its last packets are looked for,
// further each time none of the track's is found.
constexpr std::array kSecondsBeforeEnd{2.0, 10.0, 60.0, 600.0};
constexpr std::chrono::nanoseconds kRounding = std::chrono::microseconds(1500);
// Frames are gathered into writes of about this size.
constexpr std::size_t kGatherBytes = std::size_t{1} << 20;
constexpr std::int64_t kProgressStep = std::int64_t{1} << 20;

// What the packets read on to the container's end tell: how many there
// are, and where the last that has a time ends.
struct Tally
{
    std::int64_t packets = 0;
    std::optional<std::int64_t> lastPts;
    double end = 0; // seconds
};

Tally ReadToEnd(Container::Demuxer &demuxer, const AVStream *stream, double frameSeconds)
{
    Tally tally;
    Packet packet;
    while (demuxer.read(packet)) {
        if (packet->size > 0)
            ++tally.packets;
        if (packet->pts == AV_NOPTS_VALUE || (tally.lastPts && packet->pts <= *tally.lastPts))
            continue;
        const double length = PacketLength(stream, packet.get()).value_or(frameSeconds);
        tally.lastPts = packet->pts;
        tally.end = static_cast<double>(packet->pts) * av_q2d(stream->time_base) + length;
    }
    return tally;
}

std::chrono::nanoseconds Nanoseconds(std::int64_t value, AVRational unit)
{
    return std::chrono::nanoseconds(av_rescale_q(value, unit, AVRational{1, 1000000000}));
}

} // namespace

TrackEstimate EstimateTrack(Container &container, const AudioTrack &track)
{
    Container::Demuxer &demuxer = container.demuxer();
    const int index = track.stream;
    demuxer.start(index);
    const AVStream *stream = demuxer.stream(index);
    const double unit = av_q2d(stream->time_base);

    // The first whole frame, and the time of the packet after it.
    TrackEstimate estimate;
    std::optional<std::int64_t> firstPts, framePts, nextPts;
    int firstSize = -1;
    bool found = false;
    Packet packet;
    for (int n = 0; n < kPacketsForFirstFrame && demuxer.read(packet); ++n) {
        if (n == 0)
            firstSize = packet->size;
        const std::optional<std::int64_t> pts =
            packet->pts != AV_NOPTS_VALUE ? std::optional(packet->pts) : std::nullopt;
        if (!firstPts)
            firstPts = pts;
        if (found) {
            nextPts = pts;
            break;
        }
        const PacketFrame frame = ReadPacketFrame(packet.bytes(), std::nullopt, ExtensionCheck::Now);
        if (frame.whole && frame.header.core.sampleRate > 0) {
            estimate.first = frame.header;
            estimate.identity = IdentifyFrame(packet.bytes(), frame.header.packing);
            framePts = pts;
            found = true;
        }
    }
    if (!found)
        throw IoError::UnmeasuredFrames(container.path());
    const double frameSeconds = static_cast<double>(estimate.first.core.samples) / estimate.first.core.sampleRate;
    estimate.start = firstPts ? static_cast<double>(*firstPts) * unit : 0;

    // An index of every packet (an MP4 sample table) counts them; one of
    // blocks of several frames (as an AVI file's may be) does not.
    const int entries = avformat_index_get_entries_count(stream);
    const AVIndexEntry *first = entries > 0 ? avformat_index_get_entry(const_cast<AVStream *>(stream), 0) : nullptr;
    if (first && entries == stream->nb_frames && first->size == firstSize && firstPts == first->timestamp) {
        const AVIndexEntry *last = avformat_index_get_entry(const_cast<AVStream *>(stream), entries - 1);
        estimate.end = static_cast<double>(last->timestamp) * unit + frameSeconds;
        estimate.frames = entries;
        estimate.framesCounted = true;
        estimate.bytesRead = demuxer.bytesRead();
        return estimate;
    }

    // Times a frame apart can be trusted to tell where the last one ends.
    // Otherwise (times counted in bytes at a wrong rate, as in some AVI
    // files) the packets are counted, every one read.
    const bool timed = framePts && nextPts
        && std::abs(static_cast<double>(*nextPts - *framePts) * unit - frameSeconds) < kPacketTimeTolerance;
    std::optional<Tally> tally;
    const AVFormatContext *context = demuxer.context();
    if (timed && context->duration != AV_NOPTS_VALUE && context->duration > 0) {
        const double end =
            static_cast<double>(context->duration + (context->start_time != AV_NOPTS_VALUE ? context->start_time : 0))
            / AV_TIME_BASE;
        for (const double before : kSecondsBeforeEnd) {
            if (!demuxer.seekNear(end - before))
                break;
            if (Tally near = ReadToEnd(demuxer, stream, frameSeconds); near.lastPts) {
                tally = near;
                break;
            }
        }
    }
    if (tally) {
        estimate.end = tally->end;
        estimate.frames = std::max<std::int64_t>(std::llround((estimate.end - estimate.start) / frameSeconds), 1);
    } else { // no index, or none that helps: every packet is read
        demuxer.start(index);
        stream = demuxer.stream(index); // the container is opened again
        tally = ReadToEnd(demuxer, stream, frameSeconds);
        estimate.frames = tally->packets;
        estimate.framesCounted = true;
        estimate.end =
            timed && tally->lastPts ? tally->end : estimate.start + static_cast<double>(tally->packets) * frameSeconds;
    }
    estimate.bytesRead = demuxer.bytesRead();
    return estimate;
}

void EstimateDurations(Container &container, std::vector<AudioTrack> &tracks)
{
    for (AudioTrack &track : tracks) {
        if (!track.isDts())
            continue;
        try {
            track.duration = EstimateTrack(container, track).duration();
        } catch (const IoError &) {
            // The container's, if it tells one.
        }
    }
}

ExtractResult ExtractTrack(Container &container, const AudioTrack &track, SafeOutput &output,
                           const ExtractOptions &options)
{
    if (options.start.count() < 0)
        throw std::invalid_argument("A Matroska track starts at 0 or later");
    Container::Demuxer &demuxer = container.demuxer();
    demuxer.start(track.stream);
    const AVStream *stream = demuxer.stream(track.stream);

    ExtractResult result;
    std::vector<unsigned char> gathered;
    const auto flush = [&] {
        output.write(gathered.data(), gathered.size());
        gathered.clear();
    };
    std::optional<MatroskaWriter> matroska;
    std::optional<std::int64_t> firstPts;
    std::chrono::nanoseconds previous{-1}, previousLength{0};
    std::optional<Packing> packing;
    std::int64_t number = 0, reported = 0;
    Packet packet;
    for (; demuxer.read(packet); ++number) {
        const std::span<const unsigned char> bytes = packet.bytes();
        if (bytes.empty())
            continue;
        const PacketFrame frame = ReadPacketFrame(bytes, packing, ExtensionCheck::Now);
        if (!frame.whole) {
            const PacketPlace place{number, result.bytes, packet->size, packet->pos, demuxer.seconds(packet.get())};
            throw MediaError::DamagedPacket(place, frame.headerSize, container.path());
        }
        packing = frame.header.packing;

        if (options.target == TrackTarget::Dts) {
            if (gathered.size() + bytes.size() > kGatherBytes && !gathered.empty())
                flush();
            gathered.insert(gathered.end(), bytes.begin(), bytes.end());
        } else {
            if (!matroska) {
                TrackFormat format;
                format.language = track.language;
                format.title = track.title;
                matroska.emplace(output, format, stream->codecpar);
            }
            const std::chrono::nanoseconds length = packet->duration > 0
                ? Nanoseconds(packet->duration, stream->time_base)
                : Nanoseconds(frame.header.core.samples, AVRational{1, frame.header.core.sampleRate});
            std::chrono::nanoseconds start = previous + previousLength;
            if (packet->pts != AV_NOPTS_VALUE) {
                if (!firstPts)
                    firstPts = packet->pts;
                start = options.start + Nanoseconds(packet->pts - *firstPts, stream->time_base);
            }
            // A frame starts no sooner than the one before it ends (less
            // what rounding to milliseconds takes): times that say otherwise
            // (counted in bytes at a wrong rate, as in some AVI files) are
            // no times of the frames'.
            if (previous.count() >= 0 && start < previous + previousLength - kRounding)
                start = previous + previousLength;
            matroska->write(bytes, start, length);
            previous = start;
            previousLength = length;
        }
        ++result.frames;
        result.bytes += packet->size;
        if (options.progress && demuxer.position() - reported >= kProgressStep) {
            reported = demuxer.position();
            options.progress(reported, container.fileSize());
        }
    }
    if (result.frames == 0)
        throw IoError::UnmeasuredFrames(container.path());
    if (!gathered.empty())
        flush();
    if (matroska)
        matroska->finish();
    if (options.progress)
        options.progress(container.fileSize(), container.fileSize());
    return result;
}

} // namespace quarnel
