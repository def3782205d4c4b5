// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/waveformcontroller.h"

#include "controls/waveformstrip.h"
#include "ui/application.h"
#include "ui/trimsession.h"
#include "ui/windowtext.h"

#include <QEvent>
#include <QTimer>

TWaveformController::TWaveformController(WaveformStrip *strip, const TTrimSession *session, QObject *parent)
    : QObject(parent)
    , m_strip(strip)
    , m_session(session)
    , m_computation(
          this,
          {.result = [this](const Pass &pass) { Show(pass); },
           .failed =
               [this](const std::exception_ptr &error) {
                   emit Failed(
                       TWindowText::tr("The waveform could not be shown: %1").arg(TApplication::ErrorText(error)));
               },
           .ended =
               [this](bool stopped) {
                   if (stopped)
                       emit Stopped();
               }})
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &TWaveformController::Update);
    m_strip->installEventFilter(this);
}

bool TWaveformController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_strip && event->type() == QEvent::Resize && m_session->Source())
        m_timer->start();
    return QObject::eventFilter(watched, event);
}

void TWaveformController::ShowSource()
{
    m_strip->setFrameCount(m_session->SourceFrames());
    m_strip->setSecondsPerFrame(m_session->SecondsPerFrame());
    m_strip->setLevels({}); // they were the stream's before
    Update();
}

void TWaveformController::ShowView(int first, int frames)
{
    m_strip->setView(first, frames);
    if (m_session->Source())
        m_timer->start();
}

QString TWaveformController::Key(int first, int frames, int columns) const
{
    const quarnel::FileIdentity identity = m_session->SourceIdentity();
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(m_session->SourceName())
        .arg(identity.device)
        .arg(identity.inode)
        .arg(identity.size)
        .arg(identity.modified)
        .arg(first)
        .arg(frames)
        .arg(columns);
}

void TWaveformController::Update()
{
    m_timer->stop();
    const std::shared_ptr<const quarnel::StreamSource> source = m_session->Stream();
    if (!source)
        return;
    const int columns = m_strip->trackWidth();
    const int first = m_strip->viewFirst();
    const int frames = m_strip->viewFrames();
    const QString key = Key(first, frames, columns);
    const bool shown = m_strip->levelsFirst() == first && m_strip->levelsFrames() == frames;
    if (key == m_key && (m_computation.IsRunning() || (shown && !m_strip->levels().empty())))
        return;
    m_key = key;
    if (const auto found = m_kept.constFind(key); found != m_kept.cend()) {
        m_computation.Stop();
        m_strip->setLevels(first, frames, *found);
        emit Shown(true);
        return;
    }
    // Levels of another width or view meanwhile stay, stretched to the new one.
    m_computation.Start([source, first, frames, columns](QPromise<Pass> &promise, std::stop_token stop) {
        quarnel::ComputeOverview(
            *source, first, frames, columns,
            [&](const std::vector<quarnel::OverviewColumn> &levels, bool complete) {
                promise.addResult(Pass{first, frames, levels, complete});
            },
            stop);
    });
}

void TWaveformController::Show(const Pass &pass)
{
    if (pass.complete)
        m_kept.insert(m_key, pass.levels);
    m_strip->setLevels(pass.first, pass.frames, pass.levels);
    emit Shown(pass.complete);
}
