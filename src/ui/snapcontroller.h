// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/silence.h"
#include "ui/computation.h"
#include "ui/trimsession.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

class QLabel;

// Snaps a marker of the session's selection to the quietest frame boundary
// within a few seconds of it, found from the decoded levels beside the
// window, and says how quiet that boundary is on the marker's label until the
// marker moves elsewhere.
class TSnapController : public QObject
{
    Q_OBJECT

public:
    static constexpr double Seconds = 3.0;

    // levels: the start's label and the end's.
    TSnapController(const std::array<QLabel *, 2> &levels, const TTrimSession *session, QObject *parent = nullptr);

    // A search started and neither finished nor stopped.
    bool IsSnapping() const { return m_computation.IsRunning(); }
    void Snap(TMarker marker);

    // How quiet a boundary is, as the labels say it.
    static QString LevelText(double dbfs);

signals:
    // The marker belongs on frame, where the level is dbfs.
    void Snapped(TMarker marker, int frame, double dbfs);
    // A search failed; text says so in the status bar's words.
    void Failed(const QString &text);

private:
    struct Found
    {
        TMarker marker = TMarker::Start;
        TFrameSelection selection; // that the search started from
        quarnel::QuietBoundary boundary;
    };

    void Show(const Found &found);
    void SelectionMoved();

    std::array<QLabel *, 2> m_levels;
    const TTrimSession *m_session;
    std::array<std::optional<int>, 2> m_snapped; // the frames the labels speak of
    bool m_moving = false;                       // the controller itself moves a marker
    TComputation<Found> m_computation;
};
