#pragma once

#include "stream/frameindex.h"
#include "writing/copy.h"
#include "writing/safeoutput.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace quarnel {

class InputFile;

// Writes frameCount frames of frameSize bytes, starting at frame fromFrame
// of the source, to destPath: the source's bytes from fromFrame * frameSize
// on, fewer when the source ends first. destPath may name the source.
void ExtractFrameRange(const std::filesystem::path &sourcePath, const std::filesystem::path &destPath,
                       std::int32_t fromFrame, std::int32_t frameCount, std::int64_t frameSize,
                       const ProgressCallback &progress = {}, Replace replace = Replace::Allowed);

// Writes frameCount frames from frame fromFrame on of a measured stream to
// destPath, on their real boundaries and whole: bytes before the first
// frame, a trailing partial frame and damaged bytes between frames are left
// out. A range that runs past the last frame stops there. Every frame's
// header is checked as its bytes are copied (see RunWriteJob); where the
// source does not hold what the index says, the cut fails with an IoError
// whose isFrameFault() is true, and destPath stays as it was. A stream measured by the
// sync distance is cut as the overload above cuts it.
void ExtractFrameRange(const FrameIndex &index, const std::filesystem::path &sourcePath,
                       const std::filesystem::path &destPath, std::int32_t fromFrame, std::int32_t frameCount,
                       const ProgressCallback &progress = {}, Replace replace = Replace::Allowed);

} // namespace quarnel
