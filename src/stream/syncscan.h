#pragma once

#include <cstdint>
#include <optional>

namespace quarnel {

class InputFile;

// The first offset k in [first, last] at which the file holds DtsSyncWord.
// The caller makes sure that last + 4 <= the file's size; a file that turns
// out shorter throws "Read beyond end of file". Reads through a buffer, so
// a scan over a whole large file costs about as much as reading it.
std::optional<std::int64_t> FindSyncWord(InputFile &file, std::int64_t first, std::int64_t last);

} // namespace quarnel
