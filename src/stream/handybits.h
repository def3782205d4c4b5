#pragma once

#include "stream/frameheader.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace quarnel {

// The DTS core sync word 0x7FFE8001, as it stands in a big-endian stream.
inline constexpr std::array<unsigned char, 4> DtsSyncWord{kSyncWords[0].bytes[0], kSyncWords[0].bytes[1],
                                                          kSyncWords[0].bytes[2], kSyncWords[0].bytes[3]};
static_assert(kSyncWords[0].packing == Packing::Be16);

// A stream measured by its sync words alone, whose headers tell nothing, is
// timed at this rate (512 samples a frame at 48 kHz); streams whose headers
// are read play at their own rates.
inline constexpr double FramesPerSecond = 93.75;

// The measurements of one stream. All frames are taken to be FrameSize
// bytes, the distance between the first two sync words.
struct StreamInfo
{
    std::int64_t Size = 0;      // bytes
    std::int64_t FrameSize = 0; // bytes
    std::int32_t Frames = 0;    // whole frames; a trailing partial frame is not counted
    double Duration = 0.0;      // seconds, Frames / FramesPerSecond
};

// Frames and Duration for a stream of size bytes in frames of frameSize.
// Throws IoError, naming path, when the frame count does not fit in 32 bits,
// and "Read beyond end of file" without a frame size.
StreamInfo MeasureStream(std::int64_t size, std::int64_t frameSize, const std::filesystem::path &path = {});

class IoError;

// The error for a stream of more frames than a 32-bit count holds.
IoError TooManyFrames(std::int64_t frames, const std::filesystem::path &path);

// Result codes of ReadDtsInfo.
enum : int {
    DtsInfoOk = 0,
    DtsInfoNoFile = 1,       // nothing exists at the path; nothing was opened
    DtsInfoBadFirstByte = 2, // the first byte is not 0x7F
    DtsInfoNoFrameSize = 3,  // no second sync word before the last byte of the file
};

// Measures the stream at fileName. The outputs are valid only when the
// result is DtsInfoOk. A sync word is matched at offset k only while
// k + 4 < Size, so one ending at the file's last byte is not found. Other
// failures (an empty file, a file that can't be read, too many frames)
// throw IoError.
int ReadDtsInfo(const std::filesystem::path &fileName, std::int64_t &size, std::int64_t &frameSize,
                std::int32_t &frames, double &duration);
int ReadDtsInfo(const std::filesystem::path &fileName, StreamInfo &info);
// Likewise for a file already open, read from its start.
class InputFile;
int ReadDtsInfo(InputFile &file, StreamInfo &info);

// The text of a time in seconds (zero or more), "HHH:MM:SS:mmm (PP)": hours,
// minutes, seconds, milliseconds and the picture within the second at 25 a
// second. Nothing is rounded: every field is truncated.
std::string FormatTimeCode(double seconds);

} // namespace quarnel
