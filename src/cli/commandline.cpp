#include "commandline.h"

#include "media/signature.h"
#include "quarnel/version.h"
#include "stream/position.h"
#include "writing/joinrules.h"

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr char kDescription[] =
    "Measure, cut, join, reduce to the core, repack, split, delay and repair raw DTS audio streams (files of\n"
    "DTS frames back to back) and the DTS tracks of containers (Matroska, M2TS, MPEG-TS and -PS, MP4, AVI, ...).\n"
    "'quarnel-cli COMMAND --help' shows the options of a command.";
constexpr char kFooter[] =
    "FROM and TO are frame numbers, counted from 0, or times [[H:]M:]S[.fff] such as 1:02.5, 0:02 or 1.0;\n"
    "a time picks the first frame that starts at or after it. split's boundaries are read alike, and its\n"
    "chapter FILE may be OGM chapters (CHAPTER01=00:01:02.500), Matroska XML chapters or a CUE sheet.\n"
    "With --fps RATE they may also be video time codes HH:MM:SS:FF (HH:MM:SS;FF drop-frame at 29.97 and\n"
    "59.94), each of which picks the frame boundary nearest the start of that picture.\n"
    "\n"
    "Exit status: 0 on success, 1 when a job fails, 2 on a usage error.";

// What CLI11 can't derive of a command: its line in the usage (join's -r
// belongs to the INPUT after it), and what a usage error says it needs: its
// operands, and one of the options of its group where it has one.
struct CommandText
{
    std::string synopsis;
    std::string needs;
    std::string choice = {};
};

// CLI11's help, with each command's own line in the usage, and all of them
// in the program's; the usage comes first.
class HelpFormatter : public CLI::Formatter
{
public:
    std::string make_help(const CLI::App *app, std::string name, CLI::AppFormatMode mode) const override
    {
        return make_usage(app, name) + "\n" + make_description(app) + make_positionals(app) + make_groups(app, mode)
            + make_subcommands(app, mode) + "\n" + make_footer(app);
    }

    std::string make_usage(const CLI::App *app, std::string) const override
    {
        std::string usage;
        const auto line = [&](const std::string &text) {
            usage += (usage.empty() ? get_label("Usage") + ": " : std::string(get_label("Usage").size() + 2, ' '))
                + kProgram + " " + text + "\n";
        };
        if (app->get_parent()) {
            line(textOf(app).synopsis);
            return usage;
        }
        for (const auto &command : m_commands)
            line(command.second.synopsis);
        line("--help | --version");
        return usage;
    }

    void add(const CLI::App *command, CommandText text) { m_commands.emplace_back(command, std::move(text)); }

    const CommandText &textOf(const CLI::App *command) const
    {
        return std::find_if(m_commands.begin(), m_commands.end(), [&](const auto &c) { return c.first == command; })
            ->second;
    }

private:
    std::vector<std::pair<const CLI::App *, CommandText>> m_commands;
};

// The one reading of a repeat count, the core's.
const CLI::Validator kRepeatCount(
    [](const std::string &text) {
        if (quarnel::ParseRepeatCount(text))
            return std::string();
        return "'" + text + "' is not a whole number from " + std::to_string(quarnel::kMinRepeatCount) + " to "
            + std::to_string(quarnel::kMaxRepeatCount);
    },
    "");

// A number of bytes in decimal digits, handed on without leading zeros:
// CLI11 would read "010" as octal.
const CLI::Validator kByteCount(
    [](std::string &text) {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size())
            return "'" + text + "' is not a number of bytes";
        text = std::to_string(value);
        return std::string();
    },
    "");

// --track N: an audio track of a container, counted as ffprobe's a:N.
void AddTrackOption(CLI::App *command, TrackArgs &args)
{
    command->add_option("--track", args.track, "read audio track N of a container (a:N); default: its first DTS track")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);
}

// --track N, and what the target is: --format, --keep-time.
void AddTargetOptions(CLI::App *command, TrackArgs &args, bool keepTime = true)
{
    AddTrackOption(command, args);
    command
        ->add_option("--format", args.format,
                     "write raw DTS (dts) or a Matroska audio file (mka); default: mka for a TARGET named *.mka, "
                     "dts otherwise")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"dts", "mka"}));
    if (keepTime)
        command->add_flag("--keep-time", args.keepTime,
                          "start a Matroska target's times where its first frame plays in the source, not at 0");
}

