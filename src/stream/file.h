#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace quarnel {

// An open file descriptor, closed when it goes out of scope. Errors of that
// close are ignored; close() reports them where they matter.
class FileHandle
{
public:
    FileHandle() = default;
    explicit FileHandle(int fd) noexcept : m_fd(fd) { }
    ~FileHandle();

    FileHandle(FileHandle &&other) noexcept;
    FileHandle &operator=(FileHandle &&other) noexcept;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;

    int fd() const noexcept { return m_fd; }
    bool isOpen() const noexcept { return m_fd >= 0; }

    // Closes the descriptor and throws IoError, naming path, if that fails.
    void close(const std::filesystem::path &path);

private:
    int m_fd = -1;
};

// What the file system says of a path, links followed.
struct FileStatus
{
    bool directory = false;
    bool regular = false;
    bool device = false; // a character or block device
    std::int64_t size = 0;
    unsigned mode = 0; // the permission bits
    unsigned owner = 0, group = 0;
};

// The status of what path names, or none where it names nothing (a dangling
// link included). Any other failure to look throws IoError: the one stat
// wrapper.
std::optional<FileStatus> StatFile(const std::filesystem::path &path);

// What tells one file's contents from another's at a moment: where the file
// lives, and its size and last change.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0; // nanoseconds since the epoch

    bool operator==(const FileIdentity &) const = default;
};

// The identity of what path names now, links followed; none where it names
// nothing or can't be looked at.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path &path);

// True when something other than a directory exists at path. A path that
// names nothing gives false; any other failure to look throws IoError.
bool FileExists(const std::filesystem::path &path);

// A file opened for reading, with its size taken at opening.
class InputFile
{
public:
    explicit InputFile(std::filesystem::path path);

    const std::filesystem::path &path() const noexcept { return m_path; }
    std::int64_t size() const noexcept { return m_size; }
    bool isRegular() const noexcept { return m_regular; }
    // The file as it was opened.
    const FileIdentity &identity() const noexcept { return m_identity; }
    // The file as it is now, through the descriptor.
    FileIdentity currentIdentity() const;
    int fd() const noexcept { return m_handle.fd(); }

    void seek(std::int64_t offset);

    // Reads up to count bytes; fewer only where the file ends.
    std::size_t read(void *buffer, std::size_t count) const;

    // Reads exactly count bytes, or throws "Read beyond end of file".
    void readExactly(void *buffer, std::size_t count);

    // Reads up to count bytes at offset, leaving the position alone; fewer
    // only where the file ends.
    std::size_t readAt(std::int64_t offset, void *buffer, std::size_t count) const;

    void close() { m_handle.close(m_path); }

private:
    std::filesystem::path m_path;
    FileHandle m_handle;
    std::int64_t m_size = 0;
    bool m_regular = false;
    FileIdentity m_identity;
};

} // namespace quarnel
