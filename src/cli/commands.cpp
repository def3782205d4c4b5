#include "commands.h"

#include "jsonline.h"
#include "progressline.h"

#include "stream/chapters.h"
#include "stream/file.h"
#include "stream/frametime.h"
#include "stream/ioerror.h"
#include "stream/position.h"
#include "writing/concatenate.h"
#include "writing/extract.h"
#include "writing/joinrules.h"
#include "writing/reframe.h"
#include "writing/split.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

using quarnel::FrameIndex;
using quarnel::ParsePosition;
using quarnel::StreamPosition;
using std::filesystem::path;

// Why a file is no stream, for each of the sync-distance probe's failure codes.
std::string ProbeFailure(int result)
{
    switch (result) {
    case quarnel::DtsInfoNoFile:
        return "No such file";
    case quarnel::DtsInfoBadFirstByte:
        return "Not a DTS stream: no frame header in its first 64 KiB, and its first byte is not 0x7F";
    case quarnel::DtsInfoNoFrameSize:
        return "Not a DTS stream: there is no second sync word, so no frame size";
    default:
        return "Not a DTS stream";
    }
}

// Shows a job's progress on a terminal only; a pipe or a log gets no \r lines.
class Progress
{
public:
    explicit Progress(const std::string &label)
    {
        if (::isatty(STDERR_FILENO))
            m_line.emplace(stderr, std::string(kProgram) + ": " + label);
    }

    quarnel::ProgressCallback callback()
    {
        return [this](std::int64_t done, std::int64_t total) {
            if (m_line)
                m_line->update(done, total);
        };
    }

private:
    std::optional<ProgressLine> m_line;
};

// Whether the file's last four bytes are the sync word, which the sync
// distance does not count as a second one: no frame could follow it.
bool EndsInSyncWord(const path &file)
{
    try {
        quarnel::InputFile input(file);
        unsigned char last[4];
        if (input.size() < 8 || input.readAt(input.size() - 4, last, 4) != 4)
            return false;
        return std::equal(std::begin(last), std::end(last), quarnel::DtsSyncWord.begin());
    } catch (const quarnel::IoError &) {
        return false;
    }
}

// A stream's index, or the reason it has none. Files without a valid frame
// header are measured by the sync distance, with its failures.
std::variant<FrameIndex, std::string> Measure(const path &file, bool full = false)
{
    try {
        Progress progress("measuring " + file.string());
        quarnel::MeasureOptions options;
        options.legacy = quarnel::LegacyProbe::ReadDtsInfo;
        options.full = full;
        options.progress = progress.callback();
        if (file.empty())
            return std::string("No such file (the file name given is empty)");
        FrameIndex index = FrameIndex::Measure(file, options);
        if (index.basis() == FrameIndex::Basis::None) {
            // The probe cannot open a folder and calls it missing.
            std::error_code error;
            if (index.probeResult() == quarnel::DtsInfoNoFile && std::filesystem::is_directory(file, error))
                return std::string("Is a folder, not a stream");
            std::string message = ProbeFailure(index.probeResult());
            if (index.probeResult() == quarnel::DtsInfoNoFrameSize && EndsInSyncWord(file))
                message += "\nIts second sync word is its last four bytes: no frame follows it.";
            return message;
        }
        return index;
    } catch (const quarnel::IoError &error) {
        std::string message = error.what();
        std::error_code sizeError;
        if (message == quarnel::kReadBeyondEndOfFile && std::filesystem::file_size(file, sizeError) == 0 && !sizeError)
            message += "\nThe file is empty.";
        else if (!error.detail().empty())
            message += "\n" + error.detail();
        return message;
    }
}

std::string DurationSeconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

void PrintInfoText(const path &file, const FrameIndex &index)
{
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
    const auto &problems = index.problems();
    for (std::size_t i = 0; i < problems.size(); ++i)
        std::printf("  %-13s%s\n", i == 0 ? "problems:" : "", problems[i].text().c_str());
    const std::int64_t untold = index.problemCount() - static_cast<std::int64_t>(problems.size());
    if (untold > 0)
        std::printf("  %-13s%lld more\n", "", static_cast<long long>(untold));
}