// A video rate time codes count at, as the core names them.
CLI::IsMember VideoRates()
{
    const auto names = quarnel::VideoRateNames();
    return CLI::IsMember(std::vector<std::string>(names.begin(), names.end()));
}

constexpr char kFpsHelp[] = "read time codes HH:MM:SS:FF at RATE: 23.976, 24, 25, 29.97, 50 or 59.94";

// A number of milliseconds written as a decimal number: negative too, or
// not where it fills a gap.
CLI::Validator Milliseconds(bool negativeToo)
{
    return CLI::Validator(
        [negativeToo](const std::string &text) {
            double value = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
            if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
                return "'" + text + "' is not a number of milliseconds";
            if (!negativeToo && value < 0)
                return "'" + text + "' is less than 0 milliseconds";
            return std::string();
        },
        "");
}

// A length as split and cut read a time.
const CLI::Validator kDuration(
    [](const std::string &text) {
        const auto seconds = quarnel::ParseTime(text);
        if (!seconds || !(*seconds > 0))
            return "'" + text + "' is not a length [[H:]M:]S[.fff] longer than 0";
        return std::string();
    },
    "");

void AddInfoCommand(CLI::App &app, HelpFormatter &help, InfoArgs &args)
{
    CLI::App *info =
        app.add_subcommand("info", "show what each FILE holds: frames, frame size, rate, channels, duration, problems");
    info->add_flag("--json", args.json, "print the measurements as a JSON array");
    info->add_flag("--full", args.full, "read every frame's header, so that every problem is found");
    AddTrackOption(info, args.choice);
    info->add_option("FILE", args.files, "a stream or container to measure")->type_name("")->required();
    help.add(info, {"info [--json] [--full] [--track N] FILE...", "at least one FILE"});
}

void AddTracksCommand(CLI::App &app, HelpFormatter &help, TracksArgs &args)
{
    CLI::App *tracks = app.add_subcommand("tracks", "list the audio tracks of each container FILE");
    tracks->add_flag("--json", args.json, "print the tracks as a JSON array");
    tracks->add_option("FILE", args.files, "a container (Matroska, M2TS, MPEG-TS or -PS, MP4, AVI, ...)")
        ->type_name("")
        ->required();
    help.add(tracks, {"tracks [--json] FILE...", "at least one FILE"});
}

void AddExtractCommand(CLI::App &app, HelpFormatter &help, ExtractArgs &args)
{
    CLI::App *extract = app.add_subcommand("extract", "write a DTS track of the container SOURCE to TARGET");
    extract->add_flag("--force", args.force, "replace TARGET if it exists");
    AddTargetOptions(extract, args.choice, false);
    extract->add_flag("--keep-delay", args.keepDelay,
                      "keep the track's delay: in a Matroska target as its start, in raw DTS as silent frames "
                      "added or frames left out");
    extract->add_option("SOURCE", args.source, "the container to read")->type_name("")->required();
    extract->add_option("TARGET", args.target, "the file to write")->type_name("")->required();
    help.add(extract,
             {"extract [--force] [--track N] [--format FORMAT] [--keep-delay] SOURCE TARGET", "SOURCE and TARGET"});
}

void AddCutCommand(CLI::App &app, HelpFormatter &help, CutArgs &args)
{
    CLI::App *cut = app.add_subcommand("cut", "write the frames FROM up to but not including TO of SOURCE to TARGET");
    cut->add_flag("--force", args.force, "replace TARGET if it exists");
    cut->add_flag("--full", args.full, "read every frame's header first, so that damaged frames are left out");
    cut->add_flag("--core-only", args.coreOnly, "leave out every frame's DTS-HD extension block");
    cut->add_option("--snap-silence", args.snapSilence,
                    "move FROM and TO each to the quietest frame boundary within SECONDS of it, and say where")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.001, 3600.0));
    cut->add_option("--fps", args.fps, kFpsHelp)->type_name("RATE")->check(VideoRates());
    AddTargetOptions(cut, args.choice);
    cut->add_option("SOURCE", args.source, "the stream to cut")->type_name("")->required();
    cut->add_option("TARGET", args.target, "the file to write")->type_name("")->required();
    cut->add_option("FROM", args.from, "the first frame written: a frame number or a time")->type_name("")->required();
    cut->add_option("TO", args.to, "the frame after the last one written")->type_name("")->required();
    help.add(
        cut,
        {"cut [--force] [--full] [--core-only] [--snap-silence SECONDS] [--fps RATE] [--track N] [--format FORMAT] "
         "[--keep-time] SOURCE TARGET FROM TO",
         "SOURCE, TARGET, FROM and TO"});
}

