#pragma once

#include "stream/file.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace quarnel {

// Whether an output may replace a file already at its path.
enum class Replace {
    Allowed,
    Never, // the output fails with "File exists", even for a file that appears while it is written
};

// A file written as a whole. Where the path names a regular file or nothing,
// the bytes go to a new temporary file in its folder, which takes the path
// only at commit(), once every byte is on disk; until then, and after any
// failure, whatever was at the path stays as it was and the temporary file
// is gone. Where the file system allows, the temporary file has no name
// until commit(), so that not even a kill leaves it behind. So an output may
// name one of its own inputs. Anything else at the path (a device, a pipe)
// is written in place and never replaced.
class SafeOutput
{
public:
    explicit SafeOutput(std::filesystem::path path, Replace replace = Replace::Allowed);
    ~SafeOutput();

    SafeOutput(const SafeOutput &) = delete;
    SafeOutput &operator=(const SafeOutput &) = delete;

    const std::filesystem::path &path() const noexcept { return m_path; }
    int fd() const noexcept { return m_handle.fd(); }
    // False for a device or pipe written in place.
    bool isRegular() const noexcept { return m_regular; }
    // Bytes put in the file so far.
    std::int64_t written() const noexcept { return m_written; }

    // Writes all count bytes; a device that takes fewer is "Disk full".
    void write(const void *data, std::size_t count);

    // Told of count bytes put in the file past write(), by the kernel's
    // own copy. write() tells it itself.
    void wrote(std::size_t count);

    // Syncs the bytes to disk: all of committing that takes time or may fail
    // for want of room. No more bytes may be written. An unnamed file stays
    // unnamed and open where held, so that not even a kill leaves it behind;
    // else it is closed with a hidden name of its own in the target's folder.
    void prepare(bool holdUnnamed = false);

    // Prepares the file, if that is not done, and puts it in place.
    void commit();

    // Removes the temporary file of every output not yet committed, so that
    // a signal handler may call it just before the process ends. Only
    // async-signal-safe calls; a target is never touched.
    static void removeTemporaryFiles() noexcept;

    // Makes the signals that end a program (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
    // SIGUSR1, SIGUSR2, SIGALRM) remove the temporary files first, and
    // ignores SIGXFSZ and SIGPIPE so that a size limit or a closed pipe is
    // an error to report ("File too large", "Broken pipe"), not a silent
    // death. A signal the program was started with ignored stays ignored.
    static void removeTemporaryFilesOnSignals();

private:
    friend class OutputSet;

    // What putting a file in place did to the target's folder.
    struct Placement
    {
        bool replaced = false;      // a file stood at the target
        std::filesystem::path kept; // where it is kept, if it could be
    };
    // Puts a prepared file in place; with keep, a file it replaces keeps a
    // hidden name of its own beside it, so that it can be put back.
    Placement place(bool keep);
    // Takes a placed file back out: the file it replaced back in its place,
    // or the target removed where it was new. A replaced file that could not
    // be kept leaves the new one standing.
    void takeBack(const Placement &placement) noexcept;
    std::filesystem::path hiddenName() const;
    // A hidden name for the file a target replaces, that names the target.
    std::filesystem::path keptName() const;
    // Removes the temporary file, if any.
    void discard() noexcept;
    void openInPlace();
    void openTemporary(const std::filesystem::path &target);
    bool openUnnamed(const std::filesystem::path &directory);
    void linkHidden();

    std::filesystem::path m_path;      // as given, for messages
    std::filesystem::path m_target;    // the file to replace, links followed
    std::filesystem::path m_temporary; // empty when writing in place or unnamed
    Replace m_replace;
    bool m_regular = false;
    bool m_unnamed = false;
    bool m_prepared = false;
    FileHandle m_handle;
    std::int64_t m_written = 0; // bytes in the file
    std::int64_t m_started = 0; // of those, the bytes sent to the disk
    std::int64_t m_synced = 0;  // and the bytes known to be there
};

// Several outputs that take their places together: none is in place until
// every one is complete, and then all are put in place at once, signals
// held off the while. Where one can't be put in place, those before it are
// taken back out, every file they replaced restored, and the error goes on.
class OutputSet
{
public:
    OutputSet() = default;
    OutputSet(const OutputSet &) = delete;
    OutputSet &operator=(const OutputSet &) = delete;

    SafeOutput &add(std::filesystem::path path, Replace replace);
    std::size_t size() const { return m_outputs.size(); }

    // Prepares an output once its bytes are all written. The first few stay
    // unnamed and open until they are put in place; the rest, whose
    // descriptors would run out, get hidden names.
    void finish(SafeOutput &output);

    void commit();

private:
    static constexpr int kHeldUnnamed = 256;

    std::vector<std::unique_ptr<SafeOutput>> m_outputs;
    int m_held = 0;
};

} // namespace quarnel
