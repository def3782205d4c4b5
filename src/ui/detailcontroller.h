// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/overview.h"
#include "ui/computation.h"
#include "ui/trimsession.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

class FrameDetailStrip;

// Feeds the detail strip: the marker it shows, on the selection's start or
// end and kept in view, and the levels of the frames in view, decoded beside
// the window and kept for the session's source.
class TDetailController : public QObject
{
    Q_OBJECT

public:
    TDetailController(FrameDetailStrip *strip, const TTrimSession *session, QObject *parent = nullptr);

    TMarker Marker() const { return m_marker; }
    void SetMarker(TMarker marker) { m_marker = marker; }

    // The session's source is new: nothing of the one before shows or is
    // kept, and the marker is on the start.
    void ShowSource();
    // Puts the marker on its frame and the view around it, unless the user
    // picked the frame in view.
    void Centre();
    // The selection moved from before: the marker that moved alone is the
    // one shown; a run moved whole keeps the one it showed.
    void Follow(const TFrameSelection &before);
    // The levels of the frames in view, kept or decoded.
    void Update();

signals:
    // The user put the marker shown on frame, by a click or a drag.
    void MarkerPicked(TMarker marker, int frame);
    // The strip shows the levels of the frames in view.
    void Shown();
    // A decode failed; text says so in the status bar's words.
    void Failed(const QString &text);

private:
    // Levels of a frame: Bars to a frame, pooled for a narrower strip.
    static constexpr int Bars = 8;
    struct Decoded
    {
        std::int32_t first = 0;
        std::int32_t count = 0;
        std::vector<quarnel::OverviewColumn> levels;
    };

    void Request(int first, int count);
    void Keep(const Decoded &decoded);
    void Show(int first, int count);
    void Picked(int frame);

    FrameDetailStrip *m_strip;
    const TTrimSession *m_session;
    TMarker m_marker = TMarker::Start;
    bool m_picking = false; // the strip itself moves the marker
    std::unordered_map<std::int32_t, std::array<quarnel::OverviewColumn, Bars>> m_kept;
    TComputation<Decoded> m_computation;
};
