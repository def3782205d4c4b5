// quarnel-cli: measure, cut and join raw DTS streams from the command line.

#include "json.h"
#include "progressline.h"

#include "quarnel/version.h"
#include "stream/file.h"
#include "stream/handybits.h"
#include "stream/ioerror.h"
#include "writing/concatenate.h"
#include "writing/extract.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

using quarnel::StreamInfo;
using std::filesystem::path;

constexpr char kProgram[] = "quarnel-cli";
constexpr std::int64_t kMaxRepeatCount = 99999;

constexpr char kUsage[] =
    "Usage: quarnel-cli info [--json] FILE...\n"
    "       quarnel-cli cut [--force] SOURCE TARGET FROM TO\n"
    "       quarnel-cli join [--force] TARGET [-r COUNT] INPUT [[-r COUNT] INPUT]...\n"
    "       quarnel-cli --help | --version\n"
    "\n"
    "Measure, cut and join raw DTS audio streams (files of DTS frames back to back).\n"
    "\n"
    "  info   show each FILE's size, frame size, frame count and duration\n"
    "  cut    write the frames FROM up to but not including TO of SOURCE to TARGET\n"
    "  join   write the INPUTs one after another to TARGET\n"
    "\n"
    "Options:\n"
    "  --json     print the measurements as a JSON array\n"
    "  --force    replace TARGET if it exists\n"
    "  -r COUNT   write the INPUT that follows COUNT times in a row (0 to 99999, default 1)\n"
    "\n"
    "Exit status: 0 on success, 1 when a job fails, 2 on a usage error.\n";

class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

void PrintError(const path &file, std::string_view message)
{
    if (file.empty())
        std::fprintf(stderr, "%s: %.*s\n", kProgram, static_cast<int>(message.size()), message.data());
    else
        std::fprintf(stderr, "%s: %s: %.*s\n", kProgram, file.c_str(), static_cast<int>(message.size()),
                     message.data());
}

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

// The operands and options of one command. Options may stand anywhere
// before "--"; "-r COUNT" belongs to the operand after it.
struct CommandLine
{
    std::vector<std::string> operands;
    std::vector<std::optional<std::int64_t>> repeats; // "-r COUNT" given before each operand
    bool json = false;
    bool force = false;
    bool help = false;
};

struct Syntax
{
    bool json = false;
    bool force = false;
    bool repeat = false;
    bool numbers = false; // "-5" is an operand, not an option
};

CommandLine Parse(const std::vector<std::string> &args, Syntax syntax)
{
    CommandLine line;
    std::int64_t pendingRepeat = 0;
    bool repeatPending = false;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        const bool isOption = options && arg.size() > 1 && arg[0] == '-'
                              && !(syntax.numbers && ParseWholeNumber(arg));
        if (!isOption) {
            line.operands.push_back(arg);
            line.repeats.push_back(repeatPending ? std::optional(pendingRepeat) : std::nullopt);
            repeatPending = false;
        } else if (arg == "--") {
            options = false;
        } else if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--json" && syntax.json) {
            line.json = true;
        } else if (arg == "--force" && syntax.force) {
            line.force = true;
        } else if (arg == "-r" && syntax.repeat) {
            if (i + 1 == args.size())
                throw UsageError("-r needs a COUNT");
            const std::string &text = args[++i];
            const auto count = ParseWholeNumber(text);
            if (!count || *count < 0 || *count > kMaxRepeatCount)
                throw UsageError("repeat count '" + text + "' is not a whole number from 0 to 99999");
            pendingRepeat = *count;
            repeatPending = true;
        } else {
            throw UsageError("unknown option '" + arg + "'");
        }
    }
    if (repeatPending)
        throw UsageError("-r COUNT must be followed by an INPUT");
    return line;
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

