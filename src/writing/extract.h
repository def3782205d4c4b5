#pragma once

#include "stream/frameindex.h"
#include "writing/copy.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace quarnel {

class InputFile;

// Writes frameCount frames of frameSize bytes, starting at frame fromFrame
// of the source, to destPath: the source's bytes from fromFrame * frameSize
// on, fewer when the source ends first. destPath may name the source.
void ExtractFrameRange(const std::filesystem::path &sourcePath,
                       const std::filesystem::path &destPath, std::int32_t fromFrame,
                       std::int32_t frameCount, std::int64_t frameSize,
                       const ProgressCallback &progress = {});

// Writes frameCount frames from frame fromFrame on of a measured stream to
// destPath, on their real boundaries and whole: bytes before the first
// frame, a trailing partial frame and damaged bytes between frames are left
// out. A range that runs past the last frame stops there. Before anything is
// written, the source is checked to hold the frames where the index says
// (at each run's first and last frame, and after the range); if it does not,
// the cut fails and destPath stays as it was. A stream measured by the sync
// distance is cut as the overload above cuts it.
void ExtractFrameRange(const FrameIndex &index, const std::filesystem::path &sourcePath,
                       const std::filesystem::path &destPath, std::int32_t fromFrame,
                       std::int32_t frameCount, const ProgressCallback &progress = {});

// Checks, before frames of a measured stream are copied, that the source
// still holds them where the index says: a frame at each run's first and
// last frame, and after the last run one (or the file's end) where the index
// has it. Fails with IoError where it does not; returns the runs' bytes.
std::int64_t CheckFrameRuns(InputFile &source, const FrameIndex &index, std::span<const ByteRun> runs);

// Copies the runs of the source to output, in order; fails with IoError
// where the source ends before a run does.
void CopyFrameRuns(Copier &copier, InputFile &source, SafeOutput &output, std::span<const ByteRun> runs);

} // namespace quarnel
