/*
 * Runs each command of the program. Every Run function follows the same path: it measures its
 * inputs into stream sources, checks its targets, builds a WriteJob of pieces, and hands the job
 * to Write. Measuring goes through the container hooks when a file is a container, and otherwise
 * opens the file as a plain stream. The hooks are one shared set that SetContainerHooks replaces,
 * and any hook may be empty, so each use tests it first. Measuring errors come back as text and
 * are printed per file. Report lines are printed from beforeCommit, and a failure to print them
 * fails the job.
 */
#include "commands.h"

#include "jsonline.h"
#include "progressline.h"

#include "stream/chapters.h"
#include "stream/file.h"
#include "stream/frametime.h"
#include "stream/ioerror.h"
#include "stream/position.h"
#include "stream/streamsource.h"
#include "writing/delay.h"
#include "writing/joinrules.h"
#include "writing/repair.h"
#include "writing/seamless.h"
#include "writing/split.h"
#include "writing/writejob.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

using quarnel::FrameIndex;
using quarnel::ParsePosition;
using Source = std::shared_ptr<const quarnel::StreamSource>;
using quarnel::StreamPosition;
using std::filesystem::path;

} // namespace

// The English text of the message, with the detail on a second line when there is one.
std::string ErrorText(const quarnel::IoError &error)
{
    std::string text = quarnel::EnglishText(error.message());
    if (error.detail())
        text += "\n" + quarnel::EnglishText(*error.detail());
    return text;
}

namespace {

// A function-local static is built on its first call, so the hooks exist whenever they are first
// used; CurrentHooks and SetContainerHooks both reach this same object.
ContainerHooks &Hooks()
{
    static ContainerHooks hooks;
    return hooks;
}

bool IsContainer(const path &file)
{
    // An unset isContainer hook counts as "not a container", so without the container module every
    // file is read as a plain stream.
    return Hooks().isContainer && Hooks().isContainer(file);
}

// A stream opened and measured, or the reason it is no stream. Files
// without a valid frame header are measured by the sync distance, with its
// failures.
std::variant<Source, std::string> Measure(const path &file, bool full = false, const TrackArgs &choice = {})
{
    // Only IoError is caught here and turned into the returned text; any other exception reaches
    // the caller. The Progress line lasts only while measuring.
    try {
        Progress progress("measuring " + file.string());
        quarnel::MeasureOptions options;
        options.legacy = quarnel::LegacyProbe::ReadDtsInfo;
        options.full = full;
        options.progress = progress.callback();
        // When the hook recognizes a container, its open hook picks the track that choice names
        // and measures that track.
        if (IsContainer(file))
            return Hooks().open(file, choice, options);
        // Where no track can be opened (delay, repair and the decoder's
        // module), a container's bytes are not taken for a damaged stream.
        if (!Hooks().open && IsContainerFile(file.string()))
            return std::string("Is a container: delay, repair and cut --snap-silence read DTS streams only "
                               "(extract its track first)");
        // Neither path above applied, so the file is opened directly as a stream.
        return quarnel::StreamSource::Open(file, options);
    } catch (const quarnel::IoError &error) {
        return ErrorText(error);
    }
}

// Six decimals, as every printed time has: 60.032 becomes "60.032000".
std::string DurationSeconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

// "FROM: frame 4512 at 60.032000 s (moved +12 frames, +0.128000 s), -72.5 dBFS"
void PrintSnapped(const char *end, const FrameIndex &index, std::int32_t asked, std::int32_t frame, double dbfs)
{
    // An infinite level is printed as words rather than as a number.
    char level[32];
    if (std::isinf(dbfs))
        std::snprintf(level, sizeof level, "digital silence");
    else
        std::snprintf(level, sizeof level, "%.1f dBFS", dbfs);
    // The move is counted from the frame that was asked for. For example, asked 4500 and snapped
    // 4512 give "+12 frames", plus the difference of those two frames' start times.
    std::printf("%s: frame %d at %s s (moved %+d frames, %+.6f s), %s\n", end, frame,
                DurationSeconds(index.startTime(frame)).c_str(), frame - asked,
                index.startTime(frame) - index.startTime(asked), level);
}

void PrintInfoText(const path &file, const quarnel::StreamSource &source)
{
    // The duration line gives seconds and the time code of the end of the last frame (frameCount),
    // then the problems.
    const FrameIndex &index = source.index();
    const double duration = index.duration();
    std::printf("%s\n"
                "  %s\n"
                "  size:        %lld bytes\n"
                "  frame size:  %s bytes\n"
                "  frames:      %d\n"
                "  duration:    %s s  %s\n",
                file.c_str(), index.summary().line().c_str(), static_cast<long long>(index.fileSize()),
                index.frameSizeText().c_str(), index.frameCount(), DurationSeconds(duration).c_str(),
                quarnel::FrameTimeCode(index, index.frameCount()).c_str());
    PrintProblems(source);
}

// Measures each of files, reporting every one that is not a stream.
std::optional<std::vector<Source>> MeasureAll(const std::vector<std::string> &files, bool full, const TrackArgs &choice)
{
    // Every file is measured even after one fails, so each bad file gets its own error. The result
    // is all sources or none, never a partial list.
    std::vector<Source> sources;
    bool ok = true;
    for (const std::string &file : files) {
        auto measured = Measure(file, full, choice);
        if (const auto *error = std::get_if<std::string>(&measured)) {
            PrintError(file, *error);
            ok = false;
        } else {
            sources.push_back(std::move(std::get<Source>(measured)));
        }
    }
    if (!ok)
        return std::nullopt;
    return sources;
}

} // namespace

