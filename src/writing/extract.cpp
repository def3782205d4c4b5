#include "writing/extract.h"

#include "stream/file.h"
#include "stream/ioerror.h"
#include "writing/safeoutput.h"

#include <algorithm>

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
        throw IoError("Invalid frame range", sourcePath);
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

} // namespace quarnel