void AddDelayCommand(CLI::App &app, HelpFormatter &help, DelayArgs &args)
{
    CLI::App *delay = app.add_subcommand(
        "delay", "write SOURCE to TARGET delayed by MS milliseconds: after silent frames, or without its first frames");
    delay->add_flag("--force", args.force, "replace TARGET if it exists");
    delay->add_flag("--full", args.full, "read every frame's header first, so that damaged frames are left out");
    delay->add_flag("--core-only", args.coreOnly, "leave out every frame's DTS-HD extension block");
    delay
        ->add_option("--end", args.end,
                     "make TARGET DURATION long: frames left out at its end, or silent frames after them")
        ->type_name("DURATION")
        ->check(kDuration);
    delay->add_option("SOURCE", args.source, "the stream to delay")->type_name("")->required();
    delay->add_option("TARGET", args.target, "the file to write")->type_name("")->required();
    delay->add_option("MS", args.milliseconds, "the delay in milliseconds; negative to start earlier")
        ->type_name("")
        ->check(Milliseconds(true))
        ->required();
    help.add(delay,
             {"delay [--force] [--full] [--core-only] [--end DURATION] SOURCE TARGET MS", "SOURCE, TARGET and MS"});
}

void AddRepairCommand(CLI::App &app, HelpFormatter &help, RepairArgs &args)
{
    CLI::App *repair = app.add_subcommand("repair",
                                          "write SOURCE to TARGET with its damaged stretches and the frames the "
                                          "decoder rejects replaced by silence as long as they played");
    repair->add_flag("--force", args.force, "replace TARGET if it exists");
    repair->add_option("SOURCE", args.source, "the stream to repair")->type_name("")->required();
    repair->add_option("TARGET", args.target, "the file to write")->type_name("")->required();
    help.add(repair, {"repair [--force] SOURCE TARGET", "SOURCE and TARGET"});
}

// join's -r is given before the INPUT it repeats, so which INPUT a count
// belongs to follows from the order CLI11 met them in.
class JoinCommand
{
public:
    JoinCommand(CLI::App &app, HelpFormatter &help, JoinArgs &args) : m_args(args)
    {
        m_command = app.add_subcommand("join", "write the INPUTs one after another to TARGET");
        m_command->add_flag("--force", args.force, "replace TARGET if it exists");
        m_command->add_flag("--allow-mixed", args.allowMixed,
                            "join streams whose sample rates, channels or profiles differ");
        m_command->add_flag("--core-only", args.coreOnly, "leave out every frame's DTS-HD extension block");
        m_command->add_flag("--full", args.full,
                            "read every frame's header first, so that damaged frames are left out");
        CLI::Option *seamless = m_command->add_flag(
            "--seamless", args.seamless,
            "write once the frames at the start of an INPUT that repeat the end of the one before it");
        m_command
            ->add_option("--gap-ms", args.gapsMs,
                         "fill the seams with silence: MS milliseconds at each, or a value for each seam in turn")
            ->type_name("MS[,MS...]")
            ->allow_extra_args(false)
            ->delimiter(',')
            ->check(Milliseconds(false))
            ->needs(seamless);
        AddTargetOptions(m_command, args.choice, false);
        m_repeat = m_command
                       ->add_option("-r", m_repeats,
                                    "write the INPUT that follows COUNT times in a row (0 to 99999, default 1)")
                       ->type_name("COUNT")
                       ->check(kRepeatCount)
                       ->expected(1)
                       ->allow_extra_args(false)
                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        m_target = m_command->add_option("TARGET", args.target, "the file to write")->type_name("")->required();
        m_inputs = m_command->add_option("INPUT", m_paths, "a stream to write")->type_name("")->required();
        help.add(m_command,
                 {"join [--force] [--allow-mixed] [--full] [--core-only] [--seamless [--gap-ms MS[,MS...]]] "
                  "[--track N] [--format FORMAT] TARGET [-r COUNT] INPUT [[-r COUNT] INPUT]...",
                  "a TARGET and at least one INPUT"});
    }

