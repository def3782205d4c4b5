#include "writing/concatenate.h"

#include "stream/ioerror.h"
#include "writing/joinrules.h"
#include "writing/writejob.h"

#include <cassert>

namespace quarnel {

void ConcatenateEntries(const std::filesystem::path &destPath, std::span<const JoinEntry> entries,
                        const ProgressCallback &progress, Replace replace)
{
    ConcatenateEntries(destPath, entries, {}, progress, replace);
}

void ConcatenateEntries(const std::filesystem::path &destPath, std::span<const JoinEntry> entries,
                        std::span<const FrameIndex *const> streams, const ProgressCallback &progress, Replace replace)
{
    assert(streams.empty() || streams.size() == entries.size());

    // Every count is read and every input opened before anything is
    // written, so that a bad entry fails the job at once.
    WriteTarget target{destPath, {}};
    std::int64_t total = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const JoinEntry &entry = entries[i];
        const std::optional<std::int64_t> repeats = ParseRepeatCount(entry.RepeatCount);
        if (!repeats)
            throw IoError(Message{MessageId::InvalidRepeatCount, {entry.RepeatCount}}, entry.Path);
        if (*repeats == 0)
            continue;
        const FrameIndex *stream = i < streams.size() ? streams[i] : nullptr;
        std::shared_ptr<const StreamSource> source = stream && stream->fromHeaders()
            ? StreamSource::OpenMeasured(entry.Path, *stream)
            : StreamSource::OpenUnmeasured(entry.Path);
        const std::int64_t size =
            stream && stream->fromHeaders() ? stream->rangeBytes(0, stream->frameCount()) : source->size();
        std::int64_t bytes = 0;
        if (__builtin_mul_overflow(size, *repeats, &bytes) || __builtin_add_overflow(total, bytes, &total))
            throw IoError::JoinTooLarge(destPath);
        target.pieces.push_back({std::move(source), 0, WritePiece::kAllFrames, *repeats});
    }
    WriteJob job;
    job.targets.push_back(std::move(target));
    job.replace = replace;
    RunWriteJob(job, progress);
}

} // namespace quarnel
