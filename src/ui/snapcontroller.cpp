// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/snapcontroller.h"

#include "audio/framedecoder.h"
#include "ui/application.h"
#include "ui/windowtext.h"

#include <QLabel>

#include <cmath>

namespace {

int Frame(const TFrameSelection &selection, TMarker marker)
{
    return marker == TMarker::Start ? selection.first : selection.end();
}

std::size_t Slot(TMarker marker)
{
    return marker == TMarker::Start ? 0 : 1;
}

} // namespace

TSnapController::TSnapController(const std::array<QLabel *, 2> &levels, const TTrimSession *session, QObject *parent)
    : QObject(parent)
    , m_levels(levels)
    , m_session(session)
    , m_computation(
          this,
          {.result = [this](const Found &found) { Show(found); },
           .failed =
               [this](const std::exception_ptr &error) {
                   emit Failed(
                       TWindowText::tr("No quiet boundary could be found: %1").arg(TApplication::ErrorText(error)));
               },
           .ended = {}})
{
    connect(m_session, &TTrimSession::SelectionChanged, this, &TSnapController::SelectionMoved);
    connect(m_session, &TTrimSession::SourceChanged, this, [this] {
        m_computation.Stop();
        m_snapped = {};
        for (QLabel *label : m_levels)
            label->clear();
    });
}

QString TSnapController::LevelText(double dbfs)
{
    if (std::isinf(dbfs))
        return TWindowText::tr("−∞ dBFS: digital silence");
    return TWindowText::tr("%1 dBFS").arg(dbfs, 0, 'f', 1);
}

void TSnapController::Snap(TMarker marker)
{
    const std::shared_ptr<const quarnel::StreamSource> source = m_session->Stream();
    if (!source)
        return;
    const TFrameSelection selection = m_session->Selection();
    // The start stays below the end, and the end above the start.
    const bool start = marker == TMarker::Start;
    const int lowest = start ? 0 : selection.first + 1;
    const int highest = start ? selection.end() - 1 : source->index().frameCount();
    m_computation.Start([source, marker, selection, lowest, highest](QPromise<Found> &promise, std::stop_token stop) {
        quarnel::DecoderOptions options;
        options.coreOnly = true; // the level of the core is the level heard
        quarnel::FrameDecoder decoder(source->bytes(), source->index(), options);
        const quarnel::QuietBoundary boundary =
            quarnel::FindQuietBoundary(decoder, Frame(selection, marker), Seconds, lowest, highest, stop);
        if (!stop.stop_requested())
            promise.addResult(Found{marker, selection, boundary});
    });
}

void TSnapController::Show(const Found &found)
{
    // Found for a selection since changed, it no longer applies.
    if (!(found.selection == m_session->Selection()))
        return;
    m_moving = true;
    emit Snapped(found.marker, found.boundary.frame, found.boundary.dbfs);
    m_moving = false;
    // Where the page took the frame.
    if (Frame(m_session->Selection(), found.marker) != found.boundary.frame)
        return;
    m_snapped[Slot(found.marker)] = found.boundary.frame;
    m_levels[Slot(found.marker)]->setText(LevelText(found.boundary.dbfs));
}

void TSnapController::SelectionMoved()
{
    // A marker moved by hand meanwhile makes a search moot.
    if (!m_moving)
        m_computation.Stop();
    for (const TMarker marker : {TMarker::Start, TMarker::End}) {
        std::optional<int> &snapped = m_snapped[Slot(marker)];
        if (snapped && *snapped != Frame(m_session->Selection(), marker)) {
            snapped.reset();
            m_levels[Slot(marker)]->clear();
        }
    }
}
