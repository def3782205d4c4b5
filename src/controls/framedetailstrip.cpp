// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/framedetailstrip.h"

#include "controls/levelscale.h"
#include "controls/timeruler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

FrameDetailStrip::FrameDetailStrip(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // paintEvent fills the whole rectangle with the Base colour first, so Qt need not clear the
    // background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
}

QSize FrameDetailStrip::sizeHint() const
{
    return QSize(510, PreferredHeight);
}

QSize FrameDetailStrip::minimumSizeHint() const
{
    return QSize(100, PreferredHeight);
}

void FrameDetailStrip::setFrameCount(int frames)
{
    // A negative count is taken as zero. The levels held belonged to the old count and are
    // dropped. The marker may stand at frames, just past the last frame, so it is clamped to [0,
    // frames].
    frames = std::max(frames, 0);
    if (frames == m_frames)
        return;
    m_frames = frames;
    m_levels.clear();
    m_center = std::clamp(m_center, 0, std::max(frames - 1, 0));
    m_marker = std::clamp(m_marker, 0, frames);
    viewChanged();
}

void FrameDetailStrip::setCenterFrame(int frame)
{
    frame = std::clamp(frame, 0, std::max(m_frames - 1, 0));
    if (frame == m_center)
        return;
    // Only a change of the first visible frame asks for new levels. A centre moved near a stream
    // end, where the clamp keeps first in place, only repaints.
    const int first = firstVisibleFrame();
    m_center = frame;
    if (firstVisibleFrame() != first)
        viewChanged();
    else
        update();
}

void FrameDetailStrip::setMarkerFrame(int frame)
{
    frame = std::clamp(frame, 0, m_frames);
    if (frame == m_marker)
        return;
    m_marker = frame;
    update();
}

void FrameDetailStrip::setSecondsPerFrame(double seconds)
{
    if (seconds == m_secondsPerFrame)
        return;
    m_secondsPerFrame = seconds;
    update();
}

int FrameDetailStrip::rulerHeight() const
{
    return m_secondsPerFrame > 0 ? TimeRuler::bandHeight(fontMetrics()) : 0;
}

void FrameDetailStrip::setFramesShown(int frames)
{
    // The upper bound is raised to MinFramesShown when it is smaller, so the bounds given to
    // std::clamp are never reversed.
    frames = std::clamp(frames, MinFramesShown, std::max(m_maxShown, MinFramesShown));
    if (frames == m_shown)
        return;
    m_shown = frames;
    viewChanged();
}

void FrameDetailStrip::setMaxFramesShown(int frames)
{
    m_maxShown = std::max(frames, MinFramesShown);
    if (m_shown > m_maxShown)
        setFramesShown(m_maxShown);
}

int FrameDetailStrip::visibleFrameCount() const
{
    return std::min(m_shown, m_frames);
}

int FrameDetailStrip::firstVisibleFrame() const
{
    // For example, with 1000 frames, 400 shown and a centre of 900, first is 900 - 200 = 700,
    // clamped to 600. When shown is at least the count, first is 0.
    return std::clamp(m_center - m_shown / 2, 0, std::max(m_frames - m_shown, 0));
}

// Frames take whole pixels or share them evenly: frame i of those in view
// spans [i * width / shown, (i + 1) * width / shown).
int FrameDetailStrip::xOfFrame(int frame) const
{
    // Divides by m_shown and not by the visible count, so a stream shorter than m_shown fills only
    // the left part of the strip. The 64-bit product keeps i * width from overflowing.
    const std::int64_t i = std::int64_t{frame} - firstVisibleFrame();
    return static_cast<int>(i * width() / std::max(m_shown, 1));
}

int FrameDetailStrip::frameAtX(int x) const
{
    if (m_frames == 0)
        return 0;
    // The last frame whose left edge is at or before x: i * width / shown
    // <= x, so i < (x + 1) * shown / width.
    x = std::clamp(x, 0, std::max(width() - 1, 0));
    const std::int64_t w = std::max(width(), 1);
    // This is a ceiling division. With width 510 and 400 shown, x = 1 gives ceil(800 / 510) - 1 =
    // 1, and frame 1's left edge lies at 1 * 510 / 400 = 1.
    const std::int64_t i = ((std::int64_t{x} + 1) * m_shown + w - 1) / w - 1;
    // Clicks right of a short stream's last frame land on that last frame.
    return static_cast<int>(std::min<std::int64_t>(firstVisibleFrame() + i, m_frames - 1));
}