// Without --force a target is never replaced, not even by a file that
// appears while the job runs.
quarnel::Replace Replacing(bool force)
{
    return force ? quarnel::Replace::Allowed : quarnel::Replace::Never;
}

bool TargetMayBeWritten(const path &target, bool force)
{
    // A folder is refused even with force. An existing file is accepted only with force.
    switch (quarnel::CheckTarget(target)) {
    case quarnel::TargetProblem::None:
        return true;
    case quarnel::TargetProblem::IsFolder:
        PrintError(target, "Is a folder");
        return false;
    case quarnel::TargetProblem::Exists:
        if (force)
            return true;
        PrintError(target, quarnel::IoErrorText(EEXIST) + " (use --force to replace it)");
        return false;
    }
    // Reached only for a value outside the cases above, which is refused.
    return false;
}

namespace {

// The video rate --fps names; none without it.
std::optional<quarnel::VideoRate> RateOf(const std::string &fps)
{
    // Without --fps no rate is passed, so time codes can't be parsed.
    return fps.empty() ? std::nullopt : quarnel::ParseVideoRate(fps);
}

// A position as typed, or a usage error that says what it may be.
StreamPosition PositionOf(const std::string &what, const std::string &text, const std::string &fps)
{
    // On failure the message adds a hint when the text looks like a time code. For example,
    // "00:01:05:12" typed without --fps gets the "needs --fps" note.
    if (const auto position = ParsePosition(text, RateOf(fps)))
        return *position;
    std::string error = what + " '" + text + "' is not a frame number or a time [[H:]M:]S[.fff]";
    if (quarnel::LooksLikeTimeCode(text))
        error += fps.empty() ? " (a time code HH:MM:SS:FF needs --fps)" : ", nor a time code at " + fps + " fps";
    throw UsageError(error);
}

// Prints the lines of a report, each indented under the target's name.
void PrintReport(const path &target, const std::vector<quarnel::Message> &lines)
{
    // Flushing and checking stdout turns a failed write into an IoError. Because this runs from
    // beforeCommit, that error fails the job.
    std::printf("%s\n", target.c_str());
    for (const quarnel::Message &line : lines)
        std::printf("  %s\n", quarnel::EnglishText(line).c_str());
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw quarnel::IoError::FromErrno(errno, "standard output");
}

// The lines of a job's report, and where its silent frames stand for a
// DTS-HD stream's frames but the job keeps the extensions, that they don't.
std::vector<quarnel::Message> WithSilenceNote(std::vector<quarnel::Message> lines, const quarnel::WriteJob &job)
{
    // The note is added only when CoreOnlySilence returns one for this job.
    if (const auto note = quarnel::CoreOnlySilence(job))
        lines.push_back(*note);
    return lines;
}

// In English: "sample rates differ (48000 Hz and 44100 Hz), channels differ
// (2.0 and 5.1)".
std::string DifferenceText(const quarnel::JoinDifference &difference)
{
    // Each difference in English, separated by ", ".
    std::string text;
    for (const quarnel::Message &part : quarnel::DifferenceMessages(difference))
        text += (text.empty() ? "" : ", ") + quarnel::EnglishText(part);
    return text;
}

// Different packings are never joined, different sample rates or channels
// only when allowed; inputs written no time take no part.
bool InputsMayBeJoined(const JoinArgs &args, const std::vector<Source> &sources)
{
    // A null entry stands for an input repeated zero times, so FindJoinConflicts skips it. The
    // list still lines up with args.inputs, so conflict.first and conflict.second index those
    // inputs and their paths.
    std::vector<const FrameIndex *> written;
    for (std::size_t i = 0; i < sources.size(); ++i)
        written.push_back(args.inputs[i].repeats == 0 ? nullptr : &sources[i]->index());
    // Of the cores alone, profiles don't matter.
    const auto conflicts = quarnel::FindJoinConflicts(written, args.allowMixed, args.coreOnly);
    for (const quarnel::JoinConflict &conflict : conflicts) {
        std::string message =
            "cannot be joined to " + args.inputs[conflict.first].path + ": " + DifferenceText(conflict.difference);
        // A refused difference can't be forced, so the --allow-mixed hint is given only for the
        // others.
        if (!conflict.difference.refused())
            message += " (use --allow-mixed to join them anyway)";
        if (conflict.difference.profile)
            message += "; --core-only joins their cores";
        // The error is printed against the second input of the pair and names the first.
        PrintError(args.inputs[conflict.second].path, message);
    }
    // Every conflict has been printed before the answer is given.
    return conflicts.empty();
}

} // namespace

