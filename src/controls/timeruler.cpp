// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/timeruler.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

// The round steps a tick may take, in seconds.
constexpr std::array<double, 24> Steps{0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5,  1,    2,    5,
                                       10,    15,    30,    60,   120,  300,  600, 900, 1800, 3600, 7200, 18000};

// Counts the decimals a step needs by testing it against 1, 0.1 and 0.01 in turn, with a small
// tolerance, and never gives more than 3. For example, 0.05 falls below 1 and 0.1 but not 0.01, so
// it gets 2; 0.5 gets 1; 15 gets 0.
int DecimalsOf(double step)
{
    int decimals = 0;
    for (double unit = 1.0; decimals < 3 && step < unit - 1e-9; unit /= 10)
        ++decimals;
    return decimals;
}

} // namespace

QString TimeRuler::text(double second, double step, bool hours)
{
    const int decimals = DecimalsOf(step);
    // The number of label units in one second, 10 to the power of decimals.
    const std::int64_t scale = decimals == 0 ? 1 : decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
    // The time is rounded once, to the last decimal, so the whole seconds and the fraction come
    // from the same integer. For example, 59.996 s at step 0.01 gives 6000 units, so the label is
    // "1:00.00" and not "0:59.100".
    const auto units = static_cast<std::int64_t>(std::llround(second * static_cast<double>(scale)));
    const std::int64_t whole = units / scale;
    // With hours, minutes wrap at 60 (3725 s gives "1:02:05"). Without hours, minutes run on past
    // 59.
    QString text = hours ? QStringLiteral("%1:%2:%3")
                               .arg(whole / 3600)
                               .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(whole % 60, 2, 10, QLatin1Char('0'))
                         : QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
    if (decimals > 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(units % scale, decimals, 10, QLatin1Char('0'));
    return text;
}

int TimeRuler::bandHeight(const QFontMetrics &metrics)
{
    // One row more than the text leaves room for the line that paint draws at the band's last row.
    return metrics.height() + 1;
}

TimeRuler::TimeRuler(const QFontMetrics &metrics, int left, int width, double firstSecond, double seconds)
    : m_bandHeight(bandHeight(metrics))
{
    // An empty width, or a span that is not positive or not finite, leaves no marks and a step of
    // 0.
    if (width <= 0 || !(seconds > 0) || !std::isfinite(seconds) || !std::isfinite(firstSecond))
        return;
    const double pixelsPerSecond = width / seconds;
    const double lastSecond = firstSecond + seconds;
    // The format is chosen once, from the last time, so every label in the ruler has the same
    // form.
    const bool hours = lastSecond >= 3600;
    // Digits may differ in width: a label is measured with its widest.
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    // The space a label must leave free: two spaces and the padding on both sides.
    const int gap = 2 * metrics.horizontalAdvance(QLatin1Char(' ')) + 2 * Pad;
    // If no step is wide enough, the coarsest one is used.
    m_step = Steps.back();
    // Steps rise, so the first step that fits is the finest. For example, a 41-pixel label with
    // its gap at 20 px/s fails at 1 s (20 px) and at 2 s (40 px), and is taken at 5 s (100 px).
    for (const double step : Steps) {
        // The label at the last time has the most minute digits, so it is the widest.
        const QString widest = text(lastSecond, step, hours);
        int pixels = 0;
        for (const QChar c : widest)
            pixels += c.isDigit() ? digit : metrics.horizontalAdvance(c);
        if ((pixels + gap) <= step * pixelsPerSecond) {
            m_step = step;
            break;
        }
    }
    const int right = left + width;
    // Starts at the smallest multiple of the step at or after firstSecond. The 1e-9 keeps an exact
    // multiple from rounding up to the next one. Ticks move right as k grows, so the loop ends
    // once x reaches the right edge.
    for (auto k = static_cast<std::int64_t>(std::ceil(firstSecond / m_step - 1e-9));; ++k) {
        const double second = static_cast<double>(k) * m_step;
        const int x = left + static_cast<int>(std::lround((second - firstSecond) * pixelsPerSecond));
        if (x >= right)
            break;
        Mark mark{x, text(second, m_step, hours), QRect()};
        const QRect textRect(x + Pad, 0, metrics.horizontalAdvance(mark.text), metrics.height());
        // A label is kept only if it ends inside the strip, but its tick is drawn either way.
        if (textRect.right() < right)
            mark.textRect = textRect;
        m_marks.push_back(std::move(mark));
    }
}

void TimeRuler::paint(QPainter &painter, const QPalette &colours, const QRect &rect) const
{
    // Saves the painter so that the pens set here do not carry over to the caller.
    painter.save();
    QColor tick = colours.color(QPalette::Text);
    tick.setAlpha(90);
    for (const Mark &mark : m_marks) {
        painter.setPen(tick);
        // Ticks run the full height of rect, through the label band and below it.
        painter.drawLine(mark.x, rect.top(), mark.x, rect.bottom());
        if (mark.textRect.isEmpty())
            continue;
        painter.setPen(colours.color(QPalette::Text));
        // Labels were laid out with their top at 0, so they are moved down to the top of rect.
        painter.drawText(mark.textRect.translated(0, rect.top()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         mark.text);
    }
    QColor line = colours.color(QPalette::Mid);
    painter.setPen(line);
    // The separator goes on the band's last row, the extra row that bandHeight adds.
    painter.drawLine(rect.left(), rect.top() + m_bandHeight - 1, rect.right(), rect.top() + m_bandHeight - 1);
    painter.restore();
}
