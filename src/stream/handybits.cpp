#include "stream/handybits.h"

#include "stream/extended.h"
#include "stream/file.h"
#include "stream/ioerror.h"
#include "stream/syncscan.h"

#include <cstdio>
#include <limits>

namespace quarnel {

IoError TooManyFrames(std::int64_t frames, const std::filesystem::path &path)
{
    return IoError::TooManyFrames(frames, std::numeric_limits<std::int32_t>::max(), path);
}

StreamInfo MeasureStream(std::int64_t size, std::int64_t frameSize, const std::filesystem::path &path)
{
    // Without a frame size the scan ran off the end of the file.
    if (frameSize <= 0)
        throw IoError::ReadBeyondEnd(path);

    const std::int64_t frames = size / frameSize;
    if (frames > std::numeric_limits<std::int32_t>::max())
        throw TooManyFrames(frames, path);

    StreamInfo info;
    info.Size = size;
    info.FrameSize = frameSize;
    info.Frames = static_cast<std::int32_t>(frames);
    info.Duration = ExtendedQuotient(info.Frames, FramesPerSecond);
    return info;
}

int ReadDtsInfo(const std::filesystem::path &fileName, StreamInfo &info)
{
    if (!FileExists(fileName))
        return DtsInfoNoFile;

    InputFile file(fileName);
    const int result = ReadDtsInfo(file, info);
    file.close();
    return result;
}

int ReadDtsInfo(InputFile &file, StreamInfo &info)
{
    unsigned char first = 0;
    file.seek(0);
    file.readExactly(&first, 1);
    if (first != DtsSyncWord[0])
        return DtsInfoBadFirstByte;

    // A window is examined only while it ends before the last byte.
    const auto frameSize = FindSyncWord(file, 1, file.size() - 5);
    if (!frameSize)
        return DtsInfoNoFrameSize;

    info = MeasureStream(file.size(), *frameSize, file.path());
    return DtsInfoOk;
}

int ReadDtsInfo(const std::filesystem::path &fileName, std::int64_t &size, std::int64_t &frameSize,
                std::int32_t &frames, double &duration)
{
    StreamInfo info;
    const int result = ReadDtsInfo(fileName, info);
    if (result == DtsInfoOk) {
        size = info.Size;
        frameSize = info.FrameSize;
        frames = info.Frames;
        duration = info.Duration;
    }
    return result;
}

std::string FormatTimeCode(double seconds)
{
    // r1 and r2 are stored as doubles on purpose; everything else stays extended.
    const std::int64_t h = Trunc(Extended(seconds) / 3600);
    const double r1 = static_cast<double>(Extended(seconds) - Extended(h) * 3600);
    const std::int64_t m = Trunc(Extended(r1) / 60);
    const double r2 = static_cast<double>(Extended(r1) - Extended(m) * 60);
    const std::int64_t s = Trunc(r2);
    const std::int64_t ms = Trunc((Extended(r2) - Extended(s)) * 1000);
    // 0.025L lies a hair above 0.025, so this equals ms / 40.
    const std::int64_t picture = Trunc(Extended(ms) * 0.025L);

    char text[128];
    std::snprintf(text, sizeof text, "%3.3lld:%2.2lld:%2.2lld:%3.3lld (%2.2lld)", static_cast<long long>(h),
                  static_cast<long long>(m), static_cast<long long>(s), static_cast<long long>(ms),
                  static_cast<long long>(picture));
    return text;
}

} // namespace quarnel
