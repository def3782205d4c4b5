// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/overview.h"

#include <QWidget>

#include <vector>

// A strip as wide as the range selector that shows each column's peak and
// RMS level over the selector's track, with the selected range shaded and a
// time ruler above. It shows the frames the selector's view shows: frame f
// at margin + trunc((f - first) * track width / frames in view).
class WaveformStrip : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Margin = 15; // as the selector's
    static constexpr int PreferredHeight = 48;

    explicit WaveformStrip(QWidget *parent = nullptr);

    int frameCount() const { return m_frames; }
    // Shows the whole of frames frames.
    void setFrameCount(int frames);

    // The seconds a frame plays, for the ruler; none is drawn without.
    double secondsPerFrame() const { return m_secondsPerFrame; }
    void setSecondsPerFrame(double seconds);

    // The frames in view: viewFrames() from viewFirst() on.
    int viewFirst() const { return m_viewFirst; }
    int viewFrames() const { return m_viewFrames; }
    void setView(int first, int frames);

    // A level for each column over frames [levelsFirst(), levelsFirst() +
    // levelsFrames()), as ComputeOverview gives them; stretched over the
    // view where they were computed for another.
    const std::vector<quarnel::OverviewColumn> &levels() const { return m_levels; }
    int levelsFirst() const { return m_levelsFirst; }
    int levelsFrames() const { return m_levelsFrames; }
    void setLevels(int first, int frames, std::vector<quarnel::OverviewColumn> levels);
    // Levels of the whole stream.
    void setLevels(std::vector<quarnel::OverviewColumn> levels) { setLevels(0, m_frames, std::move(levels)); }

    void setSelection(int first, int end);
    int selectionFirst() const { return m_first; }
    int selectionEnd() const { return m_end; }

    int trackWidth() const;
    // Frames out of view stand at the ends of the track.
    int xOfFrame(int frame) const;
    // The band the ruler's labels take at the top, in the strip's font.
    int rulerHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The wheel turned over the strip at x, by angle as QWheelEvent gives it.
    void wheelTurned(int x, QPoint angle);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    std::vector<quarnel::OverviewColumn> m_levels;
    int m_levelsFirst = 0;
    int m_levelsFrames = 0;
    int m_frames = 0;
    int m_viewFirst = 0;
    int m_viewFrames = 0;
    double m_secondsPerFrame = 0.0;
    int m_first = 0;
    int m_end = 0;
};
