#include "stream/ioerror.h"

#include <array>
#include <cerrno>
#include <utility>

namespace quarnel {

namespace {

struct ErrnoText
{
    int errnum;
    const char *text;
};

// Every operating-system error the user can meet in practice, by the text
// shown for it; the rest read "I/O error N".
constexpr std::array kErrnoTexts{
    ErrnoText{ENOENT, "File not found"},
    ErrnoText{ENOTDIR, "Invalid filename"},
    ErrnoText{ENAMETOOLONG, "Invalid filename"},
    ErrnoText{ELOOP, "Invalid filename"},
    ErrnoText{EMFILE, "Too many open files"},
    ErrnoText{ENFILE, "Too many open files"},
    ErrnoText{EACCES, "File access denied"},
    ErrnoText{EPERM, "File access denied"},
    ErrnoText{EROFS, "File access denied"},
    ErrnoText{EISDIR, "File access denied"},
    ErrnoText{ETXTBSY, "File access denied"},
    ErrnoText{ENOSPC, kDiskFull},
    ErrnoText{EDQUOT, kDiskFull},
    ErrnoText{EFBIG, "File too large"},
    ErrnoText{EEXIST, "File exists"},
    ErrnoText{EPIPE, "Broken pipe"},
};

} // namespace

IoError::IoError(const std::string &message, std::filesystem::path path)
    : IoError(IoErrorKind::Other, message, std::move(path))
{
}

IoError::IoError(IoErrorKind kind, const std::string &message, std::filesystem::path path, std::int64_t number,
                 std::int64_t limit)
    : std::runtime_error(message)
    , m_path(std::move(path))
    , m_kind(kind)
    , m_number(number)
    , m_limit(limit)
{
}

IoError IoError::FromErrno(int errnum, std::filesystem::path path)
{
    // The disk-full numbers read as the disk-full error.
    const std::string text = IoErrorText(errnum);
    IoError error(text == kDiskFull ? IoErrorKind::DiskFull : IoErrorKind::System, text, std::move(path));
    error.m_errnum = errnum;
    return error;
}

IoError IoError::ReadBeyondEnd(std::filesystem::path path)
{
    return IoError(IoErrorKind::ReadBeyondEnd, kReadBeyondEndOfFile, std::move(path));
}

IoError IoError::DiskFull(std::filesystem::path path)
{
    return IoError(IoErrorKind::DiskFull, kDiskFull, std::move(path));
}

IoError IoError::TooManyFrames(std::int64_t frames, std::int64_t limit, std::filesystem::path path)
{
    IoError error(IoErrorKind::TooManyFrames,
                  "Too many frames: " + std::to_string(frames) + " (at most " + std::to_string(limit)
                      + " are supported)",
                  std::move(path));
    error.m_number = frames;
    error.m_limit = limit;
    return error;
}

IoError IoError::InvalidFrameRange(std::filesystem::path path)
{
    return IoError(IoErrorKind::InvalidFrameRange, "Invalid frame range", std::move(path));
}

IoError IoError::NoFrameAt(std::int64_t offset, std::filesystem::path path)
{
    IoError error(IoErrorKind::NoFrameAt,
                  "No frame starts at byte " + std::to_string(offset)
                      + ": the file has changed since it was measured, or is damaged there",
                  std::move(path));
    error.m_number = offset;
    return error;
}

IoError IoError::JoinTooLarge(std::filesystem::path path)
{
    return IoError(IoErrorKind::JoinTooLarge, "The joined file would be too large", std::move(path));
}

IoError IoError::SourceChanged(std::filesystem::path path)
{
    return IoError(IoErrorKind::SourceChanged,
                   "The source file has changed since it was measured. Choose it again", std::move(path));
}

std::string IoErrorText(int errnum)
{
    for (const ErrnoText &entry : kErrnoTexts) {
        if (entry.errnum == errnum)
            return entry.text;
    }
    return "I/O error " + std::to_string(errnum);
}

} // namespace quarnel