    // Gives each INPUT the count before it; operands: INPUTs that followed
    // "--", handed to the program.
    void pairCounts(const std::vector<std::string> &operands)
    {
        std::size_t repeat = 0, input = 0;
        bool targetSeen = false;
        std::int64_t pending = kNoCount;
        const auto add = [&](const std::string &path) {
            m_args.inputs.push_back({path, pending == kNoCount ? 1 : pending});
            pending = kNoCount;
        };
        for (const CLI::Option *option : m_command->parse_order()) {
            if (option == m_repeat) {
                if (!targetSeen)
                    throw UsageError("-r COUNT belongs before an INPUT, not before TARGET");
                if (pending != kNoCount)
                    throw UsageError("-r COUNT is given twice for one INPUT");
                pending = quarnel::ParseRepeatCount(m_repeats[repeat++]).value();
            } else if (option == m_target) {
                targetSeen = true;
            } else if (option == m_inputs) {
                add(m_paths[input++]);
            }
        }
        for (const std::string &path : operands)
            add(path);
        if (pending != kNoCount)
            throw UsageError("-r COUNT must be followed by an INPUT");
    }

private:
    JoinArgs &m_args;
    CLI::App *m_command = nullptr;
    CLI::Option *m_repeat = nullptr;
    CLI::Option *m_target = nullptr;
    CLI::Option *m_inputs = nullptr;
    std::vector<std::string> m_repeats;
    std::vector<std::string> m_paths;
    static constexpr std::int64_t kNoCount = -1;
};

void AddVerifyCommand(CLI::App &app, HelpFormatter &help, VerifyArgs &args)
{
    CLI::App *verify =
        app.add_subcommand("verify", "decode every frame of each FILE and list the frames the decoder rejects");
    verify->add_flag("--json", args.json, "print the measurements as a JSON array");
    AddTrackOption(verify, args.choice);
    verify->add_option("FILE", args.files, "a stream to decode")->type_name("")->required();
    help.add(verify, {"verify [--json] [--track N] FILE...", "at least one FILE"});
}

void AddCoreCommand(CLI::App &app, HelpFormatter &help, CoreArgs &args)
{
    CLI::App *core =
        app.add_subcommand("core", "write every frame of SOURCE to TARGET without its DTS-HD extension block");
    core->add_flag("--force", args.force, "replace TARGET if it exists");
    core->add_flag("--full", args.full, "read every frame's header first, so that damaged frames are left out");
    AddTargetOptions(core, args.choice, false);
    core->add_option("SOURCE", args.source, "the stream to read")->type_name("")->required();
    core->add_option("TARGET", args.target, "the file to write")->type_name("")->required();
    help.add(core, {"core [--force] [--full] [--track N] [--format FORMAT] SOURCE TARGET", "SOURCE and TARGET"});
}

void AddConvertCommand(CLI::App &app, HelpFormatter &help, ConvertArgs &args)
{
    CLI::App *convert = app.add_subcommand("convert", "write the frames of SOURCE to TARGET in another packing");
    convert->add_flag("--force", args.force, "replace TARGET if it exists");
    convert->add_flag("--full", args.full, "read every frame's header first, so that damaged frames are left out");
    AddTrackOption(convert, args.choice);
    convert->add_option("SOURCE", args.source, "the stream to read")->type_name("")->required();
    convert->add_option("TARGET", args.target, "the file to write")->type_name("")->required();
    // A packing named, or a DTS CD's, which sets the rest itself.
    CLI::Option_group *packing = convert->add_option_group("packing", "the packing written");
    packing->require_option(1);
    CLI::Option *named =
        packing->add_option("--packing", args.packing, "the packing to write: be16, le16, be14 or le14")
            ->type_name("PACKING")
            ->check(CLI::IsMember({"be16", "le16", "be14", "le14"}));
    CLI::Option *dtsCd = packing->add_flag(
        "--dts-cd", args.dtsCd, "a DTS CD's WAV: 14-bit little-endian, padded to 4 bytes a sample, 44100 Hz");
    convert
        ->add_option("--pad", args.pad,
                     "pad every frame with zeros to SLOT bytes: an even number, at least the largest frame as "
                     "written, at most 65536")
        ->type_name("SLOT")
        ->transform(kByteCount)
        ->excludes(dtsCd);
    convert->add_flag("--wav", args.wav, "wrap the frames in a WAV file of 16-bit stereo PCM")->excludes(dtsCd);
    named->excludes(dtsCd);
    help.add(
        convert,
        {"convert [--force] [--full] [--track N] SOURCE TARGET (--packing PACKING [--pad SLOT] [--wav] | --dts-cd)",
         "SOURCE and TARGET", "--packing be16|le16|be14|le14 or --dts-cd"});
}

