#include "writing/safeoutput.h"

#include "stream/ioerror.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quarnel {

namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr std::int64_t kWriteBehind = 8 << 20;

// The temporary files in being, for removeTemporaryFiles(). A handler may
// read a slot at any moment, so each is one lock-free pointer to the name
// its output owns. A program has one or two outputs open at a time; one
// that finds every slot taken still works, it is only not removed on a
// signal.
std::array<std::atomic<const char *>, 16> g_temporaryFiles{};
static_assert(std::atomic<const char *>::is_always_lock_free);

void Register(const char *name)
{
    for (auto &slot : g_temporaryFiles) {
        const char *expected = nullptr;
        if (slot.compare_exchange_strong(expected, name))
            return;
    }
}

void Unregister(const char *name)
{
    for (auto &slot : g_temporaryFiles) {
        const char *expected = name;
        if (slot.compare_exchange_strong(expected, nullptr))
            return;
    }
}

// Holds off every signal while a temporary file comes into being or goes,
// so that a handler never sees a file that isn't registered yet or a name
// that may already belong to another file.
class SignalBlock
{
public:
    SignalBlock()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &m_saved);
    }
    ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &m_saved, nullptr); }
    SignalBlock(const SignalBlock &) = delete;
    SignalBlock &operator=(const SignalBlock &) = delete;

private:
    sigset_t m_saved;
};

std::string RandomSuffix()
{
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string suffix(8, ' ');
    for (char &c : suffix)
        c = kAlphabet[pick(generator)];
    return suffix;
}

void SyncDirectory(const std::filesystem::path &directory)
{
    // Makes the rename itself durable; a file system that can't do this
    // still has the data, so failures are not reported.
    const FileHandle handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.isOpen())
        ::fsync(handle.fd());
}

} // namespace

SafeOutput::SafeOutput(std::filesystem::path path)
    : m_path(std::move(path))
    , m_target(m_path)
{
    struct stat st;
    if (::stat(m_path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            throw IoError::FromErrno(errno, m_path);
        openTemporary(m_target); // a new file (or a dangling link, which it replaces)
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        openInPlace();
        return;
    }

    // Replacing a file the user may not write to would get round its
    // protection: refuse it as truncating it would be refused.
    if (::faccessat(AT_FDCWD, m_path.c_str(), W_OK, AT_EACCESS) != 0)
        throw IoError::FromErrno(errno, m_path);
    std::error_code error;
    m_target = std::filesystem::canonical(m_path, error);
    if (error)
        throw IoError::FromErrno(error.value(), m_path);
    openTemporary(m_target);

    // The new file takes the old one's place with its owner and mode; where
    // the owner can't be kept, neither are the set-id bits.
    const bool owned = ::fchown(m_handle.fd(), st.st_uid, st.st_gid) == 0;
    ::fchmod(m_handle.fd(), st.st_mode & (owned ? 07777 : 0777));
}

SafeOutput::~SafeOutput()
{
    if (!m_temporary.empty()) {
        m_handle = FileHandle();
        const SignalBlock block;
        ::unlink(m_temporary.c_str());
        Unregister(m_temporary.c_str());
    }
}

void SafeOutput::removeTemporaryFiles() noexcept
{
    for (auto &slot : g_temporaryFiles) {
        if (const char *name = slot.exchange(nullptr))
            ::unlink(name);
    }
}

void SafeOutput::openInPlace()
{
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw IoError::FromErrno(errno, m_path);
    m_handle = FileHandle(fd);
}

void SafeOutput::openTemporary(const std::filesystem::path &target)
{
    const std::filesystem::path directory =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // A short fixed stem: the target's own name may be as long as names get.
    const std::string stem = ".quarnel-";
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::filesystem::path candidate = directory / (stem + RandomSuffix());
        const SignalBlock block;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_handle = FileHandle(fd);
            m_temporary = std::move(candidate);
            Register(m_temporary.c_str());
            return;
        }
        // A new file can't be "not found": its folder is missing, which reads
        // as the name being wrong.
        if (errno == ENOENT)
            throw IoError::FromErrno(ENOTDIR, m_path);
        if (errno != EEXIST)
            throw IoError::FromErrno(errno, m_path);
    }
    throw IoError::FromErrno(EEXIST, m_path);
}

void SafeOutput::write(const void *data, std::size_t count)
{
    const auto *bytes = static_cast<const char *>(data);
    while (count > 0) {
        const ssize_t put = ::write(m_handle.fd(), bytes, count);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            throw IoError::FromErrno(errno, m_path);
        }
        if (put == 0)
            throw IoError::DiskFull(m_path);
        // A short write is retried: the device then says why it stopped.
        bytes += put;
        count -= static_cast<std::size_t>(put);
        wrote(static_cast<std::size_t>(put));
    }
}

void SafeOutput::wrote(std::size_t count)
{
    // The file goes to the disk as it is written, a few megabytes behind,
    // not all at commit(): else the fsync there may have gigabytes to
    // write, and takes as long, with the program deaf to Ctrl-C the while.
    // Only a hint: commit() still syncs, and a file system that can't do
    // this needs nothing more.
    m_written += static_cast<std::int64_t>(count);
    if (m_temporary.empty() || m_written - m_started < kWriteBehind)
        return;
    ::sync_file_range(fd(), m_started, m_written - m_started, SYNC_FILE_RANGE_WRITE);
    if (m_started > m_synced)
        ::sync_file_range(fd(), m_synced, m_started - m_synced,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    m_synced = m_started;
    m_started = m_written;
}

void SafeOutput::commit()
{
    if (::fsync(m_handle.fd()) != 0) {
        // Devices and pipes written in place may not sync; files must.
        const bool unsupported = errno == EINVAL || errno == ENOTSUP;
        if (!m_temporary.empty() || !unsupported)
            throw IoError::FromErrno(errno, m_path);
    }
    m_handle.close(m_path);
    if (m_temporary.empty())
        return;

    {
        // Once renamed, the name is the target's: it must leave the
        // register in the same step.
        const SignalBlock block;
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
            throw IoError::FromErrno(errno, m_path);
        Unregister(m_temporary.c_str());
        m_temporary.clear();
    }
    SyncDirectory(m_target.has_parent_path() ? m_target.parent_path()
                                             : std::filesystem::path("."));
}

} // namespace quarnel