// Lets other command files measure through the same hooks and error text.
std::variant<Source, std::string> MeasureStream(const path &file, bool full, const TrackArgs &choice)
{
    return Measure(file, full, choice);
}

const ContainerHooks &CurrentHooks()
{
    return Hooks();
}

// Replaces the whole set at once; a hook missing from hooks becomes empty.
void SetContainerHooks(ContainerHooks hooks)
{
    Hooks() = std::move(hooks);
}

void PrintFileError(const path &file, const std::string &error, bool json)
{
    // In JSON mode the error becomes an entry of the array on standard output rather than a line
    // on stderr, so the array still lists every file.
    if (json)
        std::printf("  %s", JsonLine({{"file", file.string()}, {"error", error}}).c_str());
    else
        PrintError(file, error);
}

void EndFileEntry(std::size_t i, std::size_t count, bool json)
{
    // A comma follows every entry but the last, so the array stays valid JSON. With count 3,
    // entries 0 and 1 end in ",\n" and entry 2 ends in "\n".
    if (json)
        std::fputs(i + 1 < count ? ",\n" : "\n", stdout);
    else
        std::fflush(stdout);
}

void PrintProblems(const quarnel::StreamSource &source)
{
    const FrameIndex &index = source.index();
    const auto &problems = index.problems();
    // Only the first line carries the "problems:" label, and the rest line up under it. When the
    // packet hook is set, it adds where in the container each problem's offset lies.
    for (std::size_t i = 0; i < problems.size(); ++i) {
        std::string text = problems[i].text();
        if (Hooks().packet) {
            if (const auto packet = Hooks().packet(source, problems[i].offset))
                text += " " + quarnel::EnglishText(*packet);
        }
        std::printf("  %-13s%s\n", i == 0 ? "problems:" : "", text.c_str());
    }
    // problemCount counts problems beyond the listed ones. For example, 1500 counted with 1000
    // listed prints "500 more".
    const std::int64_t untold = index.problemCount() - static_cast<std::int64_t>(problems.size());
    if (untold > 0)
        std::printf("  %-13s%lld more\n", "", static_cast<long long>(untold));
}

int RunTracks(const TracksArgs &args)
{
    // This is a logic_error rather than a UsageError, so it reaches the user as a plain message
    // with status 1 through PrintCurrentError.
    if (!Hooks().tracks)
        throw std::logic_error("tracks needs the container module");
    return Hooks().tracks(args);
}

int RunExtract(const ExtractArgs &args)
{
    if (!Hooks().extract)
        throw std::logic_error("extract needs the container module");
    return Hooks().extract(args);
}

