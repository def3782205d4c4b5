// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/waveformstrip.h"

#include "controls/levelscale.h"
#include "controls/timeruler.h"

#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

WaveformStrip::WaveformStrip(QWidget *parent) : QWidget(parent)
{
    // The strip keeps its preferred height and only stretches across.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // paintEvent fills the whole widget with Base first, so Qt can skip clearing the background.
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
    // Returns early only when nothing would change. Any other call shows the whole stream again
    // and drops the levels.
    if (frames == m_frames && m_viewFirst == 0 && m_viewFrames == frames)
        return;
    m_frames = frames;
    m_viewFirst = 0;
    m_viewFrames = frames;
    m_levels.clear(); // they were another stream's
    update();
}

void WaveformStrip::setSecondsPerFrame(double seconds)
{
    if (seconds == m_secondsPerFrame)
        return;
    m_secondsPerFrame = seconds;
    update();
}

void WaveformStrip::setView(int first, int frames)
{
    // frames is clamped first so that the upper bound for first, m_frames - frames, is never
    // negative. For example, with 1000 frames, setView(950, 100) gives first 900.
    frames = std::clamp(frames, 0, m_frames);
    first = std::clamp(first, 0, m_frames - frames);
    if (first == m_viewFirst && frames == m_viewFrames)
        return;
    m_viewFirst = first;
    m_viewFrames = frames;
    update();
}

void WaveformStrip::setLevels(int first, int frames, std::vector<quarnel::OverviewColumn> levels)
{
    // The range is stored as given. paintEvent maps it onto the view and skips columns that fall
    // outside it.
    m_levelsFirst = first;
    m_levelsFrames = frames;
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
    // At least 1, so the divisions by the track width here and in ColumnMap never divide by zero.
    return std::max(width() - 2 * Margin, 1);
}

int WaveformStrip::xOfFrame(int frame) const
{
    // The clamp puts frames before the view at the track's left end and frames after it at the
    // right end.
    const int offset = std::clamp(frame - m_viewFirst, 0, m_viewFrames);
    return Margin + quarnel::ColumnMap(m_viewFrames, trackWidth()).columnOf(offset);
}

int WaveformStrip::rulerHeight() const
{
    // Without seconds per frame there is no ruler band, and the levels take the full height.
    return m_secondsPerFrame > 0 ? TimeRuler::bandHeight(fontMetrics()) : 0;
}

void WaveformStrip::wheelEvent(QWheelEvent *event)
{
    // x is floored, in the strip's own coordinates.
    emit wheelTurned(static_cast<int>(std::floor(event->position().x())), event->angleDelta());
    event->accept();
}

void WaveformStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    const int track = trackWidth();
    const int top = rulerHeight();
    // Shades only a non-empty selection that overlaps the view.
    if (m_viewFrames > 0 && m_first < m_end && m_end > m_viewFirst && m_first < m_viewFirst + m_viewFrames) {
        QColor shade = colours.color(QPalette::Highlight);
        shade.setAlpha(70);
        const int left = xOfFrame(m_first);
        // At least one pixel wide, so a selection inside a single column still shows.
        painter.fillRect(QRect(left, top, std::max(xOfFrame(m_end) - left, 1), height() - top), shade);
    }
    if (top > 0 && m_viewFrames > 0) {
        TimeRuler(fontMetrics(), Margin, track, m_viewFirst * m_secondsPerFrame, m_viewFrames * m_secondsPerFrame)
            .paint(painter, colours, QRect(0, 0, width(), height()));
    }

    // The levels are centred in the area below the ruler. half keeps one pixel clear at the edges.
    const int middle = top + (height() - top) / 2;
    const double half = (height() - top) / 2.0 - 1;
    const QColor peakColour = colours.color(QPalette::Midlight).darker(125);
    const QColor rmsColour = colours.color(QPalette::Dark);
    const auto count = static_cast<std::int64_t>(m_levels.size());
    // Levels of the view itself column for column; others by the frame each
    // column starts with.
    const bool matching = m_levelsFirst == m_viewFirst && m_levelsFrames == m_viewFrames;
    for (int x = 0; count > 0 && m_levelsFrames > 0 && x < track; ++x) {
        // When the levels match the view, a column is picked by its share of the track. For
        // example, 1000 levels over a 500-pixel track give x = 3 → column 6.
        std::int64_t column = std::int64_t{x} * count / track;
        if (!matching) {
            // Otherwise the frame that starts this pixel is found, then that frame's column in the
            // levels' range. For example, levels over frames 0–10000 in 1000 columns, with a view
            // of 2000–3000 over 500 pixels: x = 250 → frame 2500 → column 250. Pixels outside the
            // range stay blank.
            const std::int64_t frame = m_viewFirst + std::int64_t{x} * m_viewFrames / track;
            column = (frame - m_levelsFirst) * count / m_levelsFrames;
            if (column < 0 || column >= count)
                continue;
        }
        const auto &level = m_levels[static_cast<std::size_t>(column)];
        // The scaled level is rounded to the nearest pixel.
        const int peak = static_cast<int>(LevelScale(level.peak) * half + 0.5);
        const int rms = static_cast<int>(LevelScale(level.rms) * half + 0.5);
        // The bar is 2 * peak + 1 tall, centred on the middle, so it is one pixel even when the
        // peak is zero.
        painter.fillRect(Margin + x, middle - peak, 1, 2 * peak + 1, peakColour);
        // The RMS bar is drawn over the peak bar and skipped when it is zero.
        if (rms > 0)
            painter.fillRect(Margin + x, middle - rms, 1, 2 * rms + 1, rmsColour);
    }
    painter.setPen(colours.color(QPalette::Mid));
    // The centre line is drawn last, over the bars.
    painter.drawLine(Margin, middle, Margin + track - 1, middle);
}
