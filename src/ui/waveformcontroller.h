// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/overview.h"
#include "ui/computation.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <vector>

class QTimer;
class TTrimSession;
class WaveformStrip;

// Feeds the waveform the levels of the session's source over the frames in
// its view, one column to a pixel of its track: computed beside the window, a
// coarse pass first, again once the strip's width or view rests after a
// change, and kept for each source, state, view and width of this run.
class TWaveformController : public QObject
{
    Q_OBJECT

public:
    TWaveformController(WaveformStrip *strip, const TTrimSession *session, QObject *parent = nullptr);

    // A computation started and neither finished nor stopped.
    bool IsComputing() const { return m_computation.IsRunning(); }

    // The session's source is new: the levels of the one before go, and
    // those of the new one come.
    void ShowSource();
    // The levels for the strip's width and view, kept or computed.
    void Update();
    // Shows frames [first, first + frames), with the levels there once the
    // view rests.
    void ShowView(int first, int frames);

signals:
    // The strip shows new levels: those of the first pass, or complete.
    void Shown(bool complete);
    // A computation stopped for another one, or for kept levels, has ended.
    void Stopped();
    // A computation failed; text says so in the status bar's words.
    void Failed(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Pass
    {
        std::int32_t first = 0;
        std::int32_t frames = 0;
        std::vector<quarnel::OverviewColumn> levels;
        bool complete = false;
    };

    QString Key(int first, int frames, int columns) const;
    void Show(const Pass &pass);

    WaveformStrip *m_strip;
    const TTrimSession *m_session;
    QTimer *m_timer = nullptr; // a computation for the new width, once resizing rests
    // The complete levels by source, its state, the view and the columns.
    QHash<QString, std::vector<quarnel::OverviewColumn>> m_kept;
    QString m_key; // that of the levels shown or being computed
    TComputation<Pass> m_computation;
};
