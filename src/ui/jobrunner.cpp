// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/jobrunner.h"

#include <QException>

std::exception_ptr FutureError(QFuture<void> future)
{
    try {
        future.waitForFinished();
    } catch (const QUnhandledException &error) {
        return error.exception() ? error.exception() : std::current_exception();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

TJobRunner::TJobRunner(QObject *parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
}

TJobRunner::~TJobRunner()
{
    if (m_watcher) {
        QFuture<void> future = m_watcher->future();
        future.cancel();
        FutureError(future);
    }
}

bool TJobRunner::Start(TJob job, Ended ended)
{
    if (m_watcher)
        return false;
    m_cancelling = false;
    m_job = std::move(job);
    m_ended = std::move(ended);
    m_deliver = nullptr;
    m_watcher = new QFutureWatcher<void>(this);
    connect(m_watcher, &QFutureWatcherBase::progressValueChanged, this, &TJobRunner::Progress);
    connect(m_watcher, &QFutureWatcherBase::finished, this, &TJobRunner::End);
    m_watcher->setFuture(m_job.m_start(&m_pool, m_deliver));
    return true;
}

void TJobRunner::Cancel()
{
    if (!m_watcher)
        return;
    m_cancelling = true;
    m_watcher->future().cancel();
}

void TJobRunner::Wait()
{
    if (!m_watcher)
        return;
    FutureError(m_watcher->future());
    End();
}

void TJobRunner::End()
{
    if (!m_watcher)
        return;
    // What the watcher has yet to say goes with it.
    QFutureWatcher<void> *watcher = std::exchange(m_watcher, nullptr);
    const QFuture<void> future = watcher->future();
    watcher->disconnect(this);
    watcher->deleteLater();

    const std::exception_ptr error = FutureError(future);
    const Outcome outcome = error ? Outcome::Failed : future.isCanceled() ? Outcome::Cancelled : Outcome::Done;
    const TJob job = std::exchange(m_job, {});
    const std::function<void()> deliver = std::exchange(m_deliver, nullptr);
    if (const Ended ended = std::exchange(m_ended, {}))
        ended(outcome, error);
    if (outcome == Outcome::Done && deliver)
        deliver();
    if (outcome == Outcome::Failed && job.m_failed)
        job.m_failed(error);
    if (job.m_finally)
        job.m_finally();
    emit Finished(outcome);
}
