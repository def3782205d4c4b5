#pragma once

#include "writing/copy.h"

#include <cstdint>
#include <filesystem>

namespace quarnel {

// Writes frameCount frames of frameSize bytes, starting at frame fromFrame
// of the source, to destPath: the source's bytes from fromFrame * frameSize
// on, fewer when the source ends first. destPath may name the source.
void ExtractFrameRange(const std::filesystem::path &sourcePath,
                       const std::filesystem::path &destPath, std::int32_t fromFrame,
                       std::int32_t frameCount, std::int64_t frameSize,
                       const ProgressCallback &progress = {});

} // namespace quarnel