void FrameDetailStrip::setLevels(int first, int barsPerFrame, std::vector<quarnel::OverviewColumn> levels)
{
    m_levelsFirst = first;
    // At least one bar per frame, so paintEvent never divides by zero.
    m_barsPerFrame = std::max(barsPerFrame, 1);
    m_levels = std::move(levels);
    update();
}

void FrameDetailStrip::viewChanged()
{
    update();
    // The receiver is expected to answer with setLevels for the frames now in view.
    emit visibleRangeChanged(firstVisibleFrame(), visibleFrameCount());
}

void FrameDetailStrip::pick(int x)
{
    if (m_frames == 0)
        return;
    const int frame = frameAtX(x);
    // Emits only on a change, so a drag within one frame emits once.
    if (frame == m_marker)
        return;
    m_marker = frame;
    update();
    emit framePicked(frame);
}

void FrameDetailStrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pick(static_cast<int>(std::floor(event->position().x())));
}

void FrameDetailStrip::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        pick(static_cast<int>(std::floor(event->position().x())));
}

void FrameDetailStrip::wheelEvent(QWheelEvent *event)
{
    // A notch (120 eighths of a degree) shows a quarter fewer frames, or a
    // third more; touchpads send less at a time.
    m_wheelRest += event->angleDelta().y();
    // Partial turns carry over between events. Each whole notch is one step: in, 400 becomes 300;
    // out, 400 becomes 533. Every step goes through setFramesShown, which clamps it and may emit.
    while (std::abs(m_wheelRest) >= 120) {
        const bool in = m_wheelRest > 0;
        m_wheelRest += in ? -120 : 120;
        setFramesShown(in ? m_shown * 3 / 4 : std::max(m_shown * 4 / 3, m_shown + 1));
    }
    event->accept();
}

void FrameDetailStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    if (m_frames == 0)
        return;
    const int first = firstVisibleFrame();
    const int end = first + visibleFrameCount();
    const int top = rulerHeight();
    if (top > 0)
        TimeRuler(fontMetrics(), 0, width(), first * m_secondsPerFrame, m_shown * m_secondsPerFrame)
            .paint(painter, colours, rect());
    const int middle = top + (height() - top) / 2;
    const double half = (height() - top) / 2.0 - 2;

    // Levels: each bar over its share of its frame.
    const QColor peakColour = colours.color(QPalette::Midlight).darker(125);
    const QColor rmsColour = colours.color(QPalette::Dark);
    const auto bars = static_cast<std::int64_t>(m_levels.size());
    // Starts at the later of the view's first frame and the first frame with levels, and stops
    // when the levels run out.
    for (int frame = std::max(first, m_levelsFirst); frame < end; ++frame) {
        const std::int64_t at = std::int64_t{frame - m_levelsFirst} * m_barsPerFrame;
        if (at >= bars)
            break;
        const int left = xOfFrame(frame);
        const int right = xOfFrame(frame + 1);
        for (int bar = 0; bar < m_barsPerFrame && at + bar < bars; ++bar) {
            const auto &level = m_levels[static_cast<std::size_t>(at + bar)];
            const int x0 = left + (right - left) * bar / m_barsPerFrame;
            // A bar is at least one pixel wide. When a frame has fewer pixels than bars,
            // neighbouring bars overlap.
            const int x1 = std::max(left + (right - left) * (bar + 1) / m_barsPerFrame, x0 + 1);
            const int peak = static_cast<int>(LevelScale(level.peak) * half + 0.5);
            const int rms = static_cast<int>(LevelScale(level.rms) * half + 0.5);
            // The peak is always drawn, 2 * peak + 1 pixels tall and centred on middle, so silence
            // still shows a one-pixel line.
            painter.fillRect(x0, middle - peak, x1 - x0, 2 * peak + 1, peakColour);
            if (rms > 0)
                painter.fillRect(x0, middle - rms, x1 - x0, 2 * rms + 1, rmsColour);
        }
    }

    // Frame boundaries where frames are wide enough to tell apart.
    if (width() >= 3 * m_shown) {
        QColor line = colours.color(QPalette::Dark);
        line.setAlpha(120);
        painter.setPen(line);
        for (int frame = first + 1; frame < end; ++frame) {
            const int x = xOfFrame(frame);
            painter.drawLine(x, top, x, height() - 1);
        }
    }

    // The marker: the left edge of its frame (a cut starts or ends there).
    if (m_marker >= first && m_marker <= end) {
        // A marker just after the last visible frame is drawn at the right edge, so that it stays
        // in view.
        const int x = m_marker == end ? width() - 1 : xOfFrame(m_marker);
        painter.fillRect(x, 0, 2, height(), QColor(Qt::red));
    }
}
