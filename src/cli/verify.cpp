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

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

using quarnel::FrameIndex;
using std::filesystem::path;

// A stream read from elsewhere than a file of its own (a container's
// track), copied to a file that has no name and goes with the descriptor.
class StreamCopy
{
public:
    explicit StreamCopy(const quarnel::StreamSource &source)
    {
        const char *folder = std::getenv("TMPDIR");
        const std::string place = folder && *folder ? folder : "/tmp";
        m_fd = ::open(place.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd < 0)
            throw quarnel::IoError::FromErrno(errno, place);
        std::vector<unsigned char> block(std::size_t{4} << 20);
        for (std::int64_t at = 0;;) {
            const std::size_t got = source.bytes().readAt(at, block.data(), block.size());
            for (std::size_t written = 0; written < got;) {
                const ssize_t now =
                    ::pwrite(m_fd, block.data() + written, got - written, at + static_cast<std::int64_t>(written));
                if (now < 0 && errno != EINTR)
                    throw quarnel::IoError::FromErrno(errno, place);
                written += static_cast<std::size_t>(std::max<ssize_t>(now, 0));
            }
            at += static_cast<std::int64_t>(got);
            if (got < block.size())
                break;
        }
    }
    ~StreamCopy() { ::close(m_fd); }
    StreamCopy(const StreamCopy &) = delete;
    StreamCopy &operator=(const StreamCopy &) = delete;

    std::filesystem::path name() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd = -1;
};

// The command line's progress display, on a terminal only.
quarnel::Verification Verify(const quarnel::StreamSource &source)
{
    std::optional<ProgressLine> progress;
    if (::isatty(STDERR_FILENO))
        progress.emplace(stderr, std::string(kProgram) + ": verifying " + source.path().string());
    const auto report = [&](std::int64_t done, std::int64_t total) {
        if (progress)
            progress->update(done, total);
    };
    if (source.file())
        return quarnel::VerifyStream(source.path(), source.index(), report);
    const StreamCopy copy(source);
    return quarnel::VerifyStream(copy.name(), source.index(), report);
}

void PrintVerifyText(const path &file, const quarnel::StreamSource &source, const quarnel::Verification &result)
{
    std::printf("%s\n", file.c_str());
    if (result.rejected.empty())
        std::printf("  %-13s%d, all decoded\n", "frames:", result.frames);
    else
        std::printf("  %-13s%d, %zu rejected by the decoder\n", "frames:", result.frames, result.rejected.size());
    for (std::size_t i = 0; i < result.rejected.size(); ++i) {
        const quarnel::FrameRejection &rejection = result.rejected[i];
        std::string packet;
        if (CurrentHooks().packet) {
            if (const auto place = CurrentHooks().packet(source, rejection.offset))
                packet = " " + quarnel::EnglishText(*place);
        }
        std::printf("  %-13sframe %d at byte %lld%s: %s\n", i == 0 ? "rejected:" : "", rejection.frame,
                    static_cast<long long>(rejection.offset), packet.c_str(), rejection.message.c_str());
    }
    PrintProblems(source);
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
        auto measured = MeasureStream(file, true, args.choice);
        if (const auto *notStream = std::get_if<std::string>(&measured)) {
            error = *notStream;
        } else {
            const quarnel::StreamSource &source = *std::get<0>(measured);
            const FrameIndex &index = source.index();
            try {
                const quarnel::Verification result = Verify(source);
                if (!result.passed())
                    status = 1;
                if (args.json)
                    std::printf("  %s", JsonLine(VerifyJson(file, index, result)).c_str());
                else
                    PrintVerifyText(file, source, result);
            } catch (const quarnel::IoError &failure) {
                error = failure.what();
            } catch (const quarnel::DecoderError &failure) {
                error = failure.what();
            }
        }
        if (!error.empty()) {
            status = 1;
            PrintFileError(file, error, args.json);
        }
        EndFileEntry(i, args.files.size(), args.json);
    }
    if (args.json)
        std::fputs("]\n", stdout);
    return status;
}

// The module's entry: plain C types only, as the program and the module each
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
