#include "stream/file.h"

#include "stream/ioerror.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quarnel {

FileHandle::~FileHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileHandle::FileHandle(FileHandle &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }

FileHandle &FileHandle::operator=(FileHandle &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void FileHandle::close(const std::filesystem::path &path)
{
    if (m_fd < 0)
        return;
    // The descriptor is gone after close() whatever it returns, EINTR included.
    if (::close(std::exchange(m_fd, -1)) != 0 && errno != EINTR)
        throw IoError::FromErrno(errno, path);
}

std::optional<FileStatus> StatFile(const std::filesystem::path &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throw IoError::FromErrno(errno, path);
    }
    return FileStatus{S_ISDIR(st.st_mode),
                      S_ISREG(st.st_mode),
                      S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode),
                      st.st_size,
                      st.st_mode & 07777u,
                      st.st_uid,
                      st.st_gid};
}

namespace {

FileIdentity Identity(const struct stat &st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), st.st_size,
            std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

} // namespace

std::optional<FileIdentity> IdentityOf(const std::filesystem::path &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return Identity(st);
}

bool FileExists(const std::filesystem::path &path)
{
    const std::optional<FileStatus> status = StatFile(path);
    return status && !status->directory;
}

InputFile::InputFile(std::filesystem::path path) : m_path(std::move(path))
{
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw IoError::FromErrno(errno, m_path);
    m_handle = FileHandle(fd);

    struct stat st;
    if (::fstat(fd, &st) != 0)
        throw IoError::FromErrno(errno, m_path);
    // Reading a directory fails on most systems but not all; refuse it alike.
    if (S_ISDIR(st.st_mode))
        throw IoError::FromErrno(EISDIR, m_path);
    m_size = st.st_size;
    m_regular = S_ISREG(st.st_mode);
    m_identity = Identity(st);
}

FileIdentity InputFile::currentIdentity() const
{
    struct stat st;
    if (::fstat(fd(), &st) != 0)
        throw IoError::FromErrno(errno, m_path);
    return Identity(st);
}

void InputFile::seek(std::int64_t offset)
{
    if (::lseek(fd(), offset, SEEK_SET) < 0)
        throw IoError::FromErrno(errno, m_path);
}

namespace {

// Reads until count bytes are in or the file ends, through interruptions:
// the one retry loop of every read. offset < 0 reads at the position.
std::size_t ReadFully(int fd, std::int64_t offset, void *buffer, std::size_t count, const std::filesystem::path &path)
{
    auto *out = static_cast<char *>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = offset < 0
            ? ::read(fd, out + done, count - done)
            : ::pread(fd, out + done, count - done, offset + static_cast<std::int64_t>(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw IoError::FromErrno(errno, path);
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

} // namespace

std::size_t InputFile::read(void *buffer, std::size_t count) const
{
    return ReadFully(fd(), -1, buffer, count, m_path);
}

std::size_t InputFile::readAt(std::int64_t offset, void *buffer, std::size_t count) const
{
    return ReadFully(fd(), offset, buffer, count, m_path);
}

void InputFile::readExactly(void *buffer, std::size_t count)
{
    if (read(buffer, count) != count)
        throw IoError::ReadBeyondEnd(m_path);
}

} // namespace quarnel
