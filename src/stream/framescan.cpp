#include "stream/framescan.h"

#include "stream/file.h"
#include "stream/ioerror.h"
#include "stream/syncscan.h"

namespace quarnel {

StreamInfo ScanFrameSize(const std::filesystem::path &fileName)
{
    InputFile file(fileName);
    const StreamInfo info = ScanFrameSize(file);
    file.close();
    return info;
}

StreamInfo ScanFrameSize(InputFile &file)
{
    StreamInfo info;
    info.Size = file.size();

    unsigned char first = 0;
    file.seek(0);
    file.readExactly(&first, 1); // its value is not checked
    if (info.Size <= 1)
        return info; // the end of the file comes before the first window

    // Every window up to one ending at the last byte is examined; the next
    // would read past the end.
    const auto frameSize = FindSyncWord(file, 1, info.Size - 4);
    if (!frameSize)
        throw IoError::ReadBeyondEnd(file.path());
    info.FrameSize = *frameSize;
    return info;
}

} // namespace quarnel
