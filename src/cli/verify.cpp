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
#include <utility>
#include <variant>
#include <vector>

namespace {

using quarnel::FrameIndex;
using std::filesystem::path;

// One file's verification, printed as the decoder goes: each rejected frame
// as it is found, under the file's name or in the file's JSON object, whose
// head comes with the first of them. Nothing is held but counts.
class VerifyReport
{
public:
    VerifyReport(path file, const quarnel::StreamSource &source, bool json)
        : m_file(std::move(file))
        , m_source(source)
        , m_index(source.index())
        , m_json(json)
    {
        if (::isatty(STDERR_FILENO))
            m_progress.emplace(stderr, std::string(kProgram) + ": verifying " + m_file.string());
    }

    quarnel::Verification verify()
    {
        quarnel::VerifyOptions options;
        options.rejected = [this](const quarnel::FrameRejection &rejection) { print(rejection); };
        options.progress = [this](std::int64_t done, std::int64_t total) {
            if (m_begun)
                std::fflush(stdout);
            if (m_progress)
                m_progress->update(done, total);
        };
        const quarnel::Verification result = quarnel::VerifyStream(m_source, options);
        m_progress.reset();
        return result;
    }

    // The rest of the file's report, once every frame is decoded.
    void finish(const quarnel::Verification &result)
    {
        begin();
        if (m_json) {
            std::printf("], \"problems\": %s}", JsonLine(ProblemsJson(m_index)).c_str());
            return;
        }
        if (result.rejected == 0)
            std::printf("  %-13s%d, all decoded\n", "frames:", result.frames);
        else
            std::printf("  %-13s%d, %lld rejected by the decoder\n", "frames:", result.frames,
                        static_cast<long long>(result.rejected));
        PrintProblems(m_source);
    }

    // Whether something of the file was printed: a failure then ends what
    // was begun.
    bool begun() const { return m_begun; }

private:
    void begin()
    {
        if (m_begun)
            return;
        m_begun = true;
        if (m_json)
            std::printf("  {\"file\": %s, \"frames\": %d, \"rejected\": [", JsonLine(m_file.string()).c_str(),
                        m_index.frameCount());
        else
            std::printf("%s\n", m_file.c_str());
    }

    void print(const quarnel::FrameRejection &rejection)
    {
        if (m_progress)
            m_progress->clear();
        begin();
        if (m_json) // as JsonLine() prints such an object, without building it
            std::printf("%s{\"frame\": %d, \"offset\": %lld, \"error\": %s}", m_printed == 0 ? "" : ", ",
                        rejection.frame, static_cast<long long>(rejection.offset), JsonLine(rejection.message).c_str());
        else
            std::printf("  %-13sframe %d at byte %lld%s: %s\n", m_printed == 0 ? "rejected:" : "", rejection.frame,
                        static_cast<long long>(rejection.offset), PacketText(rejection.offset).c_str(),
                        rejection.message.c_str());
        ++m_printed;
    }

    // " in packet N ..." where a track's container holds the byte.
    std::string PacketText(std::int64_t offset) const
    {
        if (CurrentHooks().packet) {
            if (const auto place = CurrentHooks().packet(m_source, offset))
                return " " + quarnel::EnglishText(*place);
        }
        return {};
    }

    path m_file;
    const quarnel::StreamSource &m_source;
    const FrameIndex &m_index;
    bool m_json;
    std::optional<ProgressLine> m_progress; // on a terminal only
    bool m_begun = false;
    std::int64_t m_printed = 0;
};

} // namespace

int VerifyFiles(const VerifyArgs &args)
{
    int status = 0;
    if (args.json)
        std::fputs("[\n", stdout);
    for (std::size_t i = 0; i < args.files.size(); ++i) {
        const path file = args.files[i];
        std::string error;
        bool begun = false;
        auto measured = MeasureStream(file, true, args.choice);
        if (const auto *notStream = std::get_if<std::string>(&measured)) {
            error = *notStream;
        } else {
            const quarnel::StreamSource &source = *std::get<0>(measured);
            VerifyReport report(file, source, args.json);
            try {
                const quarnel::Verification result = report.verify();
                if (!result.passed())
                    status = 1;
                report.finish(result);
            } catch (const quarnel::IoError &failure) {
                error = failure.what();
            } catch (const quarnel::DecoderError &failure) {
                error = failure.what();
            }
            begun = report.begun();
        }
        if (!error.empty()) {
            status = 1;
            if (args.json && begun) // the object's rejections so far, then why it ends
                std::printf("], \"error\": %s}", JsonLine(error).c_str());
            else
                PrintFileError(file, error, args.json);
        }
        EndFileEntry(i, args.files.size(), args.json);
    }
    if (args.json)
        std::fputs("]\n", stdout);
    return status;
}

namespace {

// The frames the decoder rejects, as verify finds them, with verify's
// progress display on a terminal.
std::vector<quarnel::RejectedFrame> Rejections(const quarnel::StreamSource &source)
{
    std::optional<ProgressLine> progress;
    if (::isatty(STDERR_FILENO))
        progress.emplace(stderr, std::string(kProgram) + ": verifying " + source.path().string());
    std::vector<quarnel::RejectedFrame> frames;
    quarnel::VerifyOptions options;
    options.rejected = [&frames](const quarnel::FrameRejection &rejection) {
        frames.push_back({rejection.frame, rejection.message});
    };
    options.progress = [&progress](std::int64_t done, std::int64_t total) {
        if (progress)
            progress->update(done, total);
    };
    quarnel::VerifyStream(source, options);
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
    } catch (const std::exception &) {
        return PrintCurrentError();
    } catch (...) {
        return 1;
    }
}