nlohmann::ordered_json ProblemsJson(const FrameIndex &index)
{
    // One object per listed problem, with its offset and its text; the count beyond the list is
    // left to the caller.
    nlohmann::ordered_json problems = nlohmann::ordered_json::array();
    for (const quarnel::StreamProblem &problem : index.problems())
        problems.push_back({{"offset", problem.offset}, {"problem", problem.text()}});
    return problems;
}

void PrintError(const path &file, std::string_view message)
{
    // %.*s prints a string_view, which need not end in a null byte. An empty path leaves out the
    // file part.
    if (file.empty())
        std::fprintf(stderr, "%s: %.*s\n", kProgram, static_cast<int>(message.size()), message.data());
    else
        std::fprintf(stderr, "%s: %s: %.*s\n", kProgram, file.c_str(), static_cast<int>(message.size()),
                     message.data());
}

int PrintCurrentError()
{
    // Must be called inside a catch block: the bare throw rethrows the exception in flight so it
    // can be sorted. Exceptions not derived from std::exception are not caught here.
    try {
        throw;
    } catch (const quarnel::IoError &error) {
        PrintError(error.path(), ErrorText(error));
    } catch (const std::exception &error) {
        PrintError({}, error.what());
    }
    return 1;
}

nlohmann::ordered_json InfoJson(const path &file, const FrameIndex &index)
{
    const double duration = index.duration();
    // Every key is present from the start, with null where the stream says nothing, so all files'
    // entries have the same keys in the same order.
    nlohmann::ordered_json json = {
        {"file", file.string()},
        {"size", index.fileSize()},
        {"frame_size", index.frameSize()},
        {"frames", index.frameCount()},
        {"duration", duration},
        {"timecode", quarnel::FrameTimeCode(index, index.frameCount())},
        {"packing", quarnel::PackingName(index.packing())},
        {"first_frame", index.firstFrameOffset()},
        {"sample_rate", nullptr},
        {"channels", nullptr},
        {"samples_per_frame", nullptr},
        {"bit_rate", nullptr},
        {"frame_size_min", index.minFrameSize()},
        {"frame_size_max", index.maxFrameSize()},
        {"extension", nullptr},
        {"profile", nullptr},
        {"bits_per_sample", nullptr},
        {"full_channels", nullptr},
        {"full_sample_rate", nullptr},
        {"problems", nlohmann::ordered_json::array()},
    };
    // The identity fills the full_* fields and the profile. bits_per_sample is set only when it is
    // positive.
    if (const auto identity = index.identity()) {
        json["profile"] = identity->profile;
        if (identity->bitsPerSample > 0)
            json["bits_per_sample"] = identity->bitsPerSample;
        json["full_channels"] = identity->channels;
        json["full_sample_rate"] = identity->sampleRate;
    }
    if (const auto rate = index.sampleRate())
        json["sample_rate"] = *rate;
    if (const auto channels = index.channels())
        json["channels"] = *channels;
    if (const auto samples = index.samplesPerFrame())
        json["samples_per_frame"] = *samples;
    if (const auto kbit = index.bitRate()) {
        // 768 rather than 768.0; 1411.2 as it is.
        if (*kbit == std::floor(*kbit))
            json["bit_rate"] = static_cast<std::int64_t>(*kbit);
        else
            json["bit_rate"] = *kbit;
    }
    // "extension" is set only for an index read from frame headers; otherwise it stays null.
    if (index.fromHeaders())
        json["extension"] = index.hasExtension();
    json["problems"] = ProblemsJson(index);
    // The list stops at a thousand; the count does not.
    json["problem_count"] = index.problemCount();
    return json;
}

