#include "commandline.h"

#include "quarnel/version.h"
#include "writing/joinrules.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace {

constexpr char kDescription[] =
    "Measure, cut, join, reduce to the core, repack and split raw DTS audio streams (files of DTS frames\n"
    "back to back).";
constexpr char kPositions[] =
    "FROM and TO are frame numbers, counted from 0, or times [[H:]M:]S[.fff] such as 1:02.5, 0:02 or 1.0;\n"
    "a time picks the first frame that starts at or after it. split's boundaries are read alike, and its\n"
    "chapter FILE may be OGM chapters (CHAPTER01=00:01:02.500), Matroska XML chapters or a CUE sheet.";
constexpr char kExitStatus[] = "Exit status: 0 on success, 1 when a job fails, 2 on a usage error.";

// Each command's line in the usage, which CLI11 can't derive: join's -r
// belongs to the INPUT after it.
struct Synopsis
{
    const CLI::App *command;
    std::string text;
};

// The help, printed alike for "--help" and "COMMAND --help": a usage line
// per command, what each does, and every option with its description.
std::string HelpText(const CLI::App &app, const std::vector<Synopsis> &synopses)
{
    std::string text;
    for (const Synopsis &synopsis : synopses)
        text += (text.empty() ? "Usage: " : "       ") + std::string(kProgram) + " " + synopsis.text + "\n";
    text += "       " + std::string(kProgram) + " --help | --version\n\n";
    text += app.get_description() + "\n\n";

    std::size_t nameWidth = 0;
    for (const Synopsis &synopsis : synopses)
        nameWidth = std::max(nameWidth, synopsis.command->get_name().size());
    for (const Synopsis &synopsis : synopses) {
        const std::string &name = synopsis.command->get_name();
        text +=
            "  " + name + std::string(nameWidth - name.size() + 3, ' ') + synopsis.command->get_description() + "\n";
    }

    // Options shared by several commands are listed once.
    std::vector<std::pair<std::string, std::string>> options;
    for (const Synopsis &synopsis : synopses) {
        for (const CLI::Option *option : synopsis.command->get_options()) {
            if (option->get_positional() || option == synopsis.command->get_help_ptr())
                continue;
            std::string name = option->get_name();
            if (option->get_type_size_max() > 0)
                name += " " + option->get_type_name();
            if (std::none_of(options.begin(), options.end(), [&](const auto &o) { return o.first == name; }))
                options.emplace_back(name, option->get_description());
        }
    }
    std::size_t optionWidth = 0;
    for (const auto &option : options)
        optionWidth = std::max(optionWidth, option.first.size());
    text += "\nOptions:\n";
    for (const auto &[name, description] : options)
        text += "  " + name + std::string(optionWidth - name.size() + 3, ' ') + description + "\n";
    text += "\n" + std::string(kPositions) + "\n";
    text += "\n" + std::string(kExitStatus) + "\n";
    return text;
}

// What CLI11 left over, as each command allows extras so as to name them
// itself: an option the command doesn't know, or an operand too many.
// ("--" is kept there too, though it did its work.)
std::vector<std::string> Leftovers(const CLI::App &command)
{
    std::vector<std::string> args = command.remaining();
    std::erase(args, "--");
    return args;
}

void RefuseUnknownOptions(const CLI::App &command)
{
    for (const std::string &arg : Leftovers(command)) {
        if (arg.size() > 1 && arg.front() == '-')
            throw UsageError("unknown option '" + arg + "'");
    }
}

CLI::App *AddInfoCommand(CLI::App &app, InfoArgs &args)
{
    CLI::App *info =
        app.add_subcommand("info", "show what each FILE holds: frames, frame size, rate, channels, duration, problems");
    info->allow_extras();
    info->add_flag("--json", args.json, "print the measurements as a JSON array");
    info->add_flag("--full", args.full, "read every frame's header, so that every problem is found");
    info->add_option("FILE", args.files);
    return info;
}

