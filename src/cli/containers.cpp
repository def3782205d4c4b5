// SPDX-License-Identifier: GPL-3.0-or-later
// The container module: quarnel-cli loads it for the commands that read
// containers or write Matroska files, as libavformat takes longer to load
// than the other commands take to run. It runs the whole command line
// itself, with the hooks that open a container's track as a stream.

#include "commandline.h"
#include "commands.h"
#include "jsonline.h"

#include "media/matroskasink.h"
#include "media/signature.h"
#include "media/trackjobs.h"
#include "media/trackstream.h"
#include "stream/frametime.h"
#include "stream/ioerror.h"
#include "writing/safeoutput.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

// Connects the container commands to the shared command runner. The module entry fills a
// ContainerHooks with the functions below, installs it, and only then calls RunProgram, so any
// command that reads CurrentHooks finds them set. info of a track either measures every frame
// through OpenTrackStream (with --full) or estimates from the container's packets, and prints text
// or fills the JSON object it is given. tracks lists each file's audio tracks and carries on past
// a file that fails. extract either copies the track in one pass through ExtractTrack into a
// SafeOutput, or, where a delay must become whole frames, measures the stream and hands a WriteJob
// to Write.
int VerifyFiles(const VerifyArgs &args);

namespace {

using quarnel::AudioTrack;
using Source = std::shared_ptr<const quarnel::StreamSource>;
using std::filesystem::path;

std::optional<int> TrackNumber(const TrackArgs &choice)
{
    // A negative track number means no track was named, and it is passed on as nullopt rather than
    // as a number.
    return choice.track >= 0 ? std::optional(choice.track) : std::nullopt;
}

std::chrono::nanoseconds Nanoseconds(double seconds)
{
    // Rounded to the nearest nanosecond: 0.0000000016 s gives llround(1.6) = 2 ns.
    return std::chrono::nanoseconds(std::llround(seconds * 1e9));
}

std::string Fixed(double value, int decimals)
{
    char text[48];
    // %.*f takes the number of decimals from the argument, so Fixed(1.5, 6) is "1.500000";
    // snprintf never writes past the 48-byte buffer.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The track's delay, where it comes to a millisecond at least.
std::string DelayText(const AudioTrack &track, bool hasVideo)
{
    // A delay that rounds to 0 ms is left out: 0.0004 s gives llround(0.4) = 0 and empty text,
    // while 0.0006 s gives 1 and is shown.
    if (!track.delay || std::llround(*track.delay * 1000) == 0)
        return {};
    return quarnel::EnglishText(quarnel::DelayMessage(*track.delay, hasVideo));
}

nlohmann::ordered_json TrackJson(const AudioTrack &track, bool hasVideo)
{
    // orNull turns an empty optional into JSON null, so a missing time appears as null and its key
    // stays in place.
    const auto orNull = [](const auto &value) -> nlohmann::ordered_json {
        if (value)
            return *value;
        return nullptr;
    };
    // ordered_json keeps the keys in this order; delay_from says whether the delay counts from the
    // video or from the start.
    return {
        {"track", track.number},
        {"stream", track.stream},
        {"codec", track.codec},
        {"profile", track.profile.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(track.profile)},
        {"channels", track.channels},
        {"layout", track.layout},
        {"sample_rate", track.sampleRate},
        {"language", track.language},
        {"title", track.title},
        {"start_time", orNull(track.startTime)},
        {"duration", orNull(track.duration)},
        {"delay", orNull(track.delay)},
        {"delay_from", hasVideo ? "video" : "start"},
    };
}

// The lines info prints of a container and its track.
std::string ContainerLines(const path &file, const std::string &format, bool hasVideo, const AudioTrack &track)
{
    std::string text = file.string() + "\n";
    text += "  track:       " + quarnel::TrackText(track) + "\n";
    text += "  container:   " + format + (hasVideo ? ", with video" : "") + "\n";
    // The delay line is added only when DelayText is not empty, that is, when there is a delay of
    // at least a millisecond.
    if (const std::string delay = DelayText(track, hasVideo); !delay.empty())
        text += "  delay:       " + delay + "\n";
    return text;
}

// info of a track: every frame measured with --full, else estimated from
// its first and last packets.
std::string TrackInfo(const path &file, const InfoArgs &args, nlohmann::ordered_json *json)
{
    // With --full every frame is measured and progress is shown. The JSON starts from InfoJson and
    // gains container and track keys.
    if (args.full) {
        Progress progress("measuring " + file.string());
        quarnel::MeasureOptions options;
        options.full = true;
        options.progress = progress.callback();
        const Source source = quarnel::OpenTrackStream(file, TrackNumber(args.choice), options);
        const quarnel::TrackOrigin origin = *quarnel::OriginOf(*source);
        const quarnel::FrameIndex &index = source->index();
        if (json) {
            *json = InfoJson(file, index);
            (*json)["container"] = origin.format;
            (*json)["track"] = TrackJson(origin.track, origin.hasVideo);
            // With json, the result is only in *json, and the returned text is empty.
            return {};
        }
        std::string text = ContainerLines(file, origin.format, origin.hasVideo, origin.track);
        text += "  " + index.summary().line() + "\n";
        text += "  size:        " + std::to_string(index.fileSize()) + " bytes of DTS frames\n";
        text += "  frame size:  " + index.frameSizeText() + " bytes\n";
        text += "  frames:      " + std::to_string(index.frameCount()) + "\n";
        text += "  duration:    " + Fixed(index.duration(), 6) + " s  "
            + quarnel::FrameTimeCode(index, index.frameCount()) + "\n";
        // The full text and the problems are printed here, so this path returns empty text, while
        // the estimated path below returns its text.
        std::fputs(text.c_str(), stdout);
        PrintProblems(*source);
        return {};
    }
    // Without --full, only the container's packets are read; framesCounted tells whether the frame
    // count was counted or worked out from packet times.
    quarnel::Container container(file);
    const AudioTrack &track = container.dtsTrack(TrackNumber(args.choice));
    const quarnel::TrackEstimate estimate = quarnel::EstimateTrack(container, track);
    const quarnel::CoreHeader &core = estimate.first.core;
    if (json) {
        *json = {
            {"file", file.string()},
            {"container", container.formatName()},
            {"track", TrackJson(track, container.hasVideo())},
            {"estimated", !estimate.framesCounted},
            {"frames", estimate.frames},
            {"duration", estimate.duration()},
            {"start", estimate.start},
            {"sample_rate", core.sampleRate},
            {"samples_per_frame", core.samples},
            {"profile", estimate.identity.profile},
            {"full_channels", estimate.identity.channels},
            {"full_sample_rate", estimate.identity.sampleRate},
            {"bytes_read", estimate.bytesRead},
        };
        return {};
    }
    std::string text = ContainerLines(file, container.formatName(), container.hasVideo(), track);
    text += "  " + estimate.identity.profile + " " + estimate.identity.channels + " · "
        + std::to_string(estimate.identity.sampleRate) + " Hz\n";
    text += "  frames:      " + std::to_string(estimate.frames)
        + (estimate.framesCounted ? "" : " (from the first and last packets' times; --full counts them)") + "\n";
    // The duration in samples for FormatSampleTime: 2.0 s at 48000 Hz gives 96000 samples.
    const auto samples = static_cast<std::int64_t>(std::llround(estimate.duration() * core.sampleRate));
    text += "  duration:    " + Fixed(estimate.duration(), 6) + " s  "
        + quarnel::FormatSampleTime(samples, core.sampleRate) + "\n";
    text += "  start:       " + Fixed(estimate.start, 6) + " s\n";
    return text;
}

int Tracks(const TracksArgs &args)
{
    // Each file is one entry: a JSON object on its own line inside [ ], or a header line followed
    // by a line per track. A failed file sets status 1, gets an error entry, and the loop goes on.
    int status = 0;
    if (args.json)
        std::fputs("[\n", stdout);
    for (std::size_t i = 0; i < args.files.size(); ++i) {
        const path file = args.files[i];
        try {
            quarnel::Container container(file);
            std::vector<AudioTrack> tracks = container.audioTracks();
            // EstimateDurations gets the tracks before any is printed, so the durations printed
            // below are the ones it set.
            quarnel::EstimateDurations(container, tracks);
            if (args.json) {
                nlohmann::ordered_json json = {{"file", file.string()},
                                               {"container", container.formatName()},
                                               {"video", container.hasVideo()},
                                               {"tracks", nlohmann::ordered_json::array()}};
                for (const AudioTrack &track : tracks)
                    json["tracks"].push_back(TrackJson(track, container.hasVideo()));
                std::printf("  %s", JsonLine(json).c_str());
            } else {
                std::printf("%s: %s%s, %zu audio track%s\n", file.c_str(), container.formatName().c_str(),
                            container.hasVideo() ? ", with video" : "", tracks.size(), tracks.size() == 1 ? "" : "s");
                for (const AudioTrack &track : tracks) {
                    std::string line = "  " + quarnel::TrackText(track);
                    if (const std::string delay = DelayText(track, container.hasVideo()); !delay.empty())
                        line += "; " + delay;
                    if (track.duration)
                        line += "; " + Fixed(*track.duration, 6) + " s";
                    std::printf("%s\n", line.c_str());
                }
            }
        } catch (const quarnel::IoError &error) {
            status = 1;
            PrintFileError(file, ErrorText(error), args.json);
        }
        // EndFileEntry also runs for failed files, so the entry endings stay in step with the file
        // count.
        EndFileEntry(i, args.files.size(), args.json);
    }
    if (args.json)
        std::fputs("]\n", stdout);
    return status;
}

// The sink of a Matroska target: the track's language and title, its
// times from 0 or, kept, where its first frame plays in the source.
quarnel::FrameSinkFactory MatroskaFor(const Source &source, std::int32_t from, const TrackArgs &choice)
{
    quarnel::MatroskaTrack track;
    // With keepTime, start is the track's start time in its container plus the source time of
    // frame from; without it, start stays 0.
    double start = 0;
    if (const auto origin = quarnel::OriginOf(*source)) {
        track.language = origin->track.language;
        track.title = origin->track.title;
        if (choice.keepTime)
            start = origin->track.startTime.value_or(0);
    }
    if (choice.keepTime)
        start += source->index().startTime(from);
    // A negative sum is clamped to 0: a start time of -0.1 s and a frame time of 0.05 s give 0 ns.
    track.start = Nanoseconds(std::max(start, 0.0));
    return quarnel::MatroskaSink(std::move(track));
}

// The track's delay kept as whole frames: silent ones before its first,
// or as many of its first left out (and, in a Matroska file, what remains
// of it as the start).
int ExtractWithDelay(const ExtractArgs &args, double delay, bool matroska)
{
    Progress measuring("measuring " + args.source);
    quarnel::MeasureOptions options;
    options.full = true;
    options.progress = measuring.callback();
    const Source source = quarnel::OpenTrackStream(args.source, TrackNumber(args.choice), options);
    const quarnel::FrameIndex &index = source->index();
    // frame is the start time of frame 1, used as one frame's length. With no frames, or a length
    // that is not positive, a delay can't be turned into frames.
    const double frame = index.frameCount() > 0 ? index.startTime(1) : 0;
    if (!(frame > 0))
        throw quarnel::IoError::UnmeasuredFrames(args.source);
    quarnel::WriteJob job;
    job.replace = Replacing(args.force);
    quarnel::WriteTarget target{args.target, {}};
    double start = 0;
    if (delay > 0) {
        // A positive delay reaches this point only for a plain DTS target. For example, 0.1 s with
        // frames of 0.0106667 s gives llround(9.375) = 9 frames, put as a piece ahead of the whole
        // stream.
        const auto frames = static_cast<std::int32_t>(std::llround(delay / frame));
        if (frames > 0)
            target.pieces.push_back({source, 0, frames, 1, true});
        target.pieces.push_back({source, 0, quarnel::WritePiece::kAllFrames, 1});
    } else {
        // For Matroska the dropped count is rounded up, less 1e-9 so that rounding error can't
        // push an exact multiple up by one, and what remains becomes a positive start. A plain
        // stream rounds to the nearest. With a delay of -0.024 s and frames of 0.01 s, Matroska
        // drops ceil(2.4) = 3 and starts at 0.006 s, while DTS drops llround(2.4) = 2.
        const auto dropped =
            static_cast<std::int32_t>(matroska ? std::ceil(-delay / frame - 1e-9) : std::llround(-delay / frame));
        target.pieces.push_back({source, dropped, quarnel::WritePiece::kAllFrames, 1});
        start = std::max(0.0, delay + dropped * frame);
    }
    // Only a Matroska target gets a sink here, carrying the track's language, title and leftover
    // start.
    if (matroska) {
        quarnel::MatroskaTrack track;
        const quarnel::TrackOrigin origin = *quarnel::OriginOf(*source);
        track.language = origin.track.language;
        track.title = origin.track.title;
        track.start = Nanoseconds(start);
        target.sink = quarnel::MatroskaSink(std::move(track));
    }
    job.targets.push_back(std::move(target));
    // full is passed as true, matching options.full in the measurement above.
    return Write(job, args.target, true);
}

int Extract(const ExtractArgs &args)
{
    // The target is checked before the container is opened, so a target that may not be written
    // fails without reading the source.
    const bool matroska = WritesMatroska(args.target, args.choice);
    if (!TargetMayBeWritten(args.target, args.force))
        return 1;
    quarnel::Container container(args.source);
    const AudioTrack &track = container.dtsTrack(TrackNumber(args.choice));
    const double delay = args.keepDelay ? track.delay.value_or(0) : 0;
    // A negative delay, or a positive one into plain DTS, needs frames added or dropped, so it
    // takes the measured path. A positive delay into Matroska becomes the start time below, and a
    // zero delay copies the track as it is.
    if (delay < 0 || (delay > 0 && !matroska))
        return ExtractWithDelay(args, delay, matroska);

    // One pass through the container, every packet checked as it passes.
    Progress progress("extracting " + args.source);
    // commit is reached only when ExtractTrack returns, so an exception from it skips the commit.
    quarnel::SafeOutput output(args.target, Replacing(args.force));
    quarnel::ExtractOptions options;
    options.target = matroska ? quarnel::TrackTarget::Matroska : quarnel::TrackTarget::Dts;
    // delay here is 0 or a positive delay into Matroska.
    options.start = Nanoseconds(delay);
    options.progress = progress.callback();
    quarnel::ExtractTrack(container, track, output, options);
    output.commit();
    return 0;
}

std::optional<quarnel::Message> PacketOf(const quarnel::StreamSource &source, std::int64_t offset)
{
    // An offset with no packet gives no message.
    if (const auto packet = quarnel::PacketAt(source, offset))
        return quarnel::PacketMessage(*packet);
    return std::nullopt;
}

} // namespace

// The module's entry: plain C types only, as the program and the module each
// have a C++ runtime of their own. Nothing is thrown out of it.
extern "C" __attribute__((visibility("default"))) int quarnel_media_main(int argc, const char *const *argv) noexcept
{
    // Any exception, IoError included, ends as status 1 with nothing printed here, so no exception
    // crosses the C boundary.
    try {
        // The module has files of its own to remove on a signal.
        quarnel::SafeOutput::removeTemporaryFilesOnSignals();
        quarnel::QuietLibavLog();
        ContainerHooks hooks;
        hooks.isContainer = [](const path &file) { return IsContainerFile(file); };
        hooks.open = [](const path &file, const TrackArgs &choice, const quarnel::MeasureOptions &options) {
            // open measures every frame whatever the caller's options say, and keeps the rest of
            // them, such as the progress callback.
            quarnel::MeasureOptions all = options;
            all.full = true;
            return quarnel::OpenTrackStream(file, TrackNumber(choice), all);
        };
        hooks.matroska = MatroskaFor;
        hooks.packet = PacketOf;
        hooks.info = TrackInfo;
        hooks.tracks = Tracks;
        hooks.extract = Extract;
        hooks.verify = VerifyFiles;
        hooks.seamGap = quarnel::TrackGapMilliseconds;
        // The hooks are set before RunProgram, so it runs the container commands here and does not
        // hand the command line to a module again.
        SetContainerHooks(std::move(hooks));
        return RunProgram(argc, argv);
    } catch (...) {
        return 1;
    }
}
