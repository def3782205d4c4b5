// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream/streamsource.h"

#include "stream/ioerror.h"

#include <cerrno>

namespace quarnel {

StreamSource::StreamSource(std::unique_ptr<InputFile> file, FrameIndex index)
    : m_path(file->path())
    , m_file(std::move(file))
    , m_bytes(std::make_unique<FileSource>(*m_file))
    , m_index(std::move(index))
    , m_identity(m_file->identity())
{
}

StreamSource::StreamSource(std::filesystem::path path, std::unique_ptr<ByteSource> bytes, FrameIndex index,
                           FileIdentity identity)
    : m_path(std::move(path))
    , m_bytes(std::move(bytes))
    , m_index(std::move(index))
    , m_identity(identity)
{
}

namespace {

std::unique_ptr<InputFile> OpenFile(const std::filesystem::path &path)
{
    if (path.empty())
        throw IoError(Message{MessageId::EmptyFileName, {}});
    try {
        return std::make_unique<InputFile>(path);
    } catch (const IoError &error) {
        if (error.errnum() == EISDIR)
            throw IoError(Message{MessageId::FolderNotStream, {}}, path);
        throw;
    }
}

} // namespace

std::shared_ptr<const StreamSource> StreamSource::Open(const std::filesystem::path &path, const MeasureOptions &options)
{
    // A named pipe's opening waits for a writer: refused before it is opened.
    if (const std::optional<FileStatus> status = StatFile(path); status && !status->regular && !status->directory)
        throw IoError(Message{status->device ? MessageId::DeviceNotMeasured : MessageId::PipeNotMeasured, {}}, path);
    std::unique_ptr<InputFile> file = OpenFile(path);
    // A pipe's bytes can be read once only, and its size is not known.
    if (!file->isRegular())
        throw IoError(Message{MessageId::PipeNotMeasured, {}}, path);
    FrameIndex index = FrameIndex::Measure(*file, options);
    return std::shared_ptr<const StreamSource>(new StreamSource(std::move(file), std::move(index)));
}

std::shared_ptr<const StreamSource> StreamSource::OpenUnmeasured(const std::filesystem::path &path)
{
    std::unique_ptr<InputFile> file = OpenFile(path);
    return std::shared_ptr<const StreamSource>(new StreamSource(std::move(file), FrameIndex()));
}

std::shared_ptr<const StreamSource> StreamSource::OpenMeasured(const std::filesystem::path &path, FrameIndex index)
{
    std::unique_ptr<InputFile> file = OpenFile(path);
    return std::shared_ptr<const StreamSource>(new StreamSource(std::move(file), std::move(index)));
}

bool StreamSource::unchanged() const
{
    if (m_file && !m_file->isRegular())
        return true; // a pipe, read as it came
    // Through the name: another file put in its place; through the
    // descriptor: the same file written to.
    const std::optional<FileIdentity> named = IdentityOf(m_path);
    return named && *named == m_identity && (!m_file || m_file->currentIdentity() == m_identity);
}

} // namespace quarnel
