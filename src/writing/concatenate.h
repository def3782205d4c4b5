#pragma once

#include "writing/copy.h"
#include "writing/joinentry.h"

#include <filesystem>
#include <span>

namespace quarnel {

// Writes every entry's file to destPath, whole and in order, each as many
// times in a row as its RepeatCount says (none when it is 0 or less).
// destPath may name one of the entries' files.
void ConcatenateEntries(const std::filesystem::path &destPath, std::span<const JoinEntry> entries,
                        const ProgressCallback &progress = {});

} // namespace quarnel
