// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/waveformstrip.h"

#include "controls/levelscale.h"

#include <QPainter>

#include <algorithm>

WaveformStrip::WaveformStrip(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize WaveformStrip::sizeHint() const
{
    return QSize(510, PreferredHeight);
}

QSize WaveformStrip::minimumSizeHint() const
{
    return QSize(100, PreferredHeight);
}

void WaveformStrip::setFrameCount(int frames)
{
    frames = std::max(frames, 0);
    if (frames == m_frames)
        return;
    m_frames = frames;
    m_levels.clear(); // they were another stream's
    update();
}

void WaveformStrip::setLevels(std::vector<quarnel::OverviewColumn> levels)
{
    m_levels = std::move(levels);
    update();
}

void WaveformStrip::setSelection(int first, int end)
{
    if (first == m_first && end == m_end)
        return;
    m_first = first;
    m_end = end;
    update();
}

int WaveformStrip::trackWidth() const
{
    return std::max(width() - 2 * Margin, 1);
}

int WaveformStrip::xOfFrame(int frame) const
{
    return Margin + quarnel::ColumnMap(m_frames, trackWidth()).columnOf(frame);
}

void WaveformStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    if (m_frames > 0 && m_first < m_end) {
        QColor shade = colours.color(QPalette::Highlight);
        shade.setAlpha(70);
        const int left = xOfFrame(m_first);
        painter.fillRect(QRect(left, 0, std::max(xOfFrame(m_end) - left, 1), height()), shade);
    }

    const int track = trackWidth();
    const int middle = height() / 2;
    const double half = height() / 2.0 - 1;
    const QColor peakColour = colours.color(QPalette::Midlight).darker(125);
    const QColor rmsColour = colours.color(QPalette::Dark);
    const auto count = static_cast<std::int64_t>(m_levels.size());
    for (int x = 0; count > 0 && x < track; ++x) {
        const auto &level = m_levels[static_cast<std::size_t>(std::int64_t{x} * count / track)];
        const int peak = static_cast<int>(LevelScale(level.peak) * half + 0.5);
        const int rms = static_cast<int>(LevelScale(level.rms) * half + 0.5);
        painter.fillRect(Margin + x, middle - peak, 1, 2 * peak + 1, peakColour);
        if (rms > 0)
            painter.fillRect(Margin + x, middle - rms, 1, 2 * rms + 1, rmsColour);
    }
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawLine(Margin, middle, Margin + track - 1, middle);
}
