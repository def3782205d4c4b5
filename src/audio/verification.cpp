// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/verification.h"

#include "audio/paralleldecoding.h"

#include <algorithm>

namespace quarnel {

Verification VerifyStream(const StreamSource &source, const VerifyOptions &options)
{
    const FrameIndex &index = source.index();
    const std::int32_t frames = index.frameCount();
    const int threads = DecodingThreads(source, options.threads);
    // Runs long enough that their settling frames cost little, and enough of
    // them for every thread to have work until the end.
    const std::int32_t runFrames =
        options.runFrames > 0 ? options.runFrames : std::clamp(frames / (8 * threads) + 1, 64, 1024);
    const std::int64_t runs = (std::int64_t{frames} + runFrames - 1) / runFrames;

    Verification result;
    result.frames = frames;
    result.damaged = std::any_of(index.problems().begin(), index.problems().end(), [](const StreamProblem &problem) {
        return problem.kind == ProblemKind::DamagedFrame || problem.kind == ProblemKind::PartialFrame;
    });
    if (options.progress)
        options.progress(0, index.end());
    std::int64_t delivered = 0; // runs, in order
    DecodeInOrder<std::vector<FrameRejection>>(
        source, DecoderOptions{}, threads, runs,
        [&](FrameDecoder &decoder, std::int64_t run) {
            const auto from = static_cast<std::int32_t>(run * runFrames);
            std::vector<FrameRejection> rejected;
            decoder.decode(from, std::min(runFrames, frames - from), {},
                           [&](const FrameRejection &rejection) { rejected.push_back(rejection); });
            return rejected;
        },
        [&](std::vector<FrameRejection> &&rejected) {
            for (FrameRejection &rejection : rejected) {
                ++result.rejected;
                if (options.rejected)
                    options.rejected(rejection);
                if (result.firstRejected.size() < options.keep)
                    result.firstRejected.push_back(std::move(rejection));
            }
            const auto last = static_cast<std::int32_t>(std::min(++delivered * runFrames, std::int64_t{frames}) - 1);
            if (options.progress)
                options.progress(index.frameOffset(last) + index.frameLength(last), index.end());
            return true;
        });
    return result;
}

} // namespace quarnel
