// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/detailcontroller.h"

#include "audio/framedecoder.h"
#include "audio/framelevels.h"
#include "audio/levelsum.h"
#include "controls/framedetailstrip.h"
#include "ui/application.h"
#include "ui/windowtext.h"

#include <algorithm>

TDetailController::TDetailController(FrameDetailStrip *strip, const TTrimSession *session, QObject *parent)
    : QObject(parent)
    , m_strip(strip)
    , m_session(session)
    , m_computation(
          this,
          {.result = [this](const Decoded &decoded) { Keep(decoded); },
           .failed =
               [this](const std::exception_ptr &error) {
                   emit Failed(
                       TWindowText::tr("The detail strip could not be shown: %1").arg(TApplication::ErrorText(error)));
               },
           .ended = {}})
{
    connect(m_strip, &FrameDetailStrip::visibleRangeChanged, this, &TDetailController::Request);
    connect(m_strip, &FrameDetailStrip::framePicked, this, &TDetailController::Picked);
}

void TDetailController::ShowSource()
{
    m_computation.Stop();
    m_kept.clear();
    m_marker = TMarker::Start;
    m_strip->setFrameCount(m_session->SourceFrames());
    m_strip->setSecondsPerFrame(m_session->SecondsPerFrame());
    m_strip->setLevels(0, 1, {});
}

void TDetailController::Centre()
{
    const TFrameSelection &selection = m_session->Selection();
    const int frame = m_marker == TMarker::Start ? selection.first : selection.end();
    m_strip->setMarkerFrame(frame);
    // A pick on the strip leaves the view where it is, under the mouse.
    const int first = m_strip->firstVisibleFrame();
    if (!m_picking || frame < first || frame >= first + m_strip->visibleFrameCount())
        m_strip->setCenterFrame(frame);
}

void TDetailController::Follow(const TFrameSelection &before)
{
    const TFrameSelection &selection = m_session->Selection();
    const bool firstMoved = selection.first != before.first;
    const bool endMoved = selection.end() != before.end();
    if (firstMoved != endMoved)
        m_marker = firstMoved ? TMarker::Start : TMarker::End;
    Centre();
}

void TDetailController::Picked(int frame)
{
    m_picking = true;
    emit MarkerPicked(m_marker, frame);
    m_picking = false;
    // Where the frame was out of bounds the marker goes back to its own.
    Centre();
}

void TDetailController::Update()
{
    Request(m_strip->firstVisibleFrame(), m_strip->visibleFrameCount());
}

void TDetailController::Request(int first, int count)
{
    const std::shared_ptr<const quarnel::StreamSource> source = m_session->Stream();
    if (!source || count <= 0)
        return;
    bool kept = true;
    for (int frame = first; kept && frame < first + count; ++frame)
        kept = m_kept.contains(frame);
    if (kept) {
        m_computation.Stop();
        Show(first, count);
        return;
    }
    // A bound on the memory of a long session of zooming and scrolling.
    if (m_kept.size() > 200'000)
        m_kept.clear();
    m_computation.Start([source, first, count](QPromise<Decoded> &promise, std::stop_token stop) {
        quarnel::DecoderOptions options;
        options.coreOnly = true;
        quarnel::FrameDecoder decoder(source->bytes(), source->index(), options);
        Decoded decoded{first, count, {}};
        if (quarnel::ComputeFrameLevels(decoder, first, count, Bars, decoded.levels, stop))
            promise.addResult(std::move(decoded));
    });
}

void TDetailController::Keep(const Decoded &decoded)
{
    const auto frames = static_cast<int>(decoded.levels.size() / Bars);
    for (int i = 0; i < frames; ++i)
        std::copy_n(decoded.levels.begin() + std::ptrdiff_t{i} * Bars, Bars, m_kept[decoded.first + i].begin());
    Show(decoded.first, decoded.count);
}

void TDetailController::Show(int first, int count)
{
    // As many bars to a frame as fit, each at least a pixel wide.
    const int shown = std::max(m_strip->framesShown(), 1);
    int bars = 1;
    while (bars < Bars && m_strip->width() >= 2 * bars * shown)
        bars *= 2;
    const int group = Bars / bars;
    std::vector<quarnel::OverviewColumn> levels(static_cast<std::size_t>(count) * bars);
    for (int i = 0; i < count; ++i) {
        const auto found = m_kept.find(first + i);
        if (found == m_kept.end())
            continue;
        for (int bar = 0; bar < bars; ++bar) {
            quarnel::LevelSum sum;
            for (int j = 0; j < group; ++j)
                sum.add(found->second[bar * group + j]);
            levels[static_cast<std::size_t>(i) * bars + bar] = sum.level();
        }
    }
    m_strip->setLevels(first, bars, std::move(levels));
    emit Shown();
}
