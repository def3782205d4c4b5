// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/verification.h"

#include <algorithm>

namespace quarnel {

Verification VerifyStream(const std::filesystem::path &file, const FrameIndex &index, const ProgressCallback &progress)
{
    Verification result;
    FrameDecoder decoder(file, index);
    const std::int32_t frames = index.frameCount();
    constexpr std::int32_t kStep = 4096;
    if (progress)
        progress(0, index.end());
    for (std::int32_t from = 0; from < frames; from += kStep) {
        const std::int32_t count = std::min(kStep, frames - from);
        decoder.decode(from, count, {}, [&](const FrameRejection &rejection) { result.rejected.push_back(rejection); });
        if (progress)
            progress(index.frameOffset(from + count - 1) + index.frameLength(from + count - 1), index.end());
    }
    result.frames = frames;
    result.damaged = std::any_of(index.problems().begin(), index.problems().end(), [](const StreamProblem &problem) {
        return problem.kind == ProblemKind::DamagedFrame || problem.kind == ProblemKind::PartialFrame;
    });
    return result;
}

} // namespace quarnel
