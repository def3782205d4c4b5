// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"
#include "commands.h"

#include "stream/ioerror.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <variant>

namespace {

// Hands the request to the command its alternative names and returns that command's exit status.
int Run(const Request &request)
{
    if (const auto *print = std::get_if<PrintArgs>(&request)) {
        std::fputs(print->text.c_str(), stdout);
        return 0;
    }
    if (const auto *info = std::get_if<InfoArgs>(&request))
        return RunInfo(*info);
    if (const auto *cut = std::get_if<CutArgs>(&request))
        return RunCut(*cut);
    if (const auto *verify = std::get_if<VerifyArgs>(&request))
        return CurrentHooks().verify ? CurrentHooks().verify(*verify) : RunVerify(*verify);
    if (const auto *core = std::get_if<CoreArgs>(&request))
        return RunCore(*core);
    if (const auto *convert = std::get_if<ConvertArgs>(&request))
        return RunConvert(*convert);
    if (const auto *split = std::get_if<SplitArgs>(&request))
        return RunSplit(*split);
    if (const auto *tracks = std::get_if<TracksArgs>(&request))
        return RunTracks(*tracks);
    if (const auto *extract = std::get_if<ExtractArgs>(&request))
        return RunExtract(*extract);
    if (const auto *delay = std::get_if<DelayArgs>(&request))
        return RunDelay(*delay);
    if (const auto *repair = std::get_if<RepairArgs>(&request))
        return RunRepair(*repair);
    // Every alternative not tested above must be JoinArgs; std::get throws std::bad_variant_access
    // for any other, and that exception reaches the std::exception handler in RunProgram.
    return RunJoin(std::get<JoinArgs>(request));
}

// Output that could not be written is a failed job, not a quiet success.
int CheckStandardOutput(int status)
{
    // Flushing surfaces errors of writes still buffered, and ferror also catches writes that
    // failed earlier even when this flush succeeds.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    PrintError("standard output", quarnel::IoErrorText(errno));
    return 1;
}

} // namespace

int RunProgram(int argc, const char *const *argv)
{
    try {
        const Request request = ParseCommandLine(argc, argv);
        // Containers are read by a module of their own: libavformat takes
        // longer to load than info takes to measure a stream.
        if (!CurrentHooks().open && NeedsContainers(request))
            return RunInContainerModule(argc, argv);
        // A command that succeeded still ends with 1 when its output could not be written, for
        // example to a full disk.
        return CheckStandardOutput(Run(request));
    } catch (const UsageError &error) {
        // Usage errors end with 2, which keeps them apart from the 1 of a failed job.
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, error.what(), kProgram);
        return 2;
    } catch (const std::exception &) {
        return PrintCurrentError();
    }
}
