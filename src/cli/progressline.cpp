/*
 * Draws a progress line in place on a terminal, going back with a carriage return and erasing with
 * ESC [K, timed by the clock function given at construction.
 */
#include "progressline.h"

#include <utility>

ProgressLine::ProgressLine(std::FILE *stream, std::string label, std::function<Clock::time_point()> now)
    : m_stream(stream)
    , m_label(std::move(label))
    , m_now(std::move(now))
    , m_start(m_now())
{
}

ProgressLine::~ProgressLine()
{
    clear();
}

void ProgressLine::clear()
{
    if (!m_shown)
        return;
    std::fputs("\r\033[K", m_stream);
    std::fflush(m_stream);
    m_shown = false;
}

void ProgressLine::update(std::int64_t done, std::int64_t total)
{
    const Clock::time_point now = m_now();
    // With kDelay at 1000 ms and kInterval at 200 ms, an update at 0.5 s prints nothing, one at
    // 1.0 s prints, and one at 1.1 s is skipped; after clear, the next update prints at once.
    if (now - m_start < kDelay || (m_shown && now - m_lastShown < kInterval))
        return;
    std::fprintf(m_stream, "\r\033[K%s: %s", m_label.c_str(), FormatProgress(done, total).c_str());
    std::fflush(m_stream);
    m_shown = true;
    m_lastShown = now;
}

std::string FormatProgress(std::int64_t done, std::int64_t total)
{
    constexpr double kMiB = 1024.0 * 1024.0;
    // The percentage is truncated, not rounded, so 412 of 980 gives 42; a total of zero or less
    // shows 100.
    const int percent =
        total > 0 ? static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total)) : 100;
    char text[96];
    std::snprintf(text, sizeof text, "%d%% (%.1f of %.1f MiB)", percent, static_cast<double>(done) / kMiB,
                  static_cast<double>(total) / kMiB);
    return text;
}
