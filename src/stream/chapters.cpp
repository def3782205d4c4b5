// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream/chapters.h"

#include "stream/file.h"
#include "stream/ioerror.h"
#include "stream/position.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string>

namespace quarnel {

namespace {

constexpr std::int64_t kMaxChapterFile = std::int64_t{16} << 20;

std::string_view Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

IoError Unreadable(const std::filesystem::path &path, std::size_t line, std::string_view what)
{
    return IoError("Line " + std::to_string(line) + ": '" + std::string(what) + "' is not a chapter time", path);
}

std::size_t LineOf(std::string_view text, std::size_t at)
{
    std::size_t line = 1;
    for (std::size_t i = 0; i < at && i < text.size(); ++i)
        line += text[i] == '\n';
    return line;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

// <ChapterTimeStart>HH:MM:SS.nnnnnnnnn</ChapterTimeStart>, at any depth.
std::vector<double> XmlChapters(std::string_view text, const std::filesystem::path &path)
{
    constexpr std::string_view kOpen = "<ChapterTimeStart>", kClose = "</ChapterTimeStart>";
    std::vector<double> starts;
    for (std::size_t at = text.find(kOpen); at != std::string_view::npos; at = text.find(kOpen, at)) {
        at += kOpen.size();
        const std::size_t end = text.find(kClose, at);
        const std::string_view value = Trim(text.substr(at, end == std::string_view::npos ? end : end - at));
        const auto seconds = ParseTime(value);
        if (end == std::string_view::npos || !seconds)
            throw Unreadable(path, LineOf(text, at), value);
        starts.push_back(*seconds);
    }
    return starts;
}

// mm:ss:ff with 75 frames a second; minutes may pass 59.
std::optional<double> CueTime(std::string_view text)
{
    int fields[3] = {};
    const char *at = text.data();
    const char *end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        const auto [next, error] = std::from_chars(at, end, fields[i]);
        if (error != std::errc() || next == at || fields[i] < 0)
            return std::nullopt;
        at = next;
        if (i < 2) {
            if (at == end || *at != ':')
                return std::nullopt;
            ++at;
        }
    }
    if (at != end || fields[1] >= 60 || fields[2] >= 75)
        return std::nullopt;
    return fields[0] * 60.0 + fields[1] + fields[2] / 75.0;
}

} // namespace

std::vector<double> ParseChapters(std::string_view text, const std::filesystem::path &path)
{
    std::vector<double> starts;
    if (text.find("<ChapterTimeStart>") != std::string_view::npos) {
        starts = XmlChapters(text, path);
    } else {
        std::size_t number = 0;
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view line = Trim(text.substr(start, end - start));
            start = end + 1;
            ++number;
            if (StartsWithNoCase(line, "INDEX 01 ")) {
                const std::string_view value = Trim(line.substr(9));
                const auto seconds = CueTime(value);
                if (!seconds)
                    throw Unreadable(path, number, value);
                starts.push_back(*seconds);
            } else if (StartsWithNoCase(line, "CHAPTER")) {
                // CHAPTER01=00:00:00.000; CHAPTER01NAME=... is a title.
                const std::size_t eq = line.find('=');
                const std::string_view key = line.substr(7, eq == std::string_view::npos ? eq : eq - 7);
                if (eq == std::string_view::npos || key.empty()
                    || key.find_first_not_of("0123456789") != std::string_view::npos)
                    continue;
                const std::string_view value = Trim(line.substr(eq + 1));
                const auto seconds = ParseTime(value);
                if (!seconds)
                    throw Unreadable(path, number, value);
                starts.push_back(*seconds);
            }
        }
    }
    if (starts.empty())
        throw IoError("No chapters found: not an OGM chapter file, Matroska XML chapters or a CUE sheet", path);
    return starts;
}

std::vector<double> ReadChapters(const std::filesystem::path &path)
{
    InputFile file(path);
    if (file.size() > kMaxChapterFile)
        throw IoError("Too large for a chapter file", path);
    std::string text(static_cast<std::size_t>(file.size()), '\0');
    text.resize(file.read(text.data(), text.size()));
    file.close();
    return ParseChapters(text, path);
}

} // namespace quarnel