int RunInfo(const InfoArgs &args)
{
    // One failed file sets status 1 but the rest are still reported.
    int status = 0;
    if (args.json)
        std::fputs("[\n", stdout);
    for (std::size_t i = 0; i < args.files.size(); ++i) {
        const path file = args.files[i];
        // A container goes to the info hook when one is set. The hook fills json only when given a
        // pointer to it, and returns text for the plain form.
        if (IsContainer(file) && Hooks().info) {
            try {
                nlohmann::ordered_json json;
                const std::string text = Hooks().info(file, args, args.json ? &json : nullptr);
                if (args.json)
                    std::printf("  %s", JsonLine(json).c_str());
                else
                    std::fputs(text.c_str(), stdout);
            } catch (const quarnel::IoError &error) {
                // Only IoError is caught, so the array goes on with the next file; other
                // exceptions end the command.
                status = 1;
                PrintFileError(file, ErrorText(error), args.json);
            }
            EndFileEntry(i, args.files.size(), args.json);
            continue;
        }
        const auto measured = Measure(file, args.full, args.choice);
        if (const auto *error = std::get_if<std::string>(&measured)) {
            status = 1;
            PrintFileError(file, *error, args.json);
        } else if (args.json) {
            std::printf("  %s", JsonLine(InfoJson(file, std::get<Source>(measured)->index())).c_str());
        } else {
            PrintInfoText(file, *std::get<Source>(measured));
        }
        EndFileEntry(i, args.files.size(), args.json); // each file's lines as soon as it is measured
    }
    if (args.json)
        std::fputs("]\n", stdout);
    return status;
}

namespace {

// Where in its container a frame fault of a track's stream lies.
std::string PacketOfFault(const quarnel::WriteJob &job, const quarnel::IoError &error)
{
    // The message's first argument, when it is an int64, is taken as the fault's offset in the
    // stream. Without it, or without the packet hook, nothing is added.
    const auto *offset =
        error.message().args.empty() ? nullptr : std::get_if<std::int64_t>(&error.message().args.front());
    if (!Hooks().packet || !offset)
        return {};
    // The source is found by the path the error names, among all pieces of all targets.
    for (const quarnel::WriteTarget &target : job.targets) {
        for (const quarnel::WritePiece &piece : target.pieces) {
            if (piece.source->path() != error.path())
                continue;
            if (const auto packet = Hooks().packet(*piece.source, *offset))
                return " " + quarnel::EnglishText(*packet);
        }
    }
    return {};
}

} // namespace

// Only frame faults become a message and status 1. Every other error is rethrown to the caller.
int Write(const quarnel::WriteJob &job, const std::string &label, bool full)
{
    Progress progress("writing " + label);
    try {
        quarnel::RunWriteJob(job, progress.callback());
    } catch (const quarnel::IoError &error) {
        if (!error.isFrameFault())
            throw;
        PrintError(error.path(), quarnel::EnglishText(error.message()) + PacketOfFault(job, error));
        // The --full hint is given unless the fault is a packing change or every frame was already
        // read. In those cases the DetailNothingWritten text is printed instead.
        const bool damage = error.kind() != quarnel::MessageId::PackingChangeAt && !full;
        std::fprintf(
            stderr, "%s\n",
            quarnel::EnglishText(
                {damage ? quarnel::MessageId::DetailFullReadsEveryFrame : quarnel::MessageId::DetailNothingWritten, {}})
                .c_str());
        return 1;
    }
    return 0;
}

namespace {

// The sink of a target: a Matroska file's where asked, else none (a stream
// file). Its first frame is frame from of source.
quarnel::FrameSinkFactory SinkFor(const path &target, const TrackArgs &choice, const Source &source, std::int32_t from)
{
    // An empty factory means a plain stream file is written.
    if (!WritesMatroska(target, choice))
        return {};
    if (!Hooks().matroska)
        throw UsageError("Matroska targets need the container module");
    // The sink starts at frame "from" of source, so that, for example, a cut's Matroska times can
    // count from the cut's first frame.
    return Hooks().matroska(source, from, choice);
}

// One target with no pieces and no sink; callers add those.
quarnel::WriteJob JobFor(const std::string &target, bool force, const quarnel::FrameFormat &format = {})
{
    quarnel::WriteJob job;
    job.targets.push_back({target, {}});
    job.format = format;
    job.replace = Replacing(force);
    return job;
}

} // namespace