void AddSplitCommand(CLI::App &app, HelpFormatter &help, SplitArgs &args)
{
    CLI::App *split = app.add_subcommand("split", "write SOURCE in parts named from PATTERN, such as part-%02d.dts");
    split->add_flag("--force", args.force, "replace parts that exist");
    split->add_flag("--full", args.full, "read every frame's header first, so that damaged frames are left out");
    AddTargetOptions(split, args.choice);
    split->add_option("SOURCE", args.source, "the stream to split")->type_name("")->required();
    split->add_option("PATTERN", args.pattern, "the parts' names, with one number conversion")
        ->type_name("")
        ->required();
    CLI::Option_group *boundaries = split->add_option_group("boundaries", "where the parts start");
    boundaries->require_option(1);
    boundaries->add_option("--at", args.at, "start a part at each of T1,T2,...")->type_name("T1,T2,...");
    boundaries->add_option("--every", args.every, "start a part every T")->type_name("T");
    boundaries->add_option("--chapters", args.chapters, "start a part at each chapter of FILE")->type_name("FILE");
    split->add_option("--fps", args.fps, kFpsHelp)->type_name("RATE")->check(VideoRates());
    help.add(split,
             {"split [--force] [--full] [--fps RATE] [--track N] [--format FORMAT] [--keep-time] SOURCE PATTERN "
              "(--at T1,T2,... | --every T | --chapters FILE)",
              "SOURCE and PATTERN", "exactly one of --at T1,T2,..., --every T and --chapters FILE"});
}

// A usage error in a line that names the problem: what CLI11 found, worded
// for the command it was found in.
// The command comes first: what is wrong when it doesn't.
std::optional<std::string> CommandError(const CLI::App &app, int argc, const char *const *argv)
{
    if (argc < 2)
        return "no command given";
    const std::vector<CLI::App *> commands = app.get_subcommands();
    if (commands.empty() || commands.front()->get_name() != argv[1])
        return "unknown command '" + std::string(argv[1]) + "'";
    return std::nullopt;
}

std::string UsageText(const CLI::ParseError &error, const CLI::App &app, const HelpFormatter &help, int argc,
                      const char *const *argv)
{
    if (const auto wrong = CommandError(app, argc, argv))
        return *wrong;
    const CLI::App &command = *app.get_subcommands().front();
    const std::string needs = command.get_name() + " needs " + help.textOf(&command).needs;

    // Whatever CLI11 found first: an option the command doesn't know is left
    // over in the command, an operand too many in the program (which is
    // handed what follows once the command has all it takes).
    for (const std::string &arg : command.remaining()) {
        if (arg.size() > 1 && arg.front() == '-' && arg != "--")
            return "unknown option '" + arg + "'";
    }
    if (dynamic_cast<const CLI::ExtrasError *>(&error))
        return needs;
    if (dynamic_cast<const CLI::RequiredError *>(&error)) {
        // The operands are checked before a group's options.
        const std::vector<const CLI::Option *> options = command.get_options();
        const bool operands = std::all_of(options.begin(), options.end(), [](const CLI::Option *option) {
            return !option->get_positional() || option->count() > 0;
        });
        const std::string &choice = help.textOf(&command).choice;
        return operands && !choice.empty() ? command.get_name() + " needs " + choice : needs;
    }
    return error.what();
}

} // namespace

