#pragma once

#include "writing/copy.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>

// Runs one long job at a time (a save, a measurement that reads a file) on a
// worker thread, so that the window goes on painting while it runs.
//
// The work reports its progress through the callback it is given; once
// Cancel() has been called, that callback throws, and the job's own clean-up
// (a SafeOutput removing its temporary file) runs as the exception unwinds.
// A job that never reports can't be cancelled midway. The end of a job is
// reported on the runner's thread: first to the job's ended function, with
// the error a failed job ended with, then through Finished. Nothing is thrown
// into the event loop.
class TJobRunner : public QObject
{
    Q_OBJECT

public:
    using Work = std::function<void(const quarnel::ProgressCallback &progress)>;
    enum class Outcome {
        Done,
        Cancelled,
        Failed
    };
    using Ended = std::function<void(Outcome outcome, std::exception_ptr error)>;

    explicit TJobRunner(QObject *parent = nullptr);
    // Cancels a running job and waits for it; its end is not reported.
    ~TJobRunner() override;

    bool IsRunning() const { return m_running; }
    // Whether the running job has been asked to stop; safe from any thread.
    bool IsCancelling() const { return m_cancel; }

    // Starts work on a worker thread; false, starting nothing, while another
    // job runs.
    bool Start(Work work, Ended ended = {});
    void Cancel();
    // Blocks until the worker has ended, then reports the end at once.
    void Wait();

signals:
    // Coalesced: the latest figures, at most one report waiting at a time.
    void Progress(qint64 done, qint64 total);
    void Finished(TJobRunner::Outcome outcome);

private:
    void Run(const Work &work, quint64 serial);
    void Report(std::int64_t done, std::int64_t total);
    void DeliverProgress();
    void End(quint64 serial);

    std::thread m_thread;
    Ended m_ended;
    bool m_running = false;
    quint64 m_serial = 0;
    std::atomic<bool> m_cancel{false};

    // Written by the worker, read after it has been joined.
    Outcome m_outcome = Outcome::Done;
    std::exception_ptr m_error;

    std::atomic<std::int64_t> m_done{0};
    std::atomic<std::int64_t> m_total{0};
    std::atomic<bool> m_progressPending{false};
};