int RunCut(const CutArgs &args)
{
    // Both positions are parsed before any file is read, so a badly typed FROM or TO is a usage
    // error without measuring.
    const StreamPosition positions[] = {PositionOf("FROM", args.from, args.fps), PositionOf("TO", args.to, args.fps)};
    const StreamPosition *from = &positions[0];
    const StreamPosition *to = &positions[1];

    const auto sources = MeasureAll({args.source}, args.full, args.choice);
    if (!sources)
        return 1;
    const Source &source = sources->front();
    const FrameIndex &index = source->index();
    const std::int64_t first = quarnel::PositionFrame(index, *from);
    const std::int64_t end = quarnel::PositionFrame(index, *to);
    const std::int64_t frames = index.frameCount();
    // For example, with 1000 frames, FROM 990 and TO 1010 fail, and so do FROM 0 and TO 0. Frame
    // positions are shown as typed; times are shown with the frames they became.
    if (!(0 <= first && first < end && end <= frames)) {
        std::string what = "frames " + std::to_string(from->isTime ? first : from->frame) + " to "
            + std::to_string(to->isTime ? end : to->frame);
        if (from->isTime || to->isTime)
            what = args.from + " to " + args.to + " (" + what + ")";
        PrintError(args.source,
                   "cannot cut " + what + ": the stream has " + std::to_string(frames)
                       + " frames (0 <= FROM < TO <= " + std::to_string(frames) + ")");
        return 1;
    }
    // The check above bounds both values by frameCount.
    std::int32_t from32 = static_cast<std::int32_t>(first), to32 = static_cast<std::int32_t>(end);
    if (args.snapSilence > 0) {
        // SnapToSilence reads the source again by its path. It moves only within snapSilence
        // seconds, and returns nothing after reporting its own error.
        const auto snapped = SnapToSilence(args.source, args.full, from32, to32, args.snapSilence);
        if (!snapped)
            return 1;
        PrintSnapped("FROM", index, from32, snapped->from, snapped->fromDbfs);
        PrintSnapped("TO", index, to32, snapped->to, snapped->toDbfs);
        from32 = snapped->from;
        to32 = snapped->to;
    }
    if (!TargetMayBeWritten(args.target, args.force))
        return 1;

    quarnel::FrameFormat format;
    format.coreOnly = args.coreOnly;
    quarnel::WriteJob job = JobFor(args.target, args.force, format);
    job.targets.front().sink = SinkFor(args.target, args.choice, source, from32);
    // The piece is the source, its first frame, a count and one repeat. For example, from 100 to
    // 250 gives frames 100 to 249, a count of 150.
    job.targets.front().pieces.push_back({source, from32, to32 - from32, 1});
    // Where a video frame was asked for, the frame boundary it went to.
    std::vector<quarnel::Message> lines;
    // typed lines up with positions, so each note quotes FROM or TO as the user typed it.
    const std::string *typed[] = {&args.from, &args.to};
    for (std::size_t i = 0; i < 2; ++i) {
        if (positions[i].videoFrame)
            lines.push_back(quarnel::VideoFrameMessage(index, positions[i], *typed[i], args.fps));
    }
    if (!lines.empty())
        job.beforeCommit = [&] { PrintReport(args.target, lines); };
    return Write(job, args.target, args.full);
}

int RunJoin(const JoinArgs &args)
{
    std::vector<std::string> paths;
    for (const JoinInput &input : args.inputs)
        paths.push_back(input.path);
    const auto sources = MeasureAll(paths, args.full, args.choice);
    if (!sources)
        return 1;
    if (!InputsMayBeJoined(args, *sources))
        return 1;
    if (!TargetMayBeWritten(args.target, args.force))
        return 1;

    quarnel::FrameFormat format;
    format.coreOnly = args.coreOnly;
    quarnel::WriteJob job = JobFor(args.target, args.force, format);
    // The Matroska sink follows the first input from its frame 0. With no inputs there is no sink.
    if (!sources->empty())
        job.targets.front().sink = SinkFor(args.target, args.choice, sources->front(), 0);
    if (args.seamless) {
        std::vector<quarnel::SeamlessInput> inputs;
        for (std::size_t i = 0; i < args.inputs.size(); ++i)
            inputs.push_back({(*sources)[i], args.inputs[i].repeats});
        // The plan's pieces replace any others; the seamGap hook, which may be empty, is passed on
        // to it.
        quarnel::SeamlessJoin seamless = quarnel::PlanSeamlessJoin(inputs, args.gapsMs, Hooks().seamGap);
        job.targets.front().pieces = std::move(seamless.pieces);
        const std::vector<quarnel::Message> lines = WithSilenceNote(quarnel::SeamMessages(seamless, inputs), job);
        // The seam report is printed before commit, as in cut.
        job.beforeCommit = [&] { PrintReport(args.target, lines); };
        return Write(job, args.target, args.full);
    }
    // Inputs written no time still say what the target is: a WAV file's
    // join is a WAV file, even of nothing.
    for (std::size_t i = 0; i < args.inputs.size(); ++i)
        job.targets.front().pieces.push_back(
            {(*sources)[i], 0, quarnel::WritePiece::kAllFrames, args.inputs[i].repeats});
    return Write(job, args.target, args.full);
}

