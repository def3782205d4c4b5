#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

// A directory of its own for one test, removed with everything in it when
// the test ends.
class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarnel-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

    std::filesystem::path write(std::string_view name, std::string_view bytes) const
    {
        const auto file = m_path / name;
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    // A file of size bytes, holes but for the given pieces at their offsets:
    // gigabytes without the disk space.
    std::filesystem::path writeSparse(std::string_view name, std::int64_t size,
                                      std::initializer_list<std::pair<std::int64_t, std::string_view>> pieces) const
    {
        const auto file = m_path / name;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool ok = fd >= 0 && ::ftruncate(fd, size) == 0;
        for (const auto &[offset, bytes] : pieces)
            ok = ok && ::pwrite(fd, bytes.data(), bytes.size(), offset) == static_cast<ssize_t>(bytes.size());
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            throw std::runtime_error("cannot write " + file.string());
        return file;
    }

private:
    std::filesystem::path m_path;
};

// The names in dir, sorted: to show that a failed job left no temporary
// file behind.
inline std::vector<std::string> Listing(const TempDir &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string ReadFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::filesystem::path SamplePath(std::string_view name)
{
    return std::filesystem::path(QUARNEL_TEST_DATA) / name;
}

// A stream of `frames` frames of `frameSize` bytes (at least 5), each a sync
// word followed by bytes that tell frame and position apart, then `tail`
// bytes of a partial frame.
inline std::string MakeStream(int frames, int frameSize, int tail = 0)
{
    std::string bytes;
    const auto total =
        static_cast<std::size_t>(frames) * static_cast<std::size_t>(frameSize) + static_cast<std::size_t>(tail);
    bytes.reserve(total);
    for (std::size_t i = 0; i < total; ++i) {
        const std::size_t inFrame = i % static_cast<std::size_t>(frameSize);
        static constexpr unsigned char kSync[] = {0x7F, 0xFE, 0x80, 0x01};
        if (inFrame < 4)
            bytes.push_back(static_cast<char>(kSync[inFrame]));
        else
            bytes.push_back(static_cast<char>((i / static_cast<std::size_t>(frameSize) * 7 + inFrame) % 251));
    }
    return bytes;
}
