// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/overview.h"

#include <QWidget>

#include <vector>

// A close view of the frames around one position: a bar (or several) per
// frame with the frames' boundaries, and a marker on one frame. A click or a
// drag puts the marker on the frame under the mouse; the wheel shows fewer
// or more frames. It shows what it is given: the levels of the frames in
// view come from outside, asked for by visibleRangeChanged(). A time ruler
// runs along the top once the seconds a frame plays are known.
class FrameDetailStrip : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PreferredHeight = 60;
    static constexpr int MinFramesShown = 8;
    static constexpr int DefaultFramesShown = 400; // about 4 s at 48 kHz

    explicit FrameDetailStrip(QWidget *parent = nullptr);

    int frameCount() const { return m_frames; }
    void setFrameCount(int frames);

    // The frame the view is centred on, as near as the stream's ends allow.
    int centerFrame() const { return m_center; }
    void setCenterFrame(int frame);

    int markerFrame() const { return m_marker; }
    void setMarkerFrame(int frame);

    double secondsPerFrame() const { return m_secondsPerFrame; }
    void setSecondsPerFrame(double seconds);
    // The band the ruler's labels take at the top, in the strip's font.
    int rulerHeight() const;

    int framesShown() const { return m_shown; }
    void setFramesShown(int frames);
    int maxFramesShown() const { return m_maxShown; }
    void setMaxFramesShown(int frames);

    // The first frame in view and how many there are.
    int firstVisibleFrame() const;
    int visibleFrameCount() const;

    // Levels of bars from frame first on, barsPerFrame bars to a frame;
    // frames in view without a level show none.
    void setLevels(int first, int barsPerFrame, std::vector<quarnel::OverviewColumn> levels);

    int frameAtX(int x) const;
    // The left edge of a frame in view.
    int xOfFrame(int frame) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user put the marker on frame, by a click or a drag.
    void framePicked(int frame);
    // Frames [first, first + count) are in view now.
    void visibleRangeChanged(int first, int count);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void pick(int x);
    void viewChanged();

    std::vector<quarnel::OverviewColumn> m_levels;
    int m_levelsFirst = 0;
    int m_barsPerFrame = 1;
    int m_frames = 0;
    int m_center = 0;
    int m_marker = 0;
    int m_shown = DefaultFramesShown;
    int m_maxShown = 4 * DefaultFramesShown;
    double m_secondsPerFrame = 0.0;
    int m_wheelRest = 0; // eighths of a degree not yet turned into a step
};
