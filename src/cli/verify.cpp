// SPDX-License-Identifier: GPL-3.0-or-later
// verify, built as a module of its own that quarnel-cli loads for this
// command only: the decoder's libraries take longer to load than the other
// commands take to run.

#include "commandline.h"
#include "commands.h"
#include "jsonline.h"
#include "progressline.h"

#include "audio/verification.h"
#include "stream/ioerror.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

using quarnel::FrameIndex;
using std::filesystem::path;

// The command line's progress display, on a terminal only.
quarnel::Verification Verify(const path &file, const FrameIndex &index)
{
    std::optional<ProgressLine> progress;
    if (::isatty(STDERR_FILENO))
        progress.emplace(stderr, std::string(kProgram) + ": verifying " + file.string());
    return quarnel::VerifyStream(file, index, [&](std::int64_t done, std::int64_t total) {
        if (progress)
            progress->update(done, total);
    });
}

void PrintVerifyText(const path &file, const FrameIndex &index, const quarnel::Verification &result)
{
    std::printf("%s\n", file.c_str());
    if (result.rejected.empty())
        std::printf("  %-13s%d, all decoded\n", "frames:", result.frames);
    else
        std::printf("  %-13s%d, %zu rejected by the decoder\n", "frames:", result.frames, result.rejected.size());
    for (std::size_t i = 0; i < result.rejected.size(); ++i) {
        const quarnel::FrameRejection &rejection = result.rejected[i];
        std::printf("  %-13sframe %d at byte %lld: %s\n", i == 0 ? "rejected:" : "", rejection.frame,
                    static_cast<long long>(rejection.offset), rejection.message.c_str());
    }
    const auto &problems = index.problems();
    for (std::size_t i = 0; i < problems.size(); ++i)
        std::printf("  %-13s%s\n", i == 0 ? "problems:" : "", problems[i].text().c_str());
    const std::int64_t untold = index.problemCount() - static_cast<std::int64_t>(problems.size());
    if (untold > 0)
        std::printf("  %-13s%lld more\n", "", static_cast<long long>(untold));
}

nlohmann::ordered_json VerifyJson(const path &file, const FrameIndex &index, const quarnel::Verification &result)
{
    nlohmann::ordered_json json = {
        {"file", file.string()},
        {"frames", result.frames},
        {"rejected", nlohmann::ordered_json::array()},
        {"problems", nlohmann::ordered_json::array()},
    };
    for (const quarnel::FrameRejection &rejection : result.rejected)
        json["rejected"].push_back(
            {{"frame", rejection.frame}, {"offset", rejection.offset}, {"error", rejection.message}});
    for (const quarnel::StreamProblem &problem : index.problems())
        json["problems"].push_back({{"offset", problem.offset}, {"problem", problem.text()}});
    return json;
}

} // namespace

int VerifyFiles(const VerifyArgs &args)
{
    int status = 0;
    if (args.json)
        std::fputs("[\n", stdout);
    for (std::size_t i = 0; i < args.files.size(); ++i) {
        const path file = args.files[i];
        std::string error;
        auto measured = MeasureStream(file, true);
        if (const auto *notStream = std::get_if<std::string>(&measured)) {
            error = *notStream;
        } else {
            const FrameIndex &index = std::get<0>(measured)->index();
            try {
                const quarnel::Verification result = Verify(file, index);
                if (!result.passed())
                    status = 1;
                if (args.json)
                    std::printf("  %s", JsonLine(VerifyJson(file, index, result)).c_str());
                else
                    PrintVerifyText(file, index, result);
            } catch (const quarnel::IoError &failure) {
                error = failure.what();
            } catch (const quarnel::DecoderError &failure) {
                error = failure.what();
            }
        }
        if (!error.empty()) {
            status = 1;
            if (args.json)
                std::printf("  %s", JsonLine({{"file", file.string()}, {"error", error}}).c_str());
            else
                PrintError(file, error);
        }
        if (args.json)
            std::fputs(i + 1 < args.files.size() ? ",\n" : "\n", stdout);
        else
            std::fflush(stdout);
    }
    if (args.json)
        std::fputs("]\n", stdout);
    return status;
}

namespace {

// The frames the decoder rejects, as verify finds them.
std::vector<quarnel::RejectedFrame> Rejections(const quarnel::StreamSource &source)
{
    const quarnel::Verification result = Verify(source.path(), source.index());
    std::vector<quarnel::RejectedFrame> frames;
    for (const quarnel::FrameRejection &rejection : result.rejected)
        frames.push_back({rejection.frame, rejection.message});
    return frames;
}

} // namespace

// The module's entries: plain C types only, as the program and the module each
// have a C++ runtime of their own. Nothing is thrown out of it.
extern "C" __attribute__((visibility("default"))) int quarnel_verify(int count, const char *const *files,
                                                                     int json) noexcept
{
    try {
        VerifyArgs args;
        args.files.assign(files, files + count);
        args.json = json != 0;
        return VerifyFiles(args);
    } catch (const std::exception &error) {
        PrintError({}, error.what());
        return 1;
    } catch (...) {
        return 1;
    }
}

extern "C" __attribute__((visibility("default"))) int quarnel_repair(const char *source, const char *target,
                                                                     int force) noexcept
{
    try {
        RepairArgs args;
        args.source = source;
        args.target = target;
        args.force = force != 0;
        return RepairStream(args, Rejections);
    } catch (const quarnel::IoError &error) {
        PrintError(error.path(), quarnel::EnglishText(error.message()));
        if (error.detail())
            std::fprintf(stderr, "%s\n", quarnel::EnglishText(*error.detail()).c_str());
        return 1;
    } catch (const std::exception &error) {
        PrintError({}, error.what());
        return 1;
    } catch (...) {
        return 1;
    }
}
