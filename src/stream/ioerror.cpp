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
    : std::runtime_error(message)
    , m_path(std::move(path))
{
}

IoError IoError::FromErrno(int errnum, std::filesystem::path path)
{
    return IoError(IoErrorText(errnum), std::move(path));
}

IoError IoError::ReadBeyondEnd(std::filesystem::path path)
{
    return IoError(kReadBeyondEndOfFile, std::move(path));
}

IoError IoError::DiskFull(std::filesystem::path path)
{
    return IoError(kDiskFull, std::move(path));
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
