#include "writing/safeoutput.h"

#include "stream/ioerror.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quarnel {

namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
constexpr std::int64_t kWriteBehind = 8 << 20;

// The temporary files in being, for removeTemporaryFiles(). A handler may
// read a slot at any moment, so each is one lock-free pointer to the name
// its output owns, in blocks that are added as more outputs are open at
// once (the parts of a split) and never freed.
struct RegistryBlock
{
    std::array<std::atomic<const char *>, 64> slots{};
    std::atomic<RegistryBlock *> next{nullptr};
};
RegistryBlock g_temporaryFiles;
static_assert(std::atomic<const char *>::is_always_lock_free);
static_assert(std::atomic<RegistryBlock *>::is_always_lock_free);

void Register(const char *name)
{
    for (RegistryBlock *block = &g_temporaryFiles;;) {
        for (auto &slot : block->slots) {
            const char *expected = nullptr;
            if (slot.compare_exchange_strong(expected, name))
                return;
        }
        RegistryBlock *next = block->next.load();
        if (!next) {
            auto *fresh = new RegistryBlock;
            if (block->next.compare_exchange_strong(next, fresh))
                next = fresh;
            else
                delete fresh;
        }
        block = next;
    }
}

void Unregister(const char *name)
{
    for (RegistryBlock *block = &g_temporaryFiles; block; block = block->next.load()) {
        for (auto &slot : block->slots) {
            const char *expected = name;
            if (slot.compare_exchange_strong(expected, nullptr))
                return;
        }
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

// The process's file-mode mask, read where it can be without changing it
// (umask() sets it, which other threads creating files would see); where it
// can't, the strictest, which leaves a new file to its owner.
mode_t ProcessUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        unsigned mask = 0;
        if (std::sscanf(line.c_str(), "Umask: %o", &mask) == 1)
            return static_cast<mode_t>(mask);
    }
    return 0077;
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

SafeOutput::SafeOutput(std::filesystem::path path, Replace replace)
    : m_path(std::move(path))
    , m_target(m_path)
    , m_replace(replace)
{
    const std::optional<FileStatus> st = StatFile(m_path);
    if (!st) {
        openTemporary(m_target); // a new file (or a dangling link, which it replaces)
        return;
    }
    if (st->directory)
        throw IoError::FromErrno(EISDIR, m_path).withDetail({MessageId::DetailTargetIsFolder, {}});
    if (!st->regular) {
        openInPlace();
        return;
    }
    if (replace == Replace::Never)
        throw IoError::FromErrno(EEXIST, m_path);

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
    const bool owned = ::fchown(m_handle.fd(), st->owner, st->group) == 0;
    ::fchmod(m_handle.fd(), st->mode & (owned ? 07777u : 0777u));
}

SafeOutput::~SafeOutput()
{
    discard();
}

void SafeOutput::discard() noexcept
{
    m_handle = FileHandle(); // an unnamed file goes with its descriptor
    if (m_temporary.empty())
        return;
    const SignalBlock block;
    ::unlink(m_temporary.c_str());
    Unregister(m_temporary.c_str());
    m_temporary.clear();
}

void SafeOutput::removeTemporaryFiles() noexcept
{
    for (RegistryBlock *block = &g_temporaryFiles; block; block = block->next.load()) {
        for (auto &slot : block->slots) {
            if (const char *name = slot.exchange(nullptr))
                ::unlink(name);
        }
    }
}

namespace {

// The handler does the whole job itself rather than setting a flag for the
// copy loop to find: the loop may be waiting in a read of a slow device, or
// in an fsync of gigabytes, for longer than anyone should wait after
// Ctrl-C. Signals are held off while a temporary file is created, renamed or
// removed, so that whenever the signal comes the file goes and the target is
// either untouched or already wholly replaced. The program then exits with
// 128 + the signal's number, the status that scripts calling it look for.
extern "C" void OnEndingSignal(int number)
{
    SafeOutput::removeTemporaryFiles();
    ::_exit(128 + number);
}

void SetUnlessIgnored(int number, const struct sigaction &action)
{
    struct sigaction current;
    if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
        ::sigaction(number, &action, nullptr);
}

} // namespace

void SafeOutput::removeTemporaryFilesOnSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : kEndingSignals)
        sigaddset(&action.sa_mask, number); // one handler at a time
    for (const int number : kEndingSignals)
        SetUnlessIgnored(number, action);

    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

