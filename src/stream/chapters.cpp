// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream/chapters.h"

#include "stream/file.h"
#include "stream/ioerror.h"
#include "stream/position.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string>

namespace quarnel {

namespace {

constexpr std::int64_t kMaxChapterFile = std::int64_t{16} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The lines of a text, counted onwards to a byte: a line ends at LF, CR LF
// or CR.
class LineCounter
{
public:
    explicit LineCounter(std::string_view text) : m_text(text) { }

    // The line, from 1, that the byte at lies on; at never goes back.
    std::size_t lineOf(std::size_t at)
    {
        for (; m_at < at && m_at < m_text.size(); ++m_at) {
            const char c = m_text[m_at];
            m_line += c == '\n' || (c == '\r' && (m_at + 1 == m_text.size() || m_text[m_at + 1] != '\n'));
        }
        return m_line;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
    std::size_t m_line = 1;
};

IoError LineError(MessageId id, const std::filesystem::path &path, std::size_t line, std::string_view what)
{
    return IoError(Message{id, {static_cast<std::int64_t>(line), std::string(what)}}, path);
}

IoError Unreadable(const std::filesystem::path &path, std::size_t line, std::string_view what)
{
    return LineError(MessageId::ChapterTime, path, line, what);
}

IoError OutOfOrder(const std::filesystem::path &path, std::size_t line, std::string_view what)
{
    return LineError(MessageId::ChapterOutOfOrder, path, line, what);
}

// The chapters' starts in the file's order, each checked to come no
// earlier than the one before it.
class Starts
{
public:
    explicit Starts(const std::filesystem::path &path) : m_path(path) { }

    void add(std::optional<double> seconds, std::size_t line, std::string_view text)
    {
        if (!seconds)
            throw Unreadable(m_path, line, text);
        if (!m_starts.empty() && *seconds < m_starts.back())
            throw OutOfOrder(m_path, line, text);
        m_starts.push_back(*seconds);
    }

    std::vector<double> take() { return std::move(m_starts); }

private:
    const std::filesystem::path &m_path;
    std::vector<double> m_starts;
};

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The first word of text, and text past it and the blanks after it.
std::string_view NextWord(std::string_view &text)
{
    const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
    const std::string_view word = text.substr(0, end);
    const std::size_t rest = text.find_first_not_of(" \t", end);
    text = rest == std::string_view::npos ? std::string_view() : text.substr(rest);
    return word;
}

constexpr std::string_view kStartOpen = "<ChapterTimeStart>";
constexpr std::string_view kStartClose = "</ChapterTimeStart>";

// The text with every XML comment blanked out but for its line ends, so
// that lines still count; an unclosed comment runs to the end.
std::string WithoutComments(std::string_view text)
{
    constexpr std::string_view kOpen = "<!--", kClose = "-->";
    std::string blanked(text);
    for (std::size_t at = blanked.find(kOpen); at != std::string::npos; at = blanked.find(kOpen, at)) {
        const std::size_t close = blanked.find(kClose, at + kOpen.size());
        const std::size_t end = close == std::string::npos ? blanked.size() : close + kClose.size();
        for (; at < end; ++at) {
            if (blanked[at] != '\n' && blanked[at] != '\r')
                blanked[at] = ' ';
        }
    }
    return blanked;
}

// Matroska XML chapters, comments blanked out: <ChapterTimeStart>
// HH:MM:SS.nnnnnnnnn</ChapterTimeStart> at any depth, of the first edition
// where there are several.
void XmlChapters(std::string_view text, Starts &starts, const std::filesystem::path &path)
{
    text = text.substr(0, text.find("</EditionEntry>"));
    LineCounter lines(text);
    for (std::size_t at = text.find(kStartOpen); at != std::string_view::npos; at = text.find(kStartOpen, at)) {
        at += kStartOpen.size();
        const std::size_t end = text.find(kStartClose, at);
        const std::string_view value = Trim(text.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos)
            throw Unreadable(path, lines.lineOf(at), value);
        starts.add(ParseTime(value), lines.lineOf(at), value);
    }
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

// A line of a CUE sheet: INDEX 01 mm:ss:ff starts a track. REM lines are
// comments, and every other command is none of ours.
void CueLine(std::string_view line, std::size_t lineNumber, Starts &starts)
{
    if (!EqualNoCase(NextWord(line), "INDEX"))
        return;
    const std::string_view index = NextWord(line);
    int number = 0;
    const auto [end, error] = std::from_chars(index.data(), index.data() + index.size(), number);
    if (error != std::errc() || end != index.data() + index.size() || number != 1)
        return;
    const std::string_view value = Trim(line);
    starts.add(CueTime(value), lineNumber, value);
}

// A line of an OGM chapter file: CHAPTER01=00:00:00.000; CHAPTER01NAME=...
// is a title.
void OgmLine(std::string_view line, std::size_t number, Starts &starts)
{
    constexpr std::string_view kKey = "CHAPTER";
    if (line.size() < kKey.size() || !EqualNoCase(line.substr(0, kKey.size()), kKey))
        return;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return;
    const std::string_view key = line.substr(kKey.size(), eq - kKey.size());
    if (key.empty() || key.find_first_not_of("0123456789") != std::string_view::npos)
        return;
    const std::string_view value = Trim(line.substr(eq + 1));
    starts.add(ParseTime(value), number, value);
}

} // namespace

std::vector<double> ParseChapters(std::string_view text, const std::filesystem::path &path)
{
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    Starts starts(path);
    if (const std::string xml = WithoutComments(text); xml.find(kStartOpen) != std::string::npos) {
        XmlChapters(xml, starts, path);
    } else {
        std::size_t number = 0;
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find_first_of("\r\n", start);
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view line = Trim(text.substr(start, end - start));
            start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
            ++number;
            CueLine(line, number, starts);
            OgmLine(line, number, starts);
        }
    }
    std::vector<double> found = starts.take();
    if (found.empty())
        throw IoError(Message{MessageId::NoChapters, {}}, path);
    return found;
}

std::vector<double> ReadChapters(const std::filesystem::path &path)
{
    const auto tooLarge = [&] {
        return IoError(Message{MessageId::ChaptersTooLarge, {std::int64_t{kMaxChapterFile >> 20}}}, path);
    };
    InputFile file(path); // a folder says so
    if (file.size() > kMaxChapterFile)
        throw tooLarge();
    // Read to the end, whatever the size says: a pipe's says nothing.
    std::string text;
    constexpr std::size_t kBlock = 64 * 1024;
    for (;;) {
        const std::size_t at = text.size();
        text.resize(at + kBlock);
        const std::size_t got = file.read(text.data() + at, kBlock);
        text.resize(at + got);
        if (text.size() > static_cast<std::size_t>(kMaxChapterFile))
            throw tooLarge();
        if (got < kBlock)
            break;
    }
    file.close();
    return ParseChapters(text, path);
}

} // namespace quarnel
