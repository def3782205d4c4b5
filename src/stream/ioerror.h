#pragma once

#include "stream/messages.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace quarnel {

enum class Packing : std::uint8_t;

// The one error the core throws: a message of the catalogue with its
// arguments (kind() says which), the file it concerns, and what explains
// it, if anything. what() is the message in English; each front end words
// message() and detail() itself, the command line in English, the window in
// its language, and shows path() beside them.
class IoError : public std::runtime_error
{
public:
    explicit IoError(Message message, std::filesystem::path path = {});
    // A message of its own, where the catalogue has none.
    explicit IoError(const std::string &text, std::filesystem::path path = {});

    // The error for an operating-system error number.
    static IoError FromErrno(int errnum, std::filesystem::path path);
    static IoError ReadBeyondEnd(std::filesystem::path path);
    static IoError DiskFull(std::filesystem::path path);
    static IoError TooManyFrames(std::int64_t frames, std::int64_t limit, std::filesystem::path path);
    static IoError InvalidFrameRange(std::filesystem::path path);
    // A frame of an index that the file no longer holds as measured: at
    // byte offset, frame frame.
    static IoError NoFrameAt(std::int64_t offset, std::int32_t frame, std::filesystem::path path);
    static IoError PackingChangeAt(std::int64_t offset, std::int32_t frame, Packing measured, Packing found,
                                   std::filesystem::path path);
    static IoError FrameSizeDiffers(std::int64_t offset, std::int32_t frame, std::int64_t found, std::int64_t measured,
                                    std::filesystem::path path);
    static IoError JoinTooLarge(std::filesystem::path path);
    static IoError SourceChanged(std::filesystem::path path);
    static IoError UnmeasuredFrames(std::filesystem::path path);
    static IoError DtsCdRate(int rate, std::filesystem::path path);
    static IoError FrameOverSlot(std::int64_t offset, std::int64_t size, std::int64_t slot, Packing packing, bool dtsCd,
                                 std::filesystem::path path);
    static IoError OddFrameSize(std::int64_t offset, std::int64_t size, std::filesystem::path path);
    static IoError PartIsSource(std::filesystem::path path);

    MessageId kind() const noexcept { return m_message.id; }
    const Message &message() const noexcept { return m_message; }
    const std::filesystem::path &path() const noexcept { return m_path; }
    // The operating system's error number; 0 for the core's own errors.
    int errnum() const noexcept { return m_errnum; }

    // A frame not where or what it was measured to be: the file changed, or
    // holds damage a measurement from a few samples did not see.
    bool isFrameFault() const noexcept
    {
        return kind() == MessageId::NoFrameAt || kind() == MessageId::PackingChangeAt
            || kind() == MessageId::FrameSizeDiffers;
    }
    // The file is not what was measured, by a frame or as a whole: measured
    // again, it shows what it holds, and the next job is right.
    bool isStale() const noexcept { return isFrameFault() || kind() == MessageId::SourceChanged; }

    // A file that holds no stream: it is not one, or can't be measured.
    bool isNotAStream() const noexcept
    {
        switch (kind()) {
        case MessageId::EmptyFile:
        case MessageId::NotAStreamFirstByte:
        case MessageId::NotAStreamNoFrameSize:
        case MessageId::FolderNotStream:
        case MessageId::PipeNotMeasured:
        case MessageId::DeviceNotMeasured:
            return true;
        default:
            return false;
        }
    }
    // The byte such a fault is at, and its frame.
    std::int64_t faultOffset() const { return Number(0); }
    std::int32_t faultFrame() const { return static_cast<std::int32_t>(Number(1)); }

    // What explains the message, shown beneath it.
    const std::optional<Message> &detail() const noexcept { return m_detail; }
    IoError &withDetail(Message detail)
    {
        m_detail = std::move(detail);
        return *this;
    }

private:
    std::int64_t Number(std::size_t i) const;

    Message m_message;
    std::optional<Message> m_detail;
    std::filesystem::path m_path;
    int m_errnum = 0;
};

// The message for an operating-system error number: "File not found", ...,
// "I/O error N".
Message ErrnoMessage(int errnum);

// The text of that message in English.
std::string IoErrorText(int errnum);

} // namespace quarnel