void SafeOutput::openInPlace()
{
    m_regular = false;
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw IoError::FromErrno(errno, m_path);
    m_handle = FileHandle(fd);
}

bool SafeOutput::openUnnamed(const std::filesystem::path &directory)
{
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return false; // the named form says what is wrong, if anything is
    m_handle = FileHandle(fd);
    m_unnamed = true;
    return true;
}

void SafeOutput::openTemporary(const std::filesystem::path &target)
{
    m_regular = true;
    const std::filesystem::path directory =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    if (openUnnamed(directory))
        return;
    // A short fixed stem: the target's own name may be as long as names get.
    std::string name = (directory / ".quarnel-XXXXXX").string();
    {
        const SignalBlock block;
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            m_handle = FileHandle(fd);
            m_temporary = name;
            Register(m_temporary.c_str());
        }
    }
    if (!m_handle.isOpen()) {
        // A new file can't be "not found": its folder is missing, which reads
        // as the name being wrong.
        if (errno == ENOENT)
            throw IoError::FromErrno(ENOTDIR, m_path);
        if (errno == EACCES || errno == EPERM || errno == EROFS) {
            throw IoError::FromErrno(errno, m_path)
                .withDetail({MessageId::DetailFolderNotWritable, {directory.string()}});
        }
        throw IoError::FromErrno(errno, m_path);
    }
    // mkostemp() makes the file its owner's alone; a new target gets the mode
    // any new file would (one that replaces a file takes that file's after).
    ::fchmod(m_handle.fd(), 0666 & ~ProcessUmask());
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
    if (!m_regular || m_written - m_started < kWriteBehind)
        return;
    ::sync_file_range(fd(), m_started, m_written - m_started, SYNC_FILE_RANGE_WRITE);
    if (m_started > m_synced)
        ::sync_file_range(fd(), m_synced, m_started - m_synced,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    m_synced = m_started;
    m_started = m_written;
}

void SafeOutput::prepare(bool holdUnnamed)
{
    if (m_prepared)
        return;
    if (::fsync(m_handle.fd()) != 0) {
        // Devices and pipes written in place may not sync; files must.
        const bool unsupported = errno == EINVAL || errno == ENOTSUP;
        if (m_regular || !unsupported)
            throw IoError::FromErrno(errno, m_path);
    }
    m_prepared = true;
    if (m_unnamed && holdUnnamed)
        return;
    if (m_unnamed)
        linkHidden();
    m_handle.close(m_path);
}

void SafeOutput::commit()
{
    prepare(true);
    try {
        place(false);
    } catch (...) {
        discard();
        throw;
    }
    if (m_regular)
        SyncDirectory(m_target.has_parent_path() ? m_target.parent_path() : std::filesystem::path("."));
}

std::filesystem::path SafeOutput::hiddenName() const
{
    const std::filesystem::path directory =
        m_target.has_parent_path() ? m_target.parent_path() : std::filesystem::path(".");
    return directory / (".quarnel-" + RandomSuffix());
}

std::filesystem::path SafeOutput::keptName() const
{
    // Should the program be killed before it is removed, the user finds it
    // by the name of the file it was; a name too long for that gets a
    // hidden name like any other.
    const std::string name = "." + m_target.filename().string() + ".quarnel-old-" + RandomSuffix();
    if (name.size() > NAME_MAX)
        return hiddenName();
    return m_target.has_parent_path() ? m_target.parent_path() / name : std::filesystem::path(name);
}

