// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/overview.h"

#include <QWidget>

#include <vector>

// A strip as wide as the range selector that shows each column's peak and
// RMS level over the selector's track, with the selected range shaded.
// Frames map to pixels as on the selector: a margin at each end, and frame
// f at margin + trunc(f * track width / frames).
class WaveformStrip : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Margin = 15; // as the selector's
    static constexpr int PreferredHeight = 48;

    explicit WaveformStrip(QWidget *parent = nullptr);

    int frameCount() const { return m_frames; }
    void setFrameCount(int frames);

    // A level for each column of the track, as ComputeOverview gives them for
    // trackWidth() columns; other counts are stretched to fit.
    const std::vector<quarnel::OverviewColumn> &levels() const { return m_levels; }
    void setLevels(std::vector<quarnel::OverviewColumn> levels);

    void setSelection(int first, int end);
    int selectionFirst() const { return m_first; }
    int selectionEnd() const { return m_end; }

    int trackWidth() const;
    int xOfFrame(int frame) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<quarnel::OverviewColumn> m_levels;
    int m_frames = 0;
    int m_first = 0;
    int m_end = 0;
};
