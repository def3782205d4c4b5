#pragma once

#include "stream/frameindex.h"
#include "stream/handybits.h"

#include <filesystem>
#include <string>

namespace quarnel {

// One row of the join list, held as the texts it shows.
struct JoinEntry
{
    std::string Number;    // 1-based position in the list
    std::string Path;      // full file name
    std::string Size;      // bytes
    std::string FrameSize; // bytes
    std::string Frames;
    std::string DurationText; // FormatTimeCode of the duration
    std::string RepeatCount;  // how many times the file is written in a row
};

// The row for a measured stream: repeated once.
JoinEntry MakeJoinEntry(int number, const std::filesystem::path &path, const StreamInfo &info);
// Likewise from the frames' own figures: for sizes that vary, the frame size
// reads "4264 (2424–5192)".
JoinEntry MakeJoinEntry(int number, const std::filesystem::path &path, const FrameIndex &index);

} // namespace quarnel