SafeOutput::Placement SafeOutput::place(bool keep)
{
    Placement placement;
    if (m_temporary.empty() && !m_unnamed)
        return placement; // written in place
    // Once renamed, the name is the target's: it must leave the register in
    // the same step.
    const SignalBlock block;
    if (m_unnamed) {
        linkHidden();
        m_handle.close(m_path);
    }
    if (m_replace == Replace::Allowed) {
        if (keep) {
            for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
                std::filesystem::path candidate = keptName();
                if (::link(m_target.c_str(), candidate.c_str()) == 0) {
                    placement.replaced = true;
                    placement.kept = std::move(candidate);
                    break;
                }
                if (errno == EEXIST)
                    continue;
                // Nothing there, or a file system without links.
                placement.replaced = errno != ENOENT;
                break;
            }
        }
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
            const int error = errno;
            if (!placement.kept.empty())
                ::unlink(placement.kept.c_str());
            throw IoError::FromErrno(error, m_path);
        }
    } else if (::renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, m_target.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            throw IoError::FromErrno(errno, m_path);
        // A file system without it: a link fails as well where a file is.
        if (::link(m_temporary.c_str(), m_target.c_str()) != 0)
            throw IoError::FromErrno(errno, m_path);
        ::unlink(m_temporary.c_str());
    }
    Unregister(m_temporary.c_str());
    m_temporary.clear();
    return placement;
}

void SafeOutput::takeBack(const Placement &placement) noexcept
{
    if (!m_regular)
        return;
    if (!placement.kept.empty())
        ::rename(placement.kept.c_str(), m_target.c_str());
    else if (!placement.replaced)
        ::unlink(m_target.c_str());
}

void SafeOutput::linkHidden()
{
    // The file gets its name through /proc, which needs no privilege; the
    // descriptor itself serves where /proc is missing and the process may.
    const std::string proc = "/proc/self/fd/" + std::to_string(m_handle.fd());
    const auto linkTo = [&](const std::filesystem::path &name) -> int {
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != ENOENT)
            return errno;
        return ::linkat(m_handle.fd(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
    };
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::filesystem::path candidate = hiddenName();
        const SignalBlock block;
        const int error = linkTo(candidate);
        if (error == EEXIST)
            continue;
        if (error != 0)
            throw IoError::FromErrno(error, m_path);
        m_temporary = std::move(candidate);
        Register(m_temporary.c_str());
        m_unnamed = false;
        return;
    }
    throw IoError::FromErrno(EEXIST, m_path);
}

SafeOutput &OutputSet::add(std::filesystem::path path, Replace replace)
{
    m_outputs.push_back(std::make_unique<SafeOutput>(std::move(path), replace));
    return *m_outputs.back();
}

void OutputSet::finish(SafeOutput &output)
{
    const bool hold = m_held < kHeldUnnamed;
    output.prepare(hold);
    m_held += hold && output.m_unnamed;
}

void OutputSet::commit()
{
    for (const auto &output : m_outputs)
        output->prepare(true);
    // Every rename is quick; none is left half done by a signal. One that
    // comes while they are done finds them taken back, and then ends the
    // program as it would have before.
    const SignalBlock block;
    std::vector<SafeOutput::Placement> placements;
    try {
        for (const auto &output : m_outputs)
            placements.push_back(output->place(m_outputs.size() > 1));
        sigset_t pending;
        sigpending(&pending);
        const auto interrupted = [&](int number) { return sigismember(&pending, number) == 1; };
        if (m_outputs.size() > 1 && std::ranges::any_of(kEndingSignals, interrupted))
            throw IoError::FromErrno(EINTR, m_outputs.front()->m_path);
    } catch (...) {
        for (std::size_t i = placements.size(); i-- > 0;)
            m_outputs[i]->takeBack(placements[i]);
        for (const auto &output : m_outputs)
            output->discard();
        throw;
    }
    for (const SafeOutput::Placement &placement : placements) {
        if (!placement.kept.empty())
            ::unlink(placement.kept.c_str());
    }
    for (const auto &output : m_outputs) {
        if (output->m_regular)
            SyncDirectory(output->m_target.has_parent_path() ? output->m_target.parent_path()
                                                             : std::filesystem::path("."));
    }
}

} // namespace quarnel
