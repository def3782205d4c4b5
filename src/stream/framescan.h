#pragma once

#include "stream/handybits.h"

#include <filesystem>

namespace quarnel {

// Measures Size and FrameSize of the file at fileName, the way the trim page
// does: the first byte is not checked, and a sync word ending at the file's
// last byte is found. With no second sync word the scan runs into the end of
// the file and throws "Read beyond end of file"; so does an empty file. A
// one-byte file leaves FrameSize at 0: it has no frame size.
StreamInfo ScanFrameSize(const std::filesystem::path &fileName);
// Likewise for a file already open, read from its start.
class InputFile;
StreamInfo ScanFrameSize(InputFile &file);

} // namespace quarnel
