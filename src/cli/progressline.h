#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// A one-line progress display on a terminal, rewritten in place. It stays
// silent for the first second, so that quick jobs print nothing, and is
// erased when the job ends.
class ProgressLine
{
public:
    using Clock = std::chrono::steady_clock;

    ProgressLine(std::FILE *stream, std::string label, std::function<Clock::time_point()> now = &Clock::now);
    ~ProgressLine();

    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    void update(std::int64_t done, std::int64_t total);
    // Erases the line, for other output to the terminal; the next update
    // shows it again.
    void clear();

    static constexpr std::chrono::milliseconds kDelay{1000};
    static constexpr std::chrono::milliseconds kInterval{200};

private:
    std::FILE *m_stream;
    std::string m_label;
    std::function<Clock::time_point()> m_now;
    Clock::time_point m_start;
    Clock::time_point m_lastShown;
    bool m_shown = false;
};

// "42% (412.0 of 980.5 MiB)"
std::string FormatProgress(std::int64_t done, std::int64_t total);