int RunDelay(const DelayArgs &args)
{
    // Delay takes no track choice, so the default TrackArgs is passed.
    const auto sources = MeasureAll({args.source}, args.full, {});
    if (!sources)
        return 1;
    const Source &source = sources->front();
    const FrameIndex &index = source->index();
    std::optional<double> length;
    // An empty END leaves length unset, so the stream's own length is used.
    if (!args.end.empty())
        length = quarnel::ParseTime(args.end);
    const quarnel::DelayPlan plan =
        quarnel::PlanDelay(index, 0, index.frameCount(), args.milliseconds, length, args.source);
    if (!TargetMayBeWritten(args.target, args.force))
        return 1;

    quarnel::FrameFormat format;
    format.coreOnly = args.coreOnly;
    quarnel::WriteJob job = JobFor(args.target, args.force, format);
    job.targets.front().pieces = quarnel::DelayPieces(source, plan);
    const std::vector<quarnel::Message> lines = WithSilenceNote(quarnel::DelayMessages(plan), job);
    job.beforeCommit = [&] { PrintReport(args.target, lines); };
    return Write(job, args.target, args.full);
}

int RepairStream(const RepairArgs &args, const RejectionFinder &rejections)
{
    // Every frame is walked, so that every damaged stretch is known.
    const auto sources = MeasureAll({args.source}, true, {});
    if (!sources)
        return 1;
    const Source &source = sources->front();
    if (!TargetMayBeWritten(args.target, args.force))
        return 1;
    // rejections is asked for this source's rejected stretches. The plan is then built from the
    // full index that MeasureAll produced.
    const quarnel::RepairPlan plan = quarnel::PlanRepair(source->index(), rejections(*source));

    quarnel::WriteJob job = JobFor(args.target, args.force);
    job.targets.front().pieces = quarnel::RepairPieces(source, plan);
    const std::vector<quarnel::Message> lines = WithSilenceNote(quarnel::RepairMessages(plan), job);
    job.beforeCommit = [&] { PrintReport(args.target, lines); };
    // full is true, matching the measuring above.
    return Write(job, args.target, true);
}