// Measures each of files, reporting every one that is not a stream.
std::optional<std::vector<FrameIndex>> MeasureAll(const std::vector<std::string> &files, bool full = false)
{
    std::vector<FrameIndex> indexes;
    bool ok = true;
    for (const std::string &file : files) {
        auto measured = Measure(file, full);
        if (const auto *error = std::get_if<std::string>(&measured)) {
            PrintError(file, *error);
            ok = false;
        } else {
            indexes.push_back(std::move(std::get<FrameIndex>(measured)));
        }
    }
    if (!ok)
        return std::nullopt;
    return indexes;
}

// Without --force a target is never replaced, not even by a file that
// appears while the job runs.
quarnel::Replace Replacing(bool force)
{
    return force ? quarnel::Replace::Allowed : quarnel::Replace::Never;
}

bool TargetMayBeWritten(const path &target, bool force)
{
    switch (quarnel::CheckTarget(target)) {
    case quarnel::TargetProblem::None:
        return true;
    case quarnel::TargetProblem::IsFolder:
        PrintError(target, "Is a folder");
        return false;
    case quarnel::TargetProblem::Exists:
        if (force)
            return true;
        PrintError(target, "File exists (use --force to replace it)");
        return false;
    }
    return false;
}

std::int64_t FrameOf(const StreamPosition &position, const FrameIndex &index)
{
    return position.isTime ? index.frameAtOrAfter(position.seconds) : position.frame;
}

// In English: "sample rates differ (48000 Hz and 44100 Hz), channels differ
// (2.0 and 5.1)".
std::string DifferenceText(const quarnel::JoinDifference &difference)
{
    std::vector<std::string> parts;
    const auto differ = [&parts](const char *what, const std::string &a, const std::string &b) {
        parts.push_back(std::string(what) + " differ (" + a + " and " + b + ")");
    };
    if (difference.packing)
        differ("packings", std::string(quarnel::PackingName(difference.packings.first)),
               std::string(quarnel::PackingName(difference.packings.second)));
    if (difference.sampleRate)
        differ("sample rates", std::to_string(difference.sampleRates.first) + " Hz",
               std::to_string(difference.sampleRates.second) + " Hz");
    if (difference.channels)
        differ("channels", difference.channelArrangements.first, difference.channelArrangements.second);
    if (difference.profile)
        differ("profiles", difference.profiles.first, difference.profiles.second);
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : ", ") + parts[i];
    return text;
}

// Different packings are never joined, different sample rates or channels
// only when allowed; inputs written no time take no part.
bool InputsMayBeJoined(const JoinArgs &args, const std::vector<FrameIndex> &indexes)
{
    std::vector<const FrameIndex *> written;
    for (std::size_t i = 0; i < indexes.size(); ++i)
        written.push_back(args.inputs[i].repeats == 0 ? nullptr : &indexes[i]);
    // Of the cores alone, profiles don't matter.
    const auto conflicts = quarnel::FindJoinConflicts(written, args.allowMixed, args.coreOnly);
    for (const quarnel::JoinConflict &conflict : conflicts) {
        std::string message =
            "cannot be joined to " + args.inputs[conflict.first].path + ": " + DifferenceText(conflict.difference);
        if (!conflict.difference.refused())
            message += " (use --allow-mixed to join them anyway)";
        if (conflict.difference.profile)
            message += "; --core-only joins their cores";
        PrintError(args.inputs[conflict.second].path, message);
    }
    return conflicts.empty();
}

} // namespace

std::variant<FrameIndex, std::string> MeasureStream(const path &file, bool full)
{
    return Measure(file, full);
}

void PrintError(const path &file, std::string_view message)
{
    if (file.empty())
        std::fprintf(stderr, "%s: %.*s\n", kProgram, static_cast<int>(message.size()), message.data());
    else
        std::fprintf(stderr, "%s: %s: %.*s\n", kProgram, file.c_str(), static_cast<int>(message.size()),
                     message.data());
}

