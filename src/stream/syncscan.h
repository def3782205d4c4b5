#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quarnel {

class InputFile;

// The first k < count at which data holds the first four bytes of a sync
// word in any packing (kSyncWords); count when none does. data[count + 2]
// must be readable. Stretches without a sync word's first two bytes are
// passed over 64 bytes at a time, in vector instructions: a search through
// audio data costs little more than reading it.
std::size_t FindSyncStart(const unsigned char *data, std::size_t count);

// The first offset k in [first, last] at which the file holds DtsSyncWord.
// The caller makes sure that last + 4 <= the file's size; a file that turns
// out shorter throws "Read beyond end of file". Reads through a buffer, so
// a scan over a whole large file costs about as much as reading it.
std::optional<std::int64_t> FindSyncWord(InputFile &file, std::int64_t first, std::int64_t last);

} // namespace quarnel
