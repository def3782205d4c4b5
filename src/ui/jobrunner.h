// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/progress.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// Thrown out of a job's work by its progress callback once the job is
// cancelled. Not an std::exception, so that no error handler takes it for a
// failure.
struct TJobCancelled
{
};

// The progress callback of work run for promise: the share done goes to the
// promise in hundredths, and once the promise is cancelled the callback
// throws TJobCancelled, so that the work's own clean-up (a SafeOutput
// removing its temporary file) runs as the exception unwinds.
template <class T>
quarnel::ProgressCallback ProgressOf(QPromise<T> &promise)
{
    return [&promise](std::int64_t done, std::int64_t total) {
        if (promise.isCanceled())
            throw TJobCancelled();
        promise.setProgressValue(total > 0 ? static_cast<int>(std::clamp<std::int64_t>(done * 100 / total, 0, 100))
                                           : 100);
    };
}

// Waits for future to finish; the error its work ended with, none when it
// completed or was cancelled.
std::exception_ptr FutureError(QFuture<void> future);

// The error as an E, when it is one.
template <class E>
std::optional<E> ErrorAs(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const E &found) {
        return found;
    } catch (...) {
    }
    return std::nullopt;
}

// What is given a job's result: the result, if any.
template <class T>
struct TJobDone
{
    using type = std::function<void(T)>;
};
template <>
struct TJobDone<void>
{
    using type = std::function<void()>;
};

// A job of the window's: work that runs on a worker thread and returns a
// result, and what follows on the window's thread: done, given the result,
// when the work completed; failed, given the error, when it threw; and
// whatever the end, what Finally() sets.
class TJob
{
public:
    template <class Work>
    using Result = std::invoke_result_t<Work &, const quarnel::ProgressCallback &>;
    template <class T>
    using Done = typename TJobDone<T>::type;
    using Failed = std::function<void(const std::exception_ptr &error)>;

    TJob() = default;
    // Not explicit: work alone is a job.
    template <class Work>
    TJob(Work work, Done<Result<Work>> done = {}, Failed failed = {});

    TJob &Finally(std::function<void()> ended)
    {
        m_finally = std::move(ended);
        return *this;
    }

private:
    friend class TJobRunner;
    // Starts the work on pool and returns its future; deliver is then what
    // hands the result to done.
    std::function<QFuture<void>(QThreadPool *pool, std::function<void()> &deliver)> m_start;
    Failed m_failed;
    std::function<void()> m_finally;
};

template <class Work>
TJob::TJob(Work work, Done<Result<Work>> done, Failed failed) : m_failed(std::move(failed))
{
    using T = Result<Work>;
    m_start = [work = std::move(work), done = std::move(done)](QThreadPool *pool, std::function<void()> &deliver) {
        QFuture<T> future = QtConcurrent::run(pool, [work](QPromise<T> &promise) {
            promise.setProgressRange(0, 100);
            if constexpr (std::is_void_v<T>)
                work(ProgressOf(promise));
            else
                promise.addResult(work(ProgressOf(promise)));
        });
        if constexpr (std::is_void_v<T>)
            deliver = done;
        else if (done)
            deliver = [future, done] { done(future.result()); };
        return QFuture<void>(future);
    };
}

// Runs the window's long jobs (a save, a measurement that reads a file) one
// at a time on a thread pool of their own, so that the window goes on
// painting while one runs and none waits behind the views' computations.
//
// Cancel() cancels the job's future; the work's progress callback then
// throws (see ProgressOf). A job that never reports can't be cancelled
// midway. Its end is reported on the runner's thread: to the ended function
// given to Start(), then to the job's own done or failed and Finally(), then
// through Finished. Nothing is thrown into the event loop.
class TJobRunner : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Done,
        Cancelled,
        Failed
    };
    using Ended = std::function<void(Outcome outcome, const std::exception_ptr &error)>;

    explicit TJobRunner(QObject *parent = nullptr);
    // Cancels a running job and waits for it; its end is not reported.
    ~TJobRunner() override;

    bool IsRunning() const { return m_watcher != nullptr; }
    // Whether the running job has been asked to stop; safe from any thread.
    bool IsCancelling() const { return m_cancelling; }

    // Starts the job; false, starting nothing, while another job runs.
    bool Start(TJob job, Ended ended = {});
    void Cancel();
    // Blocks until the work has ended, then reports the end at once.
    void Wait();

signals:
    // The share of the job done, in hundredths.
    void Progress(int percent);
    void Finished(TJobRunner::Outcome outcome);

private:
    void End();

    QThreadPool m_pool;
    QFutureWatcher<void> *m_watcher = nullptr; // the running job's
    TJob m_job;
    std::function<void()> m_deliver;
    Ended m_ended;
    std::atomic<bool> m_cancelling{false};
};