int Info(const CommandLine &line)
{
    if (line.operands.empty())
        throw UsageError("info needs at least one FILE");

    int status = 0;
    if (line.json)
        std::fputs("[\n", stdout);
    for (std::size_t i = 0; i < line.operands.size(); ++i) {
        const path file = line.operands[i];
        const auto probe = Probe(file);
        if (const auto *error = std::get_if<std::string>(&probe)) {
            status = 1;
            if (line.json)
                std::printf("  {\"file\": %s, \"error\": %s}", JsonString(file.string()).c_str(),
                            JsonString(*error).c_str());
            else
                PrintError(file, *error);
        } else {
            const auto &info = std::get<StreamInfo>(probe);
            const std::string timeCode = quarnel::FormatTimeCode(info.Duration);
            if (line.json) {
                std::printf("  {\"file\": %s, \"size\": %lld, \"frame_size\": %lld, \"frames\": %d, "
                            "\"duration\": %s, \"timecode\": %s}",
                            JsonString(file.string()).c_str(), static_cast<long long>(info.Size),
                            static_cast<long long>(info.FrameSize), info.Frames,
                            JsonNumber(info.Duration).c_str(), JsonString(timeCode).c_str());
            } else {
                std::printf("%s\n"
                            "  size:        %lld bytes\n"
                            "  frame size:  %lld bytes\n"
                            "  frames:      %d\n"
                            "  duration:    %s s  %s\n",
                            file.c_str(), static_cast<long long>(info.Size),
                            static_cast<long long>(info.FrameSize), info.Frames,
                            DurationSeconds(info.Duration).c_str(), timeCode.c_str());
            }
        }
        if (line.json)
            std::fputs(i + 1 < line.operands.size() ? ",\n" : "\n", stdout);
    }
    if (line.json)
        std::fputs("]\n", stdout);
    return status;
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

int Cut(const CommandLine &line)
{
    if (line.operands.size() != 4)
        throw UsageError("cut needs SOURCE, TARGET, FROM and TO");
    const path source = line.operands[0];
    const path target = line.operands[1];
    const auto from = ParseWholeNumber(line.operands[2]);
    const auto to = ParseWholeNumber(line.operands[3]);
    if (!from)
        throw UsageError("FROM '" + line.operands[2] + "' is not a whole number");
    if (!to)
        throw UsageError("TO '" + line.operands[3] + "' is not a whole number");

    const auto infos = MeasureAll({line.operands[0]});
    if (!infos)
        return 1;
    const StreamInfo &info = infos->front();
    if (!(0 <= *from && *from < *to && *to <= info.Frames)) {
        PrintError(source, "cannot cut frames " + std::to_string(*from) + " to " + std::to_string(*to)
                               + ": the stream has " + std::to_string(info.Frames)
                               + " frames (0 <= FROM < TO <= " + std::to_string(info.Frames) + ")");
        return 1;
    }
    if (!TargetMayBeWritten(target, line.force))
        return 1;

    Progress progress(target);
    quarnel::ExtractFrameRange(source, target, static_cast<std::int32_t>(*from),
                               static_cast<std::int32_t>(*to - *from), info.FrameSize,
                               progress.callback());
    return 0;
}

int Join(const CommandLine &line)
{
    if (line.operands.size() < 2)
        throw UsageError("join needs a TARGET and at least one INPUT");
    if (line.repeats.front())
        throw UsageError("-r COUNT belongs before an INPUT, not before TARGET");
    const path target = line.operands.front();
    const std::vector<std::string> inputs(line.operands.begin() + 1, line.operands.end());

    const auto infos = MeasureAll(inputs);
    if (!infos)
        return 1;
    if (!TargetMayBeWritten(target, line.force))
        return 1;

    std::vector<quarnel::JoinEntry> entries;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        entries.push_back(quarnel::MakeJoinEntry(static_cast<int>(i + 1), inputs[i], (*infos)[i]));
        entries.back().RepeatCount = std::to_string(line.repeats[i + 1].value_or(1));
    }
    Progress progress(target);
    quarnel::ConcatenateEntries(target, entries, progress.callback());
    return 0;
}

int Run(const std::vector<std::string> &args)
{
    if (args.empty())
        throw UsageError("no command given");
    const std::string &command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());

    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("%s %s\n", kProgram, QUARNEL_VERSION);
        return 0;
    }

    CommandLine line;
    if (command == "info")
        line = Parse(rest, {.json = true});
    else if (command == "cut")
        line = Parse(rest, {.force = true, .numbers = true});
    else if (command == "join")
        line = Parse(rest, {.force = true, .repeat = true});
    else
        throw UsageError("unknown command '" + command + "'");

    if (line.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "info")
        return Info(line);
    if (command == "cut")
        return Cut(line);
    return Join(line);
}

// Output that could not be written is a failed job, not a quiet success.
int CheckStandardOutput(int status)
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    PrintError("standard output", quarnel::IoErrorText(errno));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return CheckStandardOutput(Run(std::vector<std::string>(argv + 1, argv + argc)));
    } catch (const UsageError &error) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, error.what(),
                     kProgram);
        return 2;
    } catch (const quarnel::IoError &error) {
        PrintError(error.path(), error.what());
        return 1;
    } catch (const std::exception &error) {
        PrintError({}, error.what());
        return 1;
    }
}