void CheckInfo(const CLI::App &info, InfoArgs &args, const std::vector<std::string> &operands)
{
    RefuseUnknownOptions(info);
    args.files.insert(args.files.end(), operands.begin(), operands.end());
    if (args.files.empty())
        throw UsageError("info needs at least one FILE");
}

CLI::App *AddVerifyCommand(CLI::App &app, VerifyArgs &args)
{
    CLI::App *verify =
        app.add_subcommand("verify", "decode every frame of each FILE and list the frames the decoder rejects");
    verify->allow_extras();
    verify->add_flag("--json", args.json, "print the measurements as a JSON array");
    verify->add_option("FILE", args.files);
    return verify;
}

CLI::App *AddCutCommand(CLI::App &app, CutArgs &args)
{
    CLI::App *cut = app.add_subcommand("cut", "write the frames FROM up to but not including TO of SOURCE to TARGET");
    cut->allow_extras();
    cut->add_flag("--force", args.force, "replace TARGET if it exists");
    cut->add_flag("--full", args.full, "read every frame's header first, so that damaged frames are left out");
    cut->add_flag("--core-only", args.coreOnly, "leave out every frame's DTS-HD extension block");
    cut->add_option("SOURCE", args.source);
    cut->add_option("TARGET", args.target);
    cut->add_option("FROM", args.from);
    cut->add_option("TO", args.to);
    return cut;
}

void CheckCut(const CLI::App &cut, const std::vector<std::string> &operands)
{
    RefuseUnknownOptions(cut);
    if (cut.get_option("TO")->count() == 0 || !Leftovers(cut).empty() || !operands.empty())
        throw UsageError("cut needs SOURCE, TARGET, FROM and TO");
}

// join's -r is given before the INPUT it repeats, so which INPUT a count
// belongs to follows from the order CLI11 met them in.
class JoinCommand
{
public:
    JoinCommand(CLI::App &app, JoinArgs &args) : m_args(args)
    {
        m_command = app.add_subcommand("join", "write the INPUTs one after another to TARGET");
        m_command->allow_extras();
        m_command->add_flag("--force", args.force, "replace TARGET if it exists");
        m_command->add_flag("--allow-mixed", args.allowMixed,
                            "join streams whose sample rates, channels or profiles differ");
        m_command->add_flag("--core-only", args.coreOnly, "leave out every frame's DTS-HD extension block");
        m_command->add_flag("--full", args.full,
                            "read every frame's header first, so that damaged frames are left out");
        m_repeat = m_command
                       ->add_option("-r", m_repeats,
                                    "write the INPUT that follows COUNT times in a row (0 to 99999, default 1)")
                       ->type_name("COUNT")
                       ->expected(1)
                       ->allow_extra_args(false)
                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        m_target = m_command->add_option("TARGET", args.target);
        m_inputs = m_command->add_option("INPUT", m_paths);
    }

    CLI::App *command() const { return m_command; }