nlohmann::ordered_json InfoJson(const path &file, const FrameIndex &index)
{
    const double duration = index.duration();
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
    if (index.fromHeaders())
        json["extension"] = index.hasExtension();
    for (const quarnel::StreamProblem &problem : index.problems())
        json["problems"].push_back({{"offset", problem.offset}, {"problem", problem.text()}});
    // The list stops at a thousand; the count does not.
    json["problem_count"] = index.problemCount();
    return json;
}

int RunInfo(const InfoArgs &args)
{
    int status = 0;
    if (args.json)
        std::fputs("[\n", stdout);
    for (std::size_t i = 0; i < args.files.size(); ++i) {
        const path file = args.files[i];
        const auto measured = Measure(file, args.full);
        if (const auto *error = std::get_if<std::string>(&measured)) {
            status = 1;
            if (args.json)
                std::printf("  %s", JsonLine({{"file", file.string()}, {"error", *error}}).c_str());
            else
                PrintError(file, *error);
        } else if (args.json) {
            std::printf("  %s", JsonLine(InfoJson(file, std::get<FrameIndex>(measured))).c_str());
        } else {
            PrintInfoText(file, std::get<FrameIndex>(measured));
        }
        if (args.json)
            std::fputs(i + 1 < args.files.size() ? ",\n" : "\n", stdout);
        else
            std::fflush(stdout); // each file's lines as soon as it is measured
    }
    if (args.json)
        std::fputs("]\n", stdout);
    return status;
}

int RunCut(const CutArgs &args)
{
    const auto from = ParsePosition(args.from);
    const auto to = ParsePosition(args.to);
    constexpr char kForms[] = "is not a frame number or a time [[H:]M:]S[.fff]";
    if (!from)
        throw UsageError("FROM '" + args.from + "' " + kForms);
    if (!to)
        throw UsageError("TO '" + args.to + "' " + kForms);

    const auto indexes = MeasureAll({args.source}, args.full);
    if (!indexes)
        return 1;
    const FrameIndex &index = indexes->front();
    const std::int64_t first = FrameOf(*from, index);
    const std::int64_t end = FrameOf(*to, index);
    const std::int64_t frames = index.frameCount();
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
    if (!TargetMayBeWritten(args.target, args.force))
        return 1;

    Progress progress("writing " + args.target);
    if (args.coreOnly) {
        quarnel::FrameFormat format;
        format.coreOnly = true;
        const quarnel::FramePiece piece{&index, args.source, static_cast<std::int32_t>(first),
                                        static_cast<std::int32_t>(end - first), 1};
        quarnel::WriteFrames(args.target, {&piece, 1}, format, progress.callback(), Replacing(args.force));
        return 0;
    }
    quarnel::ExtractFrameRange(index, args.source, args.target, static_cast<std::int32_t>(first),
                               static_cast<std::int32_t>(end - first), progress.callback(), Replacing(args.force));
    return 0;
}

int RunJoin(const JoinArgs &args)
{
    std::vector<std::string> paths;
    for (const JoinInput &input : args.inputs)
        paths.push_back(input.path);
    const auto indexes = MeasureAll(paths, args.full);
    if (!indexes)
        return 1;
    if (!InputsMayBeJoined(args, *indexes))
        return 1;
    if (!TargetMayBeWritten(args.target, args.force))
        return 1;

    if (args.coreOnly) {
        std::vector<quarnel::FramePiece> pieces;
        for (std::size_t i = 0; i < args.inputs.size(); ++i)
            pieces.push_back({&(*indexes)[i], paths[i], 0, (*indexes)[i].frameCount(), args.inputs[i].repeats});
        quarnel::FrameFormat format;
        format.coreOnly = true;
        Progress progress("writing " + args.target);
        quarnel::WriteFrames(args.target, pieces, format, progress.callback(), Replacing(args.force));
        return 0;
    }

    std::vector<quarnel::JoinEntry> entries;
    std::vector<const FrameIndex *> streams;
    for (std::size_t i = 0; i < args.inputs.size(); ++i) {
        entries.push_back(quarnel::MakeJoinEntry(static_cast<int>(i + 1), paths[i], (*indexes)[i]));
        entries.back().RepeatCount = std::to_string(args.inputs[i].repeats);
        streams.push_back(&(*indexes)[i]);
    }
    Progress progress("writing " + args.target);
    quarnel::ConcatenateEntries(args.target, entries, streams, progress.callback(), Replacing(args.force));
    return 0;
}

