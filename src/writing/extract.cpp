#include "writing/extract.h"

#include "stream/file.h"
#include "stream/ioerror.h"
#include "writing/writejob.h"

#include <algorithm>

namespace quarnel {

void ExtractFrameRange(const std::filesystem::path &sourcePath, const std::filesystem::path &destPath,
                       std::int32_t fromFrame, std::int32_t frameCount, std::int64_t frameSize,
                       const ProgressCallback &progress, Replace replace)
{
    std::int64_t offset = 0;
    std::int64_t limit = 0;
    if (fromFrame < 0 || frameSize <= 0 || __builtin_mul_overflow(std::int64_t{fromFrame}, frameSize, &offset)
        || __builtin_mul_overflow(std::int64_t{std::max(frameCount, 0)}, frameSize, &limit)) {
        throw IoError::InvalidFrameRange(sourcePath);
    }

    // The source first: one that can't be opened leaves the destination alone.
    InputFile source(sourcePath);
    SafeOutput output(destPath, replace);
    const std::int64_t available = std::max<std::int64_t>(source.size() - offset, 0);
    Copier copier(progress, std::min(limit, available));
    copier.copy(source, offset, output, limit);
    source.close();
    output.commit();
}

void ExtractFrameRange(const FrameIndex &index, const std::filesystem::path &sourcePath,
                       const std::filesystem::path &destPath, std::int32_t fromFrame, std::int32_t frameCount,
                       const ProgressCallback &progress, Replace replace)
{
    if (index.basis() == FrameIndex::Basis::SyncDistance) {
        ExtractFrameRange(sourcePath, destPath, fromFrame, frameCount, index.frameSize(), progress, replace);
        return;
    }
    if (fromFrame < 0 || index.basis() != FrameIndex::Basis::Headers)
        throw IoError::InvalidFrameRange(sourcePath);
    WriteJob job;
    job.targets.push_back({destPath, {{StreamSource::OpenMeasured(sourcePath, index), fromFrame, frameCount, 1}}});
    job.replace = replace;
    RunWriteJob(job, progress);
}

} // namespace quarnel
