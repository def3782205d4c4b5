#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace quarnel {

// What went wrong, so that each front end can say it in its own words.
enum class IoErrorKind {
    System,            // errnum(): an operating-system error
    ReadBeyondEnd,     // a file ended where more was expected
    DiskFull,          // no room left for a target
    TooManyFrames,     // number(): the frames counted; limit(): the most supported
    InvalidFrameRange, // a range outside the stream
    NoFrameAt,         // number(): the byte where a measured frame no longer starts
    PackingChangeAt,   // number(): the byte where a frame of another packing starts
    FrameSizeDiffers,  // number(): the byte of a frame whose size is not the measured limit()
    JoinTooLarge,      // the joined file would pass the largest file size
    SourceChanged,     // the source differs from what was measured
    UnmeasuredFrames,  // a rewrite of a stream measured by sync distance: its frames are unknown
    DtsCdRate,         // number(): the stream's sample rate, not 44100 Hz (0: unknown)
    FrameOverSlot,     // number(): the frame's byte; size(): what it takes; limit(): the slot; dtsCd()
    OddFrameSize,      // number(): the frame's byte; size(): its odd size, for 16-bit little-endian
    PartIsSource,      // a part of a split would replace the stream split
    // A container's, each with its audio tracks as further arguments where
    // the front end names them (see media/mediaerror.h).
    NotAContainer,    // no format that libavformat reads; detail(): its reason
    NoDtsTrack,       // none of the audio tracks (perhaps none) is DTS
    NoSuchTrack,      // number(): the audio track asked for; limit(): how many there are
    NotDtsTrack,      // number(): the audio track asked for, which is not DTS
    ContainerDamaged, // number(): the container's byte where reading failed; detail(): the reason
    DamagedPacket,    // number(): the packet's byte in the container (-1: not told); size(): its bytes;
                      // limit(): the bytes its frame header gives (0: no valid header)
    Other,            // what(): a text of its own
};

// The one error the core throws. Its message is the English text the command
// line prints ("File not found", "Disk full", ...); kind() and its arguments
// say the same for a front end that words it itself; path() names the file
// it concerns, which the command line and the window's error box show beside
// it.
class IoError : public std::runtime_error
{
public:
    explicit IoError(const std::string &message, std::filesystem::path path = {});

    // The error for an operating-system error number, with its text from
    // IoErrorText().
    static IoError FromErrno(int errnum, std::filesystem::path path);
    static IoError ReadBeyondEnd(std::filesystem::path path);
    static IoError DiskFull(std::filesystem::path path);
    static IoError TooManyFrames(std::int64_t frames, std::int64_t limit, std::filesystem::path path);
    static IoError InvalidFrameRange(std::filesystem::path path);
    static IoError NoFrameAt(std::int64_t offset, std::filesystem::path path);
    static IoError JoinTooLarge(std::filesystem::path path);
    static IoError SourceChanged(std::filesystem::path path);
    static IoError UnmeasuredFrames(std::filesystem::path path);
    static IoError DtsCdRate(int rate, std::filesystem::path path);
    static IoError FrameOverSlot(std::int64_t offset, std::int64_t size, std::int64_t slot, std::string packing,
                                 bool dtsCd, std::filesystem::path path);
    static IoError OddFrameSize(std::int64_t offset, std::int64_t size, std::filesystem::path path);
    static IoError PartIsSource(std::filesystem::path path);

    const std::filesystem::path &path() const noexcept { return m_path; }
    IoErrorKind kind() const noexcept { return m_kind; }
    int errnum() const noexcept { return m_errnum; }
    std::int64_t number() const noexcept { return m_number; }
    std::int64_t limit() const noexcept { return m_limit; }
    std::int64_t size() const noexcept { return m_size; }
    bool dtsCd() const noexcept { return m_dtsCd; }

    // What explains the message, shown beneath it; empty when it needs none.
    const std::string &detail() const noexcept { return m_detail; }
    IoError &withDetail(std::string detail)
    {
        m_detail = std::move(detail);
        return *this;
    }

protected:
    IoError(IoErrorKind kind, const std::string &message, std::filesystem::path path, std::int64_t number = 0,
            std::int64_t limit = 0);
    void setSize(std::int64_t size) noexcept { m_size = size; }

private:
    std::filesystem::path m_path;
    std::string m_detail;
    IoErrorKind m_kind = IoErrorKind::Other;
    int m_errnum = 0;
    std::int64_t m_number = 0;
    std::int64_t m_limit = 0;
    std::int64_t m_size = 0;
    bool m_dtsCd = false;
};

// The text shown for an operating-system error number.
std::string IoErrorText(int errnum);

inline constexpr char kReadBeyondEndOfFile[] = "Read beyond end of file";
inline constexpr char kDiskFull[] = "Disk full";

} // namespace quarnel
