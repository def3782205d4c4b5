#include "writing/concatenate.h"

#include "stream/file.h"
#include "stream/frameindex.h"
#include "stream/ioerror.h"
#include "writing/framecopy.h"
#include "writing/reframe.h"
#include "writing/safeoutput.h"

#include <cassert>
#include <cerrno>
#include <charconv>
#include <vector>

namespace quarnel {

namespace {

struct Piece
{
    std::filesystem::path path;
    std::int64_t repeats;
    const FrameIndex *stream; // null: the file is written whole
};

std::int64_t ParseRepeatCount(const JoinEntry &entry)
{
    const std::string &text = entry.RepeatCount;
    const char *first = text.data();
    const char *last = first + text.size();
    while (first != last && *first == ' ')
        ++first;
    while (last != first && last[-1] == ' ')
        --last;
    if (first != last && *first == '+')
        ++first;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (first == last || error != std::errc() || end != last)
        throw IoError("'" + text + "' is not a valid repeat count", entry.Path);
    return value;
}

std::int64_t SizeOf(const std::filesystem::path &path)
{
    const std::optional<FileStatus> status = StatFile(path);
    if (!status)
        throw IoError::FromErrno(ENOENT, path);
    return status->size;
}

} // namespace

void ConcatenateEntries(const std::filesystem::path &destPath, std::span<const JoinEntry> entries,
                        const ProgressCallback &progress, Replace replace)
{
    ConcatenateEntries(destPath, entries, {}, progress, replace);
}

void ConcatenateEntries(const std::filesystem::path &destPath, std::span<const JoinEntry> entries,
                        std::span<const FrameIndex *const> streams, const ProgressCallback &progress, Replace replace)
{
    assert(streams.empty() || streams.size() == entries.size());

    // Every count is read and every input looked at before anything is
    // written, so that a bad entry fails the job at once.
    std::vector<Piece> pieces;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const JoinEntry &entry = entries[i];
        const std::int64_t repeats = ParseRepeatCount(entry);
        if (repeats <= 0)
            continue;
        const FrameIndex *stream = i < streams.size() ? streams[i] : nullptr;
        if (stream && !stream->fromHeaders())
            stream = nullptr;
        Piece piece{entry.Path, repeats, stream};
        const std::int64_t size = stream ? stream->rangeBytes(0, stream->frameCount()) : SizeOf(piece.path);
        std::int64_t bytes = 0;
        if (__builtin_mul_overflow(size, repeats, &bytes) || __builtin_add_overflow(total, bytes, &total))
            throw IoError::JoinTooLarge(destPath);
        pieces.push_back(std::move(piece));
    }

    // Streams that came in WAV files go out in one, as a cut of them does.
    if (!pieces.empty() && pieces.front().stream && pieces.front().stream->wav()) {
        std::vector<FramePiece> framePieces;
        for (const Piece &piece : pieces) {
            if (!piece.stream)
                throw IoError("No frame header was found, so its frames can't go into a WAV file", piece.path);
            framePieces.push_back({piece.stream, piece.path, 0, piece.stream->frameCount(), piece.repeats});
        }
        FrameFormat format;
        format.wav = true;
        WriteFrames(destPath, framePieces, format, progress, replace);
        return;
    }
    SafeOutput output(destPath, replace);
    // One progress for both kinds of piece: each copier tells its own bytes.
    std::int64_t before = 0;
    const ProgressCallback overall = [&](std::int64_t done, std::int64_t) {
        if (progress)
            progress(before + done, total);
    };
    for (const Piece &piece : pieces) {
        for (std::int64_t i = 0; i < piece.repeats; ++i) {
            InputFile input(piece.path); // afresh for every repetition
            if (piece.stream) {
                FrameCopier copier(overall, total);
                copier.copy(input, *piece.stream, 0, piece.stream->frameCount(), output);
                before += piece.stream->rangeBytes(0, piece.stream->frameCount());
            } else {
                Copier copier(overall, total);
                before += copier.copyAll(input, output);
            }
            input.close();
        }
    }
    output.commit();
}

} // namespace quarnel
