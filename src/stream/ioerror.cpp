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
    return IoError(IoErrorKind::SourceChanged, "The source file has changed since it was measured. Choose it again",
                   std::move(path));
}

IoError IoError::UnmeasuredFrames(std::filesystem::path path)
{
    return IoError(IoErrorKind::UnmeasuredFrames,
                   "No frame header was found, so the frames and their cores are unknown", std::move(path));
}

IoError IoError::DtsCdRate(int rate, std::filesystem::path path)
{
    return IoError(IoErrorKind::DtsCdRate,
                   rate == 0 ? "No frame header was found, so the stream's rate is unknown: a DTS CD needs a "
                               "44100 Hz stream"
                             : "A DTS CD holds 44100 Hz streams only; this one is " + std::to_string(rate) + " Hz",
                   std::move(path), rate);
}

namespace {

std::string Bytes(std::int64_t count)
{
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

} // namespace

IoError IoError::FrameOverSlot(std::int64_t offset, std::int64_t size, std::int64_t slot, std::string packing,
                               bool dtsCd, std::filesystem::path path)
{
    IoError error(IoErrorKind::FrameOverSlot,
                  "The frame at byte " + std::to_string(offset) + " takes " + Bytes(size) + " in " + packing
                      + " packing, more than its slot of " + Bytes(slot)
                      + (dtsCd ? ": the bit rate is too high for a DTS CD" : ""),
                  std::move(path), offset, slot);
    error.m_size = size;
    error.m_dtsCd = dtsCd;
    return error;
}

IoError IoError::OddFrameSize(std::int64_t offset, std::int64_t size, std::filesystem::path path)
{
    IoError error(IoErrorKind::OddFrameSize,
                  "The frame at byte " + std::to_string(offset) + " is " + Bytes(size)
                      + " long, an odd number, which 16-bit little-endian packing cannot hold",
                  std::move(path), offset);
    error.m_size = size;
    return error;
}

IoError IoError::PartIsSource(std::filesystem::path path)
{
    return IoError(IoErrorKind::PartIsSource, "A part may not replace the stream being split", std::move(path));
}

IoError IoError::NoCoreToSilence(std::filesystem::path path)
{
    return IoError(IoErrorKind::NoCoreToSilence, "The stream's frames have no DTS core, so no silent frame can be made",
                   std::move(path));
}

IoError IoError::SilenceChannels(int channelMode, std::filesystem::path path)
{
    return IoError(IoErrorKind::SilenceChannels,
                   "The stream's channel arrangement (" + std::to_string(channelMode)
                       + ") is user-defined, so no silent frame can be made for it",
                   std::move(path), channelMode);
}

IoError IoError::SilenceExtension(int extension, std::filesystem::path path)
{
    return IoError(IoErrorKind::SilenceExtension,
                   "The stream's frames carry an extension (type " + std::to_string(extension)
                       + ") that a silent frame cannot match",
                   std::move(path), extension);
}

IoError IoError::SilenceTooLarge(std::int64_t size, std::int64_t needed, std::filesystem::path path)
{
    IoError error(IoErrorKind::SilenceTooLarge,
                  "The stream's frames are " + Bytes(size) + " long; a silent frame for them needs " + Bytes(needed),
                  std::move(path), 0, needed);
    error.m_size = size;
    return error;
}

IoError IoError::SilenceOddSize(std::int64_t size, std::filesystem::path path)
{
    IoError error(IoErrorKind::SilenceOddSize,
                  "The stream's cores are " + Bytes(size)
                      + " long, an odd number: a silent frame of its core alone cannot stand in 16-bit "
                        "little-endian packing",
                  std::move(path));
    error.m_size = size;
    return error;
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
