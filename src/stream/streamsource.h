// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/bytesource.h"
#include "stream/file.h"
#include "stream/frameindex.h"

#include <filesystem>
#include <memory>

namespace quarnel {

// A stream as a job reads it: a file opened once and measured through that
// one descriptor, from which every frame the job writes is read again, so
// that what is written is what was measured even if the name comes to mean
// another file meanwhile. Reading is safe from several threads at once.
class StreamSource
{
public:
    // Opens the file and measures the stream in it. Fails with IoError for a
    // file that holds no stream, worded by why: "Not a DTS stream: ...",
    // "Is a folder, not a stream", "A pipe can't be measured: ...", as well
    // as for one that can't be read.
    static std::shared_ptr<const StreamSource> Open(const std::filesystem::path &path,
                                                    const MeasureOptions &options = {});
    // Opens the file without measuring it: a job then writes it whole.
    static std::shared_ptr<const StreamSource> OpenUnmeasured(const std::filesystem::path &path);
    // Opens a file measured before, by index; every frame a job writes is
    // still checked against it as it is read.
    static std::shared_ptr<const StreamSource> OpenMeasured(const std::filesystem::path &path, FrameIndex index);
    // A stream whose bytes come from elsewhere (a track of a container),
    // measured already.
    StreamSource(std::filesystem::path path, std::unique_ptr<ByteSource> bytes, FrameIndex index,
                 FileIdentity identity);

    const std::filesystem::path &path() const { return m_path; }
    const FrameIndex &index() const { return m_index; }
    ByteSource &bytes() const { return *m_bytes; }
    std::int64_t size() const { return m_bytes->size(); }
    // The file itself; none for a stream read out of a container.
    const InputFile *file() const { return m_file.get(); }
    // The file as it was when opened.
    const FileIdentity &identity() const { return m_identity; }

    // False when the file by this name is no longer the one that was
    // opened, or has changed since (in size or time).
    bool unchanged() const;

private:
    StreamSource(std::unique_ptr<InputFile> file, FrameIndex index);

    std::filesystem::path m_path;
    std::unique_ptr<InputFile> m_file; // for a file
    std::unique_ptr<ByteSource> m_bytes;
    FrameIndex m_index;
    FileIdentity m_identity;
};

} // namespace quarnel
