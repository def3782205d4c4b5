#include "writing/extract.h"

#include "stream/file.h"
#include "stream/ioerror.h"
#include "writing/safeoutput.h"

#include <algorithm>
#include <vector>

namespace quarnel {

void ExtractFrameRange(const std::filesystem::path &sourcePath,
                       const std::filesystem::path &destPath, std::int32_t fromFrame,
                       std::int32_t frameCount, std::int64_t frameSize,
                       const ProgressCallback &progress)
{
    std::int64_t offset = 0;
    std::int64_t limit = 0;
    if (fromFrame < 0 || frameSize <= 0
        || __builtin_mul_overflow(std::int64_t{fromFrame}, frameSize, &offset)
        || __builtin_mul_overflow(std::int64_t{std::max(frameCount, 0)}, frameSize, &limit)) {
        throw IoError::InvalidFrameRange(sourcePath);
    }

    // The source first: one that can't be opened leaves the destination alone.
    InputFile source(sourcePath);
    SafeOutput output(destPath);
    source.seek(offset);

    const std::int64_t available = std::max<std::int64_t>(source.size() - offset, 0);
    Copier copier(progress, std::min(limit, available));
    copier.copy(source, output, limit);
    source.close();
    output.commit();
}

namespace {

void CheckFrameAt(InputFile &source, std::int64_t offset, std::int64_t length)
{
    if (!FrameStartsAt(source, offset, length)) {
        throw IoError::NoFrameAt(offset, source.path());
    }
}

} // namespace

std::int64_t CheckFrameRuns(InputFile &source, const FrameIndex &index, std::span<const ByteRun> runs)
{
    std::int64_t total = 0;
    for (const ByteRun &run : runs) {
        CheckFrameAt(source, run.offset, index.frameLength(run.firstFrame));
        CheckFrameAt(source, index.frameOffset(run.lastFrame), index.frameLength(run.lastFrame));
        total += run.length;
    }
    if (!runs.empty()) {
        // What follows the range: the file's end, or the frame the index
        // has there. Damaged bytes after it were checked through its last frame.
        const std::int32_t after = runs.back().lastFrame + 1;
        const std::int64_t end = runs.back().offset + runs.back().length;
        if (end != source.size() && after < index.frameCount() && index.frameOffset(after) == end)
            CheckFrameAt(source, end, index.frameLength(after));
    }
    return total;
}

void CopyFrameRuns(Copier &copier, InputFile &source, SafeOutput &output, std::span<const ByteRun> runs)
{
    for (const ByteRun &run : runs) {
        source.seek(run.offset);
        if (copier.copy(source, output, run.length) != run.length)
            throw IoError::ReadBeyondEnd(source.path());
    }
}

void ExtractFrameRange(const FrameIndex &index, const std::filesystem::path &sourcePath,
                       const std::filesystem::path &destPath, std::int32_t fromFrame,
                       std::int32_t frameCount, const ProgressCallback &progress)
{
    if (index.basis() == FrameIndex::Basis::SyncDistance) {
        ExtractFrameRange(sourcePath, destPath, fromFrame, frameCount, index.frameSize(), progress);
        return;
    }
    if (fromFrame < 0 || index.basis() != FrameIndex::Basis::Headers)
        throw IoError::InvalidFrameRange(sourcePath);

    InputFile source(sourcePath);
    const std::vector<ByteRun> runs = index.rangeRuns(fromFrame, frameCount);
    const std::int64_t total = CheckFrameRuns(source, index, runs);

    SafeOutput output(destPath);
    Copier copier(progress, total);
    CopyFrameRuns(copier, source, output, runs);
    source.close();
    output.commit();
}

} // namespace quarnel
