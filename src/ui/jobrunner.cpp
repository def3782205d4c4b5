#include "ui/jobrunner.h"

#include <utility>

namespace {

// Thrown out of the work by its progress callback. Not an std::exception, so
// that no error handler takes it for a failure.
struct JobCancelled
{
};

} // namespace

TJobRunner::TJobRunner(QObject *parent) : QObject(parent) { }

TJobRunner::~TJobRunner()
{
    if (m_thread.joinable()) {
        m_cancel = true;
        m_thread.join();
    }
}

bool TJobRunner::Start(Work work, Ended ended)
{
    if (m_running)
        return false;
    m_running = true;
    m_ended = std::move(ended);
    m_cancel = false;
    m_outcome = Outcome::Done;
    m_error = nullptr;
    m_progressPending = false;
    const quint64 serial = ++m_serial;
    m_thread = std::thread([this, work = std::move(work), serial] { Run(work, serial); });
    return true;
}

void TJobRunner::Cancel()
{
    if (m_running)
        m_cancel = true;
}

void TJobRunner::Wait()
{
    if (m_running)
        End(m_serial);
}

void TJobRunner::Run(const Work &work, quint64 serial)
{
    try {
        work([this](std::int64_t done, std::int64_t total) { Report(done, total); });
    } catch (const JobCancelled &) {
        m_outcome = Outcome::Cancelled;
    } catch (...) {
        m_outcome = Outcome::Failed;
        m_error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        this, [this, serial] { End(serial); }, Qt::QueuedConnection);
}

void TJobRunner::Report(std::int64_t done, std::int64_t total)
{
    if (m_cancel)
        throw JobCancelled();
    m_done = done;
    m_total = total;
    if (!m_progressPending.exchange(true))
        QMetaObject::invokeMethod(this, &TJobRunner::DeliverProgress, Qt::QueuedConnection);
}

void TJobRunner::DeliverProgress()
{
    // Cleared first, so that figures stored after this read are posted anew.
    m_progressPending = false;
    if (m_running)
        emit Progress(m_done, m_total);
}

void TJobRunner::End(quint64 serial)
{
    // A job already ended by Wait() still has its end posted.
    if (!m_running || serial != m_serial)
        return;
    m_thread.join();
    m_running = false;
    const Outcome outcome = m_outcome;
    const std::exception_ptr error = std::exchange(m_error, nullptr);
    if (const Ended ended = std::exchange(m_ended, {}))
        ended(outcome, error);
    emit Finished(outcome);
}