Request ParseCommandLine(int argc, const char *const *argv)
{
    CLI::App app(kDescription, kProgram);
    // Set before the commands, which take them over.
    auto help = std::make_shared<HelpFormatter>();
    app.formatter(help);
    app.footer(kFooter);
    // One command a run; its operands may then be named like commands.
    app.require_subcommand(1, 1);
    app.set_version_flag("--version", std::string(kProgram) + " " + QUARNEL_VERSION);

    InfoArgs info;
    CutArgs cut;
    JoinArgs join;
    CoreArgs core;
    ConvertArgs convert;
    SplitArgs split;
    VerifyArgs verify;
    TracksArgs tracks;
    ExtractArgs extract;
    DelayArgs delay;
    RepairArgs repair;
    AddInfoCommand(app, *help, info);
    AddTracksCommand(app, *help, tracks);
    AddCutCommand(app, *help, cut);
    JoinCommand joinCommand(app, *help, join);
    AddDelayCommand(app, *help, delay);
    AddRepairCommand(app, *help, repair);
    AddCoreCommand(app, *help, core);
    AddConvertCommand(app, *help, convert);
    AddSplitCommand(app, *help, split);
    AddVerifyCommand(app, *help, verify);
    AddExtractCommand(app, *help, extract);
    for (CLI::App *command : app.get_subcommands([](const CLI::App *) { return true; }))
        command->group("Commands");
    // "help" asks for the help, as --help does; it is not listed.
    CLI::App *helpCommand = app.add_subcommand("help", "")->group("")->allow_extras();

    // The commands keep CLI11's check; the program is handed what follows
    // "--" once a command has the operands it needs.
    app.allow_extras();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        return PrintArgs{app.help()};
    } catch (const CLI::CallForVersion &version) {
        return PrintArgs{std::string(version.what()) + "\n"};
    } catch (const CLI::ParseError &error) {
        throw UsageError(UsageText(error, app, *help, argc, argv));
    }
    if (const auto wrong = CommandError(app, argc, argv))
        throw UsageError(*wrong);
    if (helpCommand->parsed())
        return PrintArgs{help->make_help(&app, kProgram, CLI::AppFormatMode::Normal)};

    const std::vector<std::string> operands = app.remaining();
    const std::string name = app.get_subcommands().front()->get_name();
    if (name == "info") {
        info.files.insert(info.files.end(), operands.begin(), operands.end());
        return info;
    }
    if (name == "tracks") {
        tracks.files.insert(tracks.files.end(), operands.begin(), operands.end());
        return tracks;
    }
    if (name == "verify") {
        verify.files.insert(verify.files.end(), operands.begin(), operands.end());
        return verify;
    }
    if (name == "join") {
        joinCommand.pairCounts(operands);
        return join;
    }
    if (!operands.empty())
        throw UsageError(UsageText(CLI::ExtrasError(operands), app, *help, argc, argv));
    if (name == "cut")
        return cut;
    if (name == "core")
        return core;
    if (name == "convert")
        return convert;
    if (name == "extract")
        return extract;
    if (name == "delay")
        return delay;
    if (name == "repair")
        return repair;
    return split;
}

bool IsContainerFile(const std::string &file)
{
    // Opened without waiting: a pipe nobody writes to is left to the
    // command to refuse, and only a regular file's bytes are read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::array<unsigned char, 4096> head{};
    struct stat status
    {
    };
    ssize_t got = 0;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        got = ::pread(fd, head.data(), head.size(), 0);
    ::close(fd);
    return got > 0 && quarnel::ContainerSignature(std::span(head.data(), static_cast<std::size_t>(got))).has_value();
}

bool WritesMatroska(const std::string &target, const TrackArgs &choice)
{
    if (!choice.format.empty())
        return choice.format == "mka";
    std::string extension = std::filesystem::path(target).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".mka" || extension == ".mkv";
}

namespace {

bool Reads(const TrackArgs &choice, const std::vector<std::string> &sources)
{
    return choice.track >= 0 || std::any_of(sources.begin(), sources.end(), IsContainerFile);
}

} // namespace

bool NeedsContainers(const Request &request)
{
    return std::visit(
        [](const auto &args) {
            using Args = std::decay_t<decltype(args)>;
            if constexpr (std::is_same_v<Args, TracksArgs> || std::is_same_v<Args, ExtractArgs>) {
                return true;
            } else if constexpr (std::is_same_v<Args, InfoArgs> || std::is_same_v<Args, VerifyArgs>) {
                return Reads(args.choice, args.files);
            } else if constexpr (std::is_same_v<Args, JoinArgs>) {
                std::vector<std::string> inputs;
                for (const JoinInput &input : args.inputs)
                    inputs.push_back(input.path);
                return WritesMatroska(args.target, args.choice) || Reads(args.choice, inputs);
            } else if constexpr (std::is_same_v<Args, SplitArgs>) {
                return WritesMatroska(args.pattern, args.choice) || Reads(args.choice, {args.source});
            } else if constexpr (
                std::is_same_v<Args,
                               PrintArgs> || std::is_same_v<Args, DelayArgs> || std::is_same_v<Args, RepairArgs>) {
                return false; // raw DTS streams only
            } else {
                return WritesMatroska(args.target, args.choice) || Reads(args.choice, {args.source});
            }
        },
        request);
}
