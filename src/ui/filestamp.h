#pragma once

#include <cstdint>
#include <filesystem>

// What tells one state of a file from another: the file itself (device and
// inode), its size and when it was last written.
struct TFileStamp
{
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedSeconds = 0;
    std::int64_t ModifiedNanoseconds = 0;

    bool operator==(const TFileStamp &) const = default;

    // The stamp of the file at path now; throws IoError, naming path, when
    // the file can't be looked at.
    static TFileStamp Of(const std::filesystem::path &path);
};
