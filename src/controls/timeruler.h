// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>

#include <vector>

class QFontMetrics;
class QPainter;
class QPalette;

// A time ruler over a strip: ticks at round times, as far apart as the
// widest label needs in the strip's font, each labelled at its right.
// Time runs linearly from firstSecond at x = left to firstSecond + seconds
// at x = left + width.
class TimeRuler
{
public:
    struct Mark
    {
        int x = 0;
        QString text;
        QRect textRect; // empty where the label would leave the strip
    };

    TimeRuler(const QFontMetrics &metrics, int left, int width, double firstSecond, double seconds);

    // Seconds between ticks; 0 where nothing is shown.
    double step() const { return m_step; }
    const std::vector<Mark> &marks() const { return m_marks; }

    // The height of the band the labels take in a strip's font.
    static int bandHeight(const QFontMetrics &metrics);

    // Labels in the band from top, ticks over the rest of rect.
    void paint(QPainter &painter, const QPalette &colours, const QRect &rect) const;

    // A time as the ruler writes it: [h:]m:ss, with as many decimals as step needs.
    static QString text(double second, double step, bool hours);

private:
    static constexpr int Pad = 2; // between a tick and its label

    std::vector<Mark> m_marks;
    double m_step = 0.0;
    int m_bandHeight = 0;
};
