#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace quarnel {

// The one error the core throws. Its message is the text the user sees
// ("File not found", "Disk full", ...); path() names the file it concerns,
// which the command line and the window's error box show beside it.
class IoError : public std::runtime_error
{
public:
    explicit IoError(const std::string &message, std::filesystem::path path = {});

    // The error for an operating-system error number, with its text from
    // IoErrorText().
    static IoError FromErrno(int errnum, std::filesystem::path path);
    static IoError ReadBeyondEnd(std::filesystem::path path);
    static IoError DiskFull(std::filesystem::path path);

    const std::filesystem::path &path() const noexcept { return m_path; }

    // What explains the message, shown beneath it; empty when it needs none.
    const std::string &detail() const noexcept { return m_detail; }
    IoError &withDetail(std::string detail)
    {
        m_detail = std::move(detail);
        return *this;
    }

private:
    std::filesystem::path m_path;
    std::string m_detail;
};

// The text shown for an operating-system error number.
std::string IoErrorText(int errnum);

inline constexpr char kReadBeyondEndOfFile[] = "Read beyond end of file";
inline constexpr char kDiskFull[] = "Disk full";

} // namespace quarnel
