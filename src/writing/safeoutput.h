#pragma once

#include "stream/file.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace quarnel {

// A file written as a whole. Where the path names a regular file or nothing,
// the bytes go to a new temporary file beside it, which replaces the file
// only at commit(), once every byte is on disk; until then, and after any
// failure, whatever was at the path stays as it was and the temporary file
// is removed. So an output may name one of its own inputs. Anything else at
// the path (a device, a pipe) is written in place and never replaced.
class SafeOutput
{
public:
    explicit SafeOutput(std::filesystem::path path);
    ~SafeOutput();

    SafeOutput(const SafeOutput &) = delete;
    SafeOutput &operator=(const SafeOutput &) = delete;

    const std::filesystem::path &path() const noexcept { return m_path; }
    int fd() const noexcept { return m_handle.fd(); }
    // False for a device or pipe written in place.
    bool isRegular() const noexcept { return !m_temporary.empty(); }

    // Writes all count bytes; a device that takes fewer is "Disk full".
    void write(const void *data, std::size_t count);

    // Told of count bytes put in the file past write(), by the kernel's
    // own copy. write() tells it itself.
    void wrote(std::size_t count);

    // Syncs the bytes to disk, closes the file and puts it in place.
    void commit();

    // Removes the temporary file of every output not yet committed, so that
    // a signal handler may call it just before the process ends. Only
    // async-signal-safe calls; a target is never touched.
    static void removeTemporaryFiles() noexcept;

private:
    void openInPlace();
    void openTemporary(const std::filesystem::path &target);

    std::filesystem::path m_path;      // as given, for messages
    std::filesystem::path m_target;    // the file to replace, links followed
    std::filesystem::path m_temporary; // empty when writing in place
    FileHandle m_handle;
    std::int64_t m_written = 0; // bytes in the file
    std::int64_t m_started = 0; // of those, the bytes sent to the disk
    std::int64_t m_synced = 0;  // and the bytes known to be there
};

} // namespace quarnel
