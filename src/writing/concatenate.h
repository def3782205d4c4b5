#pragma once

#include "stream/frameindex.h"
#include "writing/copy.h"
#include "writing/joinentry.h"
#include "writing/safeoutput.h"

#include <filesystem>
#include <span>

namespace quarnel {

// Writes every entry's file to destPath, whole and in order, each as many
// times in a row as its RepeatCount says (none when it is 0 or less).
// destPath may name one of the entries' files.
void ConcatenateEntries(const std::filesystem::path &destPath, std::span<const JoinEntry> entries,
                        const ProgressCallback &progress = {}, Replace replace = Replace::Allowed);

// Likewise, with each entry's stream as it was measured (streams[i] for
// entries[i]; null for none). Of a stream measured from its frame headers
// only its whole frames are written, as a cut of all of them would: bytes
// before the first frame, damaged bytes and a trailing partial frame are
// left out. Each frame's header is checked as it is copied (see
// RunWriteJob); where a file does not hold what its index says, the join
// fails and destPath stays as it was. Other entries are written whole.
void ConcatenateEntries(const std::filesystem::path &destPath, std::span<const JoinEntry> entries,
                        std::span<const FrameIndex *const> streams, const ProgressCallback &progress = {},
                        Replace replace = Replace::Allowed);

} // namespace quarnel
