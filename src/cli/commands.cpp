#include "commands.h"

#include "jsonline.h"
#include "progressline.h"

#include "stream/file.h"
#include "stream/ioerror.h"
#include "writing/concatenate.h"
#include "writing/extract.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

using quarnel::StreamInfo;
using std::filesystem::path;

// An optionally signed run of decimal digits; values past the 64-bit range
// saturate, so that they read as out of range rather than as no number.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (error == std::errc::result_out_of_range || magnitude > kMax)
        magnitude = kMax;
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

// Why ReadDtsInfo found no stream, for each of its failure codes.
std::string ProbeFailure(int result)
{
    switch (result) {
    case quarnel::DtsInfoNoFile:
        return "No such file";
    case quarnel::DtsInfoBadFirstByte:
        return "Not a DTS stream: the first byte is not 0x7F";
    case quarnel::DtsInfoNoFrameSize:
        return "Not a DTS stream: there is no second sync word, so no frame size";
    default:
        return "Not a DTS stream";
    }
}

// A stream's measurements, or the reason it has none.
std::variant<StreamInfo, std::string> Probe(const path &file)
{
    StreamInfo info;
    try {
        const int result = quarnel::ReadDtsInfo(file, info);
        if (result != quarnel::DtsInfoOk)
            return ProbeFailure(result);
    } catch (const quarnel::IoError &error) {
        return std::string(error.what());
    }
    return info;
}

std::string DurationSeconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

void PrintInfoText(const path &file, const StreamInfo &info)
{
    std::printf("%s\n"
                "  size:        %lld bytes\n"
                "  frame size:  %lld bytes\n"
                "  frames:      %d\n"
                "  duration:    %s s  %s\n",
                file.c_str(), static_cast<long long>(info.Size), static_cast<long long>(info.FrameSize),
                info.Frames, DurationSeconds(info.Duration).c_str(),
                quarnel::FormatTimeCode(info.Duration).c_str());
}

// Measures each of files, reporting every one that is not a stream.
std::optional<std::vector<StreamInfo>> MeasureAll(const std::vector<std::string> &files)
{
    std::vector<StreamInfo> infos;
    bool ok = true;
    for (const std::string &file : files) {
        auto probe = Probe(file);
        if (const auto *error = std::get_if<std::string>(&probe)) {
            PrintError(file, *error);
            ok = false;
        } else {
            infos.push_back(std::get<StreamInfo>(probe));
        }
    }
    if (!ok)
        return std::nullopt;
    return infos;
}

bool TargetMayBeWritten(const path &target, bool force)
{
    if (force || !quarnel::FileExists(target))
        return true;
    PrintError(target, "File exists (use --force to replace it)");
    return false;
}

// Reports progress on a terminal only; a pipe or a log gets no \r lines.
class Progress
{
public:
    explicit Progress(const path &target)
    {
        if (::isatty(STDERR_FILENO))
            m_line.emplace(stderr, std::string(kProgram) + ": writing " + target.string());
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

} // namespace

void PrintError(const path &file, std::string_view message)
{
    if (file.empty())
        std::fprintf(stderr, "%s: %.*s\n", kProgram, static_cast<int>(message.size()), message.data());
    else
        std::fprintf(stderr, "%s: %s: %.*s\n", kProgram, file.c_str(), static_cast<int>(message.size()),
                     message.data());
}

nlohmann::ordered_json InfoJson(const path &file, const StreamInfo &info)
{
    return {
        {"file", file.string()},
        {"size", info.Size},
        {"frame_size", info.FrameSize},
        {"frames", info.Frames},
        {"duration", info.Duration},
        {"timecode", quarnel::FormatTimeCode(info.Duration)},
    };
}

int RunInfo(const InfoArgs &args)
{
    int status = 0;
    if (args.json)
        std::fputs("[\n", stdout);
    for (std::size_t i = 0; i < args.files.size(); ++i) {
        const path file = args.files[i];
        const auto probe = Probe(file);
        if (const auto *error = std::get_if<std::string>(&probe)) {
            status = 1;
            if (args.json)
                std::printf("  %s", JsonLine({{"file", file.string()}, {"error", *error}}).c_str());
            else
                PrintError(file, *error);
        } else if (args.json) {
            std::printf("  %s", JsonLine(InfoJson(file, std::get<StreamInfo>(probe))).c_str());
        } else {
            PrintInfoText(file, std::get<StreamInfo>(probe));
        }
        if (args.json)
            std::fputs(i + 1 < args.files.size() ? ",\n" : "\n", stdout);
    }
    if (args.json)
        std::fputs("]\n", stdout);
    return status;
}

int RunCut(const CutArgs &args)
{
    const auto from = ParseWholeNumber(args.from);
    const auto to = ParseWholeNumber(args.to);
    if (!from)
        throw UsageError("FROM '" + args.from + "' is not a whole number");
    if (!to)
        throw UsageError("TO '" + args.to + "' is not a whole number");

    const auto infos = MeasureAll({args.source});
    if (!infos)
        return 1;
    const StreamInfo &info = infos->front();
    if (!(0 <= *from && *from < *to && *to <= info.Frames)) {
        PrintError(args.source, "cannot cut frames " + std::to_string(*from) + " to " + std::to_string(*to)
                                    + ": the stream has " + std::to_string(info.Frames)
                                    + " frames (0 <= FROM < TO <= " + std::to_string(info.Frames) + ")");
        return 1;
    }
    if (!TargetMayBeWritten(args.target, args.force))
        return 1;

    Progress progress(args.target);
    quarnel::ExtractFrameRange(args.source, args.target, static_cast<std::int32_t>(*from),
                               static_cast<std::int32_t>(*to - *from), info.FrameSize, progress.callback());
    return 0;
}

int RunJoin(const JoinArgs &args)
{
    std::vector<std::string> paths;
    for (const JoinInput &input : args.inputs)
        paths.push_back(input.path);
    const auto infos = MeasureAll(paths);
    if (!infos)
        return 1;
    if (!TargetMayBeWritten(args.target, args.force))
        return 1;

    std::vector<quarnel::JoinEntry> entries;
    for (std::size_t i = 0; i < args.inputs.size(); ++i) {
        entries.push_back(quarnel::MakeJoinEntry(static_cast<int>(i + 1), paths[i], (*infos)[i]));
        entries.back().RepeatCount = std::to_string(args.inputs[i].repeats);
    }
    Progress progress(args.target);
    quarnel::ConcatenateEntries(args.target, entries, progress.callback());
    return 0;
}