namespace {

// Writes a whole stream's frames to TARGET as format says.
int RewriteStream(const std::string &source, const std::string &target, bool force, const quarnel::FrameFormat &format,
                  const TrackArgs &choice, bool dtsCd = false, bool full = false)
{
    const auto sources = MeasureAll({source}, full, choice);
    if (!sources)
        return 1;
    const Source &stream = sources->front();
    // With --dts-cd the format comes from the measured stream alone, and the given format is not
    // used.
    const quarnel::FrameFormat written = dtsCd ? quarnel::DtsCdFormat(stream->index(), source) : format;
    if (!TargetMayBeWritten(target, force))
        return 1;
    quarnel::WriteJob job = JobFor(target, force, written);
    job.targets.front().sink = SinkFor(target, choice, stream, 0);
    job.targets.front().pieces.push_back({stream, 0, quarnel::WritePiece::kAllFrames, 1});
    // One piece with kAllFrames and one repeat writes the whole stream once.
    return Write(job, target, full);
}

std::optional<quarnel::Packing> PackingOf(const std::string &name)
{
    using quarnel::Packing;
    // Any other name, including an empty one, gives no packing.
    if (name == "be16")
        return Packing::Be16;
    if (name == "le16")
        return Packing::Le16;
    if (name == "be14")
        return Packing::Be14;
    if (name == "le14")
        return Packing::Le14;
    return std::nullopt;
}

std::string Seconds(double seconds)
{
    // The same six-decimal form as DurationSeconds.
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

} // namespace

int RunCore(const CoreArgs &args)
{
    quarnel::FrameFormat format;
    // A core rewrite is a whole-stream rewrite with coreOnly set and no other change.
    format.coreOnly = true;
    return RewriteStream(args.source, args.target, args.force, format, args.choice, false, args.full);
}

int RunConvert(const ConvertArgs &args)
{
    quarnel::FrameFormat format;
    format.packing = PackingOf(args.packing);
    format.slot = args.pad;
    format.wav = args.wav;
    format.wavAsSource = false; // what to write is said in full: a WAV file only with --wav or --dts-cd
    return RewriteStream(args.source, args.target, args.force, format, args.choice, args.dtsCd, args.full);
}

int RunSplit(const SplitArgs &args)
{
    const auto pattern = quarnel::PartPattern::Parse(args.pattern);
    if (!pattern)
        throw UsageError("PATTERN '" + args.pattern
                         + "' must hold exactly one number conversion such as %02d (%% for a percent sign)");
    std::vector<StreamPosition> boundaries;
    std::optional<StreamPosition> every;
    if (!args.at.empty()) {
        // start may equal the size, so a trailing comma yields an empty last field, which
        // PositionOf rejects. For "10,20" the fields are "10" and "20"; after that start is 6,
        // past the size of 5, and the loop ends.
        for (std::size_t start = 0; start <= args.at.size();) {
            std::size_t comma = args.at.find(',', start);
            if (comma == std::string::npos)
                comma = args.at.size();
            boundaries.push_back(PositionOf("boundary", args.at.substr(start, comma - start), args.fps));
            start = comma + 1;
        }
    }
    if (!args.every.empty()) {
        // --every is parsed without --fps. Frame 0, a time of 0 and NaN seconds all fail the
        // positive test.
        every = ParsePosition(args.every);
        if (!every || (every->isTime ? !(every->seconds > 0) : every->frame <= 0))
            throw UsageError("--every '" + args.every + "' is not a positive frame count or time");
    }

    const auto sources = MeasureAll({args.source}, args.full, args.choice);
    if (!sources)
        return 1;
    const Source &source = sources->front();
    const FrameIndex &index = source->index();
    if (!args.chapters.empty()) {
        // Chapter times are added as time boundaries after the --at ones.
        for (const double seconds : quarnel::ReadChapters(args.chapters))
            boundaries.push_back({true, 0, seconds, false});
    }
    // --every replaces every boundary gathered so far, including --at and chapters.
    if (every)
        boundaries = quarnel::EveryBoundary(index, *every);
    const std::vector<quarnel::SplitPart> parts = quarnel::PlanSplit(index, boundaries, *pattern);
    bool ok = true;
    // TargetMayBeWritten comes first in the expression, so every part is checked and each problem
    // is printed, not only the first.
    for (const quarnel::SplitPart &part : parts)
        ok = TargetMayBeWritten(part.path, args.force) && ok;
    if (!ok)
        return 1;

    // SplitJob makes one target per part, in the same order, so targets[i] and parts[i] belong
    // together.
    quarnel::WriteJob job = quarnel::SplitJob(source, parts, Replacing(args.force));
    for (std::size_t i = 0; i < parts.size(); ++i)
        job.targets[i].sink = SinkFor(parts[i].path, args.choice, source, parts[i].from);
    // Each part, and how far its start moved to reach a frame, told before
    // any part is in place: output that can't be written fails the job.
    job.beforeCommit = [&parts] {
        // For example, a part asked at 10.000 s whose first frame starts at 9.989333 s reports a
        // negative move in milliseconds.
        for (const quarnel::SplitPart &part : parts) {
            // How far the start lies from the time asked, in milliseconds
            // as every report gives a remaining offset, signed: a video
            // frame's boundary may lie before the picture.
            const double moved = part.startSeconds - part.askedSeconds;
            std::printf("%s: frames %d to %d, from %s s (%s s asked, %s ms)\n", part.path.c_str(), part.from,
                        part.from + part.count, Seconds(part.startSeconds).c_str(), Seconds(part.askedSeconds).c_str(),
                        quarnel::SignedMilliseconds(moved * 1000).c_str());
        }
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            throw quarnel::IoError::FromErrno(errno, "standard output");
    };
    // The pattern, not any one part's name, labels the progress line.
    return Write(job, args.pattern, args.full);
}