    // operands: those after "--" that CLI11 handed back to the program.
    void check(const std::vector<std::string> &operands)
    {
        RefuseUnknownOptions(*m_command);
        std::size_t repeat = 0, input = 0;
        bool targetSeen = false;
        std::int64_t pending = kNoCount;
        const auto addInput = [&](const std::string &path) {
            m_args.inputs.push_back({path, pending == kNoCount ? 1 : pending});
            pending = kNoCount;
        };
        for (const CLI::Option *option : m_command->parse_order()) {
            if (option == m_repeat) {
                const std::string &text = m_repeats[repeat++];
                const auto count = quarnel::ParseRepeatCount(text);
                if (!count)
                    throw UsageError("repeat count '" + text + "' is not a whole number from "
                                     + std::to_string(quarnel::kMinRepeatCount) + " to "
                                     + std::to_string(quarnel::kMaxRepeatCount));
                if (!targetSeen)
                    throw UsageError("-r COUNT belongs before an INPUT, not before TARGET");
                if (pending != kNoCount)
                    throw UsageError("-r COUNT is given twice for one INPUT");
                pending = *count;
            } else if (option == m_target) {
                targetSeen = true;
            } else if (option == m_inputs) {
                addInput(m_paths[input++]);
            }
        }
        for (const std::string &path : operands)
            addInput(path);
        if (m_args.inputs.empty() || !Leftovers(*m_command).empty())
            throw UsageError("join needs a TARGET and at least one INPUT");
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

CLI::App *AddCoreCommand(CLI::App &app, CoreArgs &args)
{
    CLI::App *core =
        app.add_subcommand("core", "write every frame of SOURCE to TARGET without its DTS-HD extension block");
    core->allow_extras();
    core->add_flag("--force", args.force, "replace TARGET if it exists");
    core->add_option("SOURCE", args.source);
    core->add_option("TARGET", args.target);
    return core;
}

CLI::App *AddConvertCommand(CLI::App &app, ConvertArgs &args)
{
    CLI::App *convert = app.add_subcommand("convert", "write the frames of SOURCE to TARGET in another packing");
    convert->allow_extras();
    convert->add_flag("--force", args.force, "replace TARGET if it exists");
    convert->add_option("--packing", args.packing, "the packing to write: be16, le16, be14 or le14")
        ->type_name("PACKING");
    convert->add_option("--pad", args.pad, "pad every frame with zeros to SLOT bytes")->type_name("SLOT");
    convert->add_flag("--wav", args.wav, "wrap the frames in a WAV file of 16-bit stereo PCM");
    convert->add_flag("--dts-cd", args.dtsCd,
                      "a DTS CD's WAV: 14-bit little-endian, padded to 4 bytes a sample, 44100 Hz");
    convert->add_option("SOURCE", args.source);
    convert->add_option("TARGET", args.target);
    return convert;
}

void CheckConvert(const CLI::App &convert, const ConvertArgs &args, const std::vector<std::string> &operands)
{
    RefuseUnknownOptions(convert);
    if (convert.get_option("TARGET")->count() == 0 || !Leftovers(convert).empty() || !operands.empty())
        throw UsageError("convert needs SOURCE and TARGET");
    if (args.dtsCd && (!args.packing.empty() || args.pad != 0 || args.wav))
        throw UsageError("--dts-cd sets the packing, the padding and the WAV file itself");
    if (!args.dtsCd && args.packing.empty())
        throw UsageError("convert needs --packing be16|le16|be14|le14 or --dts-cd");
    if (!args.packing.empty() && args.packing != "be16" && args.packing != "le16" && args.packing != "be14"
        && args.packing != "le14")
        throw UsageError("packing '" + args.packing + "' is not be16, le16, be14 or le14");
    if (args.pad < 0)
        throw UsageError("--pad SLOT must be a number of bytes");
}

CLI::App *AddSplitCommand(CLI::App &app, SplitArgs &args)
{
    CLI::App *split = app.add_subcommand("split", "write SOURCE in parts named from PATTERN, such as part-%02d.dts");
    split->allow_extras();
    split->add_flag("--force", args.force, "replace parts that exist");
    split->add_option("--at", args.at, "start a part at each of T1,T2,...")->type_name("T1,T2,...");
    split->add_option("--every", args.every, "start a part every T")->type_name("T");
    split->add_option("--chapters", args.chapters, "start a part at each chapter of FILE")->type_name("FILE");
    split->add_option("SOURCE", args.source);
    split->add_option("PATTERN", args.pattern);
    return split;
}

void CheckSplit(const CLI::App &split, const std::vector<std::string> &operands)
{
    RefuseUnknownOptions(split);
    if (split.get_option("PATTERN")->count() == 0 || !Leftovers(split).empty() || !operands.empty())
        throw UsageError("split needs SOURCE and PATTERN");
    const int ways = (split.get_option("--at")->count() > 0) + (split.get_option("--every")->count() > 0)
        + (split.get_option("--chapters")->count() > 0);
    if (ways != 1)
        throw UsageError("split needs one of --at T1,T2,..., --every T and --chapters FILE");
}

void CheckTwoOperands(const CLI::App &command, const std::vector<std::string> &operands)
{
    RefuseUnknownOptions(command);
    if (command.get_option("TARGET")->count() == 0 || !Leftovers(command).empty() || !operands.empty())
        throw UsageError(command.get_name() + " needs SOURCE and TARGET");
}

} // namespace

Request ParseCommandLine(int argc, const char *const *argv)
{
    CLI::App app(kDescription, kProgram);
    // One command a run; its operands may then be named like commands.
    app.require_subcommand(0, 1);
    app.allow_extras();
    app.set_version_flag("--version", std::string(kProgram) + " " + QUARNEL_VERSION);

    InfoArgs info;
    CutArgs cut;
    JoinArgs join;
    VerifyArgs verify;
    CLI::App *infoCommand = AddInfoCommand(app, info);
    CLI::App *cutCommand = AddCutCommand(app, cut);
    JoinCommand joinCommand(app, join);
    CLI::App *verifyCommand = AddVerifyCommand(app, verify);
    CoreArgs core;
    ConvertArgs convert;
    SplitArgs split;
    CLI::App *coreCommand = AddCoreCommand(app, core);
    CLI::App *convertCommand = AddConvertCommand(app, convert);
    CLI::App *splitCommand = AddSplitCommand(app, split);
    const std::vector<Synopsis> synopses = {
        {infoCommand, "info [--json] [--full] FILE..."},
        {cutCommand, "cut [--force] [--full] [--core-only] SOURCE TARGET FROM TO"},
        {joinCommand.command(),
         "join [--force] [--allow-mixed] [--full] [--core-only] TARGET [-r COUNT] INPUT [[-r COUNT] INPUT]..."},
        {coreCommand, "core [--force] SOURCE TARGET"},
        {convertCommand, "convert [--force] SOURCE TARGET (--packing PACKING [--pad SLOT] [--wav] | --dts-cd)"},
        {splitCommand, "split [--force] SOURCE PATTERN (--at T1,T2,... | --every T | --chapters FILE)"},
        {verifyCommand, "verify [--json] FILE..."},
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        return PrintArgs{HelpText(app, synopses)};
    } catch (const CLI::CallForVersion &version) {
        return PrintArgs{std::string(version.what()) + "\n"};
    } catch (const CLI::ArgumentMismatch &error) {
        if (std::string_view(error.what()).starts_with("-r:"))
            throw UsageError("-r needs a COUNT");
        throw UsageError(error.what());
    } catch (const CLI::ParseError &error) {
        throw UsageError(error.what());
    }

    // The command must come first. Whatever CLI11 handed back to the program
    // after it are operands that followed "--" once the command had taken
    // all it needs: it hands "--" up as soon as its operands are satisfied.
    const std::vector<CLI::App *> commands = app.get_subcommands();
    if (argc < 2)
        throw UsageError("no command given");
    const std::string first = argv[1];
    if (commands.empty() || commands.front()->get_name() != first) {
        if (first == "help")
            return PrintArgs{HelpText(app, synopses)};
        throw UsageError("unknown command '" + first + "'");
    }
    const std::vector<std::string> operands = Leftovers(app);
    if (infoCommand->parsed()) {
        CheckInfo(*infoCommand, info, operands);
        return info;
    }
    if (verifyCommand->parsed()) {
        RefuseUnknownOptions(*verifyCommand);
        verify.files.insert(verify.files.end(), operands.begin(), operands.end());
        if (verify.files.empty())
            throw UsageError("verify needs at least one FILE");
        return verify;
    }
    if (cutCommand->parsed()) {
        CheckCut(*cutCommand, operands);
        return cut;
    }
    if (coreCommand->parsed()) {
        CheckTwoOperands(*coreCommand, operands);
        return core;
    }
    if (convertCommand->parsed()) {
        CheckConvert(*convertCommand, convert, operands);
        return convert;
    }
    if (splitCommand->parsed()) {
        CheckSplit(*splitCommand, operands);
        return split;
    }
    joinCommand.check(operands);
    return join;
}