namespace {

// Writes a whole stream's frames to TARGET as format says.
int RewriteStream(const std::string &source, const std::string &target, bool force, const quarnel::FrameFormat &format,
                  bool dtsCd = false)
{
    const auto indexes = MeasureAll({source});
    if (!indexes)
        return 1;
    const FrameIndex &index = indexes->front();
    const quarnel::FrameFormat written = dtsCd ? quarnel::DtsCdFormat(index, source) : format;
    if (!TargetMayBeWritten(target, force))
        return 1;
    Progress progress("writing " + target);
    const quarnel::FramePiece piece{&index, source, 0, index.frameCount(), 1};
    quarnel::WriteFrames(target, {&piece, 1}, written, progress.callback(), Replacing(force));
    return 0;
}

std::optional<quarnel::Packing> PackingOf(const std::string &name)
{
    using quarnel::Packing;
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
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

} // namespace

int RunCore(const CoreArgs &args)
{
    quarnel::FrameFormat format;
    format.coreOnly = true;
    return RewriteStream(args.source, args.target, args.force, format);
}

int RunConvert(const ConvertArgs &args)
{
    quarnel::FrameFormat format;
    format.packing = PackingOf(args.packing);
    format.slot = args.pad;
    format.wav = args.wav;
    return RewriteStream(args.source, args.target, args.force, format, args.dtsCd);
}

int RunSplit(const SplitArgs &args)
{
    const auto pattern = quarnel::PartPattern::Parse(args.pattern);
    if (!pattern)
        throw UsageError("PATTERN '" + args.pattern
                         + "' must hold exactly one number conversion such as %02d (%% for a percent sign)");
    std::vector<StreamPosition> boundaries;
    std::optional<StreamPosition> every;
    constexpr char kForms[] = "is not a frame number or a time [[H:]M:]S[.fff]";
    if (!args.at.empty()) {
        for (std::size_t start = 0; start <= args.at.size();) {
            std::size_t comma = args.at.find(',', start);
            if (comma == std::string::npos)
                comma = args.at.size();
            const std::string text = args.at.substr(start, comma - start);
            const auto position = ParsePosition(text);
            if (!position)
                throw UsageError("boundary '" + text + "' " + kForms);
            boundaries.push_back(*position);
            start = comma + 1;
        }
    }
    if (!args.every.empty()) {
        every = ParsePosition(args.every);
        if (!every || (every->isTime ? !(every->seconds > 0) : every->frame <= 0))
            throw UsageError("--every '" + args.every + "' is not a positive frame count or time");
    }

    const auto indexes = MeasureAll({args.source});
    if (!indexes)
        return 1;
    const FrameIndex &index = indexes->front();
    if (!args.chapters.empty()) {
        for (const double seconds : quarnel::ReadChapters(args.chapters))
            boundaries.push_back({true, 0, seconds});
    }
    if (every)
        boundaries = quarnel::EveryBoundary(index, *every);
    const std::vector<quarnel::SplitPart> parts = quarnel::PlanSplit(index, boundaries, *pattern);
    bool ok = true;
    for (const quarnel::SplitPart &part : parts)
        ok = TargetMayBeWritten(part.path, args.force) && ok;
    if (!ok)
        return 1;

    Progress progress("writing " + args.pattern);
    quarnel::WriteSplit(index, args.source, parts, progress.callback(), Replacing(args.force));
    // Each part, and how far its start moved to reach a frame.
    for (const quarnel::SplitPart &part : parts) {
        std::printf("%s: frames %d to %d, from %s s (%s s asked, +%s s)\n", part.path.c_str(), part.from,
                    part.from + part.count, Seconds(part.startSeconds).c_str(), Seconds(part.askedSeconds).c_str(),
                    Seconds(part.startSeconds - part.askedSeconds).c_str());
    }
    return 0;
}
