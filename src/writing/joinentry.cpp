#include "writing/joinentry.h"

namespace quarnel {

JoinEntry MakeJoinEntry(int number, const std::filesystem::path &path, const StreamInfo &info)
{
    return JoinEntry{
        std::to_string(number),
        path.string(),
        std::to_string(info.Size),
        std::to_string(info.FrameSize),
        std::to_string(info.Frames),
        FormatTimeCode(info.Duration),
        "1",
    };
}

JoinEntry MakeJoinEntry(int number, const std::filesystem::path &path, const FrameIndex &index)
{
    JoinEntry entry = MakeJoinEntry(number, path, index.streamInfo());
    entry.FrameSize = index.frameSizeText();
    return entry;
}

} // namespace quarnel
