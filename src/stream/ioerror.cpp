#include "stream/ioerror.h"

#include "stream/frameheader.h"

#include <array>
#include <cerrno>
#include <utility>

namespace quarnel {

namespace {

struct ErrnoMessageId
{
    int errnum;
    MessageId id;
};

// Every operating-system error the user can meet in practice, by the message
// shown for it; the rest read "I/O error N".
constexpr std::array kErrnoMessages{
    ErrnoMessageId{ENOENT, MessageId::FileNotFound},
    ErrnoMessageId{ENOTDIR, MessageId::InvalidFilename},
    ErrnoMessageId{ENAMETOOLONG, MessageId::InvalidFilename},
    ErrnoMessageId{ELOOP, MessageId::InvalidFilename},
    ErrnoMessageId{EMFILE, MessageId::TooManyOpenFiles},
    ErrnoMessageId{ENFILE, MessageId::TooManyOpenFiles},
    ErrnoMessageId{EACCES, MessageId::FileAccessDenied},
    ErrnoMessageId{EPERM, MessageId::FileAccessDenied},
    ErrnoMessageId{EROFS, MessageId::FileAccessDenied},
    ErrnoMessageId{ETXTBSY, MessageId::FileAccessDenied},
    ErrnoMessageId{EISDIR, MessageId::IsAFolder},
    ErrnoMessageId{ENOSPC, MessageId::DiskFull},
    ErrnoMessageId{EDQUOT, MessageId::DiskFull},
    ErrnoMessageId{EFBIG, MessageId::FileTooLarge},
    ErrnoMessageId{EEXIST, MessageId::FileExists},
    ErrnoMessageId{EPIPE, MessageId::BrokenPipe},
};

Message Numbers(MessageId id, std::initializer_list<std::int64_t> numbers)
{
    Message message{id, {}};
    for (const std::int64_t number : numbers)
        message.args.emplace_back(number);
    return message;
}

} // namespace

IoError::IoError(Message message, std::filesystem::path path)
    : std::runtime_error(EnglishText(message))
    , m_message(std::move(message))
    , m_path(std::move(path))
{
}

IoError::IoError(const std::string &text, std::filesystem::path path)
    : IoError(Message{MessageId::Other, {text}}, std::move(path))
{
}

std::int64_t IoError::Number(std::size_t i) const
{
    if (i < m_message.args.size()) {
        if (const auto *number = std::get_if<std::int64_t>(&m_message.args[i]))
            return *number;
    }
    return 0;
}

Message ErrnoMessage(int errnum)
{
    for (const ErrnoMessageId &entry : kErrnoMessages) {
        if (entry.errnum == errnum)
            return {entry.id, {}};
    }
    return Numbers(MessageId::SystemError, {errnum});
}

std::string IoErrorText(int errnum)
{
    return EnglishText(ErrnoMessage(errnum));
}

IoError IoError::FromErrno(int errnum, std::filesystem::path path)
{
    IoError error(ErrnoMessage(errnum), std::move(path));
    error.m_errnum = errnum;
    return error;
}

IoError IoError::ReadBeyondEnd(std::filesystem::path path)
{
    return IoError(Message{MessageId::ReadBeyondEnd, {}}, std::move(path));
}

IoError IoError::DiskFull(std::filesystem::path path)
{
    IoError error(Message{MessageId::DiskFull, {}}, std::move(path));
    error.m_errnum = ENOSPC;
    return error;
}

IoError IoError::TooManyFrames(std::int64_t frames, std::int64_t limit, std::filesystem::path path)
{
    return IoError(Numbers(MessageId::TooManyFrames, {frames, limit}), std::move(path));
}

IoError IoError::InvalidFrameRange(std::filesystem::path path)
{
    return IoError(Message{MessageId::InvalidFrameRange, {}}, std::move(path));
}

IoError IoError::NoFrameAt(std::int64_t offset, std::int32_t frame, std::filesystem::path path)
{
    return IoError(Numbers(MessageId::NoFrameAt, {offset, frame}), std::move(path));
}

IoError IoError::PackingChangeAt(std::int64_t offset, std::int32_t frame, Packing measured, Packing found,
                                 std::filesystem::path path)
{
    Message message = Numbers(MessageId::PackingChangeAt, {offset, frame});
    message.args.emplace_back(PackingWord(measured));
    message.args.emplace_back(PackingWord(found));
    return IoError(std::move(message), std::move(path));
}

IoError IoError::FrameSizeDiffers(std::int64_t offset, std::int32_t frame, std::int64_t found, std::int64_t measured,
                                  std::filesystem::path path)
{
    return IoError(Numbers(MessageId::FrameSizeDiffers, {offset, frame, found, measured}), std::move(path));
}

IoError IoError::JoinTooLarge(std::filesystem::path path)
{
    return IoError(Message{MessageId::JoinTooLarge, {}}, std::move(path));
}

IoError IoError::SourceChanged(std::filesystem::path path)
{
    return IoError(Message{MessageId::SourceChanged, {}}, std::move(path));
}

IoError IoError::UnmeasuredFrames(std::filesystem::path path)
{
    return IoError(Message{MessageId::UnmeasuredFrames, {}}, std::move(path));
}

IoError IoError::DtsCdRate(int rate, std::filesystem::path path)
{
    if (rate == 0)
        return IoError(Message{MessageId::DtsCdRateUnknown, {}}, std::move(path));
    return IoError(Numbers(MessageId::DtsCdRate, {rate}), std::move(path));
}

IoError IoError::FrameOverSlot(std::int64_t offset, std::int64_t size, std::int64_t slot, Packing packing, bool dtsCd,
                               std::filesystem::path path)
{
    Message message = Numbers(dtsCd ? MessageId::FrameOverDtsCdSlot : MessageId::FrameOverSlot, {offset, size});
    message.args.emplace_back(PackingWord(packing));
    message.args.emplace_back(slot);
    return IoError(std::move(message), std::move(path));
}

IoError IoError::OddFrameSize(std::int64_t offset, std::int64_t size, std::filesystem::path path)
{
    return IoError(Numbers(MessageId::OddFrameSize, {offset, size}), std::move(path));
}

IoError IoError::PartIsSource(std::filesystem::path path)
{
    return IoError(Message{MessageId::PartIsSource, {}}, std::move(path));
}

} // namespace quarnel
