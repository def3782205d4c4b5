// SPDX-License-Identifier: GPL-3.0-or-later
// The handing over between the window's thread and the workers of its jobs
// and of its views' computations; CI runs it under ThreadSanitizer.
#include "ui/computation.h"
#include "ui/jobrunner.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

class JobRunnerTest : public QObject
{
    Q_OBJECT

private slots:
    void resultArrivesTypedOnTheRunnersThread()
    {
        TJobRunner runner;
        QSignalSpy finished(&runner, &TJobRunner::Finished);
        std::vector<std::string> result;
        QThread *deliveredOn = nullptr;
        QVERIFY(runner.Start(TJob(
            [](const quarnel::ProgressCallback &) {
                return std::vector<std::string>{"one", std::string(100, 'x')};
            },
            [&](std::vector<std::string> words) {
                result = std::move(words);
                deliveredOn = QThread::currentThread();
            })));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<TJobRunner::Outcome>(), TJobRunner::Outcome::Done);
        QCOMPARE(result, (std::vector<std::string>{"one", std::string(100, 'x')}));
        QCOMPARE(deliveredOn, QThread::currentThread());
    }

    void cancelledJobEndsAsCancelled()
    {
        TJobRunner runner;
        QSignalSpy finished(&runner, &TJobRunner::Finished);
        std::atomic<bool> started{false};
        std::vector<TJobRunner::Outcome> ended;
        bool done = false;
        bool finally = false;
        TJob job(
            [&](const quarnel::ProgressCallback &progress) {
                started = true;
                for (std::int64_t i = 0;; ++i)
                    progress(i, -1); // throws once cancelled
                return 1;
            },
            [&](int) { done = true; });
        job.Finally([&] { finally = true; });
        QVERIFY(runner.Start(std::move(job), [&](TJobRunner::Outcome outcome, const std::exception_ptr &) {
            ended.push_back(outcome);
        }));
        QTRY_VERIFY(started);
        runner.Cancel();
        QVERIFY(runner.IsCancelling());
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<TJobRunner::Outcome>(), TJobRunner::Outcome::Cancelled);
        QCOMPARE(ended, std::vector{TJobRunner::Outcome::Cancelled});
        QVERIFY(!done && finally);
        QVERIFY(!runner.IsRunning());
    }

    void failureArrivesAsAValue()
    {
        TJobRunner runner;
        std::exception_ptr error;
        std::exception_ptr failed;
        TJobRunner::Outcome outcome = TJobRunner::Outcome::Done;
        QVERIFY(runner.Start(TJob([](const quarnel::ProgressCallback &) { throw std::runtime_error("broken"); }, {},
                                  [&](const std::exception_ptr &thrown) { failed = thrown; }),
                             [&](TJobRunner::Outcome ended, const std::exception_ptr &thrown) {
                                 outcome = ended;
                                 error = thrown;
                             }));
        runner.Wait(); // would throw, were the error thrown on this thread
        QCOMPARE(outcome, TJobRunner::Outcome::Failed);
        // The work's own error, not one of Qt's wrapped round it.
        QVERIFY(error && error == failed);
        try {
            std::rethrow_exception(error);
        } catch (const std::runtime_error &thrown) {
            QCOMPARE(std::string(thrown.what()), std::string("broken"));
        }
    }

    void oneJobAtATime()
    {
        TJobRunner runner;
        QSignalSpy finished(&runner, &TJobRunner::Finished);
        std::atomic<bool> release{false};
        int second = 0;
        QVERIFY(runner.Start([&](const quarnel::ProgressCallback &) {
            while (!release)
                QThread::yieldCurrentThread();
        }));
        // Asked for while the first runs, and while it is finishing.
        QVERIFY(!runner.Start([&](const quarnel::ProgressCallback &) { ++second; }));
        release = true;
        QVERIFY(!runner.Start([&](const quarnel::ProgressCallback &) { ++second; }));
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(runner.Start([&](const quarnel::ProgressCallback &) { ++second; }));
        runner.Wait();
        QCOMPARE(second, 1);
        QCOMPARE(finished.count(), 2);
    }

    void progressComesFromTheWorkerInOrder()
    {
        TJobRunner runner;
        QSignalSpy progress(&runner, &TJobRunner::Progress);
        QSignalSpy finished(&runner, &TJobRunner::Finished);
        constexpr std::int64_t kSteps = 20000;
        QVERIFY(runner.Start([&](const quarnel::ProgressCallback &report) {
            for (std::int64_t i = 0; i <= kSteps; ++i)
                report(i, kSteps);
        }));
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!progress.isEmpty());
        int last = -1;
        for (const QList<QVariant> &figures : progress) {
            QVERIFY(figures.at(0).toInt() >= last);
            last = figures.at(0).toInt();
        }
        QCOMPARE(last, 100); // the latest figures arrive before the end
    }

    void runnerDestroyedMidJobCancelsIt()
    {
        std::atomic<bool> started{false};
        std::atomic<bool> unwound{false};
        {
            TJobRunner runner;
            QVERIFY(runner.Start([&](const quarnel::ProgressCallback &progress) {
                struct Unwinding
                {
                    std::atomic<bool> &flag;
                    ~Unwinding() { flag = true; }
                } unwinding{unwound};
                started = true;
                for (;;)
                    progress(0, 0);
            }));
            QTRY_VERIFY(started);
        }
        QVERIFY(unwound);
    }

    // A computation replaced by the next is stopped without being waited
    // for: what it still finds goes nowhere, its end is told, and only the
    // current one's failure is.
    void computationReplacedStopsAndFailuresArrive()
    {
        QObject owner;
        std::vector<int> results;
        std::vector<bool> ended;
        std::vector<std::string> failures;
        TComputation<int> computation(&owner,
                                      {.result = [&](const int &value) { results.push_back(value); },
                                       .failed =
                                           [&](const std::exception_ptr &error) {
                                               try {
                                                   std::rethrow_exception(error);
                                               } catch (const std::exception &thrown) {
                                                   failures.emplace_back(thrown.what());
                                               }
                                           },
                                       .ended = [&](bool stopped) { ended.push_back(stopped); }});
        std::atomic<bool> firstAdded{false};
        std::atomic<bool> release{false};
        computation.Start([&](QPromise<int> &promise, std::stop_token stop) {
            promise.addResult(1);
            firstAdded = true;
            while (!stop.stop_requested())
                QThread::yieldCurrentThread();
            // Found after it was stopped, and after the next one started.
            while (!release)
                QThread::yieldCurrentThread();
            promise.addResult(2);
            throw std::runtime_error("late");
        });
        QTRY_VERIFY(firstAdded);
        QTRY_COMPARE(results, std::vector{1});
        // Started while the first still runs, which it does not wait for.
        computation.Start([](QPromise<int> &promise, std::stop_token) { promise.addResult(3); });
        release = true;
        QTRY_COMPARE(ended.size(), std::size_t{2});
        QCOMPARE(std::count(ended.begin(), ended.end(), true), 1); // the first's end
        QVERIFY(!computation.IsRunning());
        QCOMPARE(results, (std::vector{1, 3}));
        QVERIFY(failures.empty());

        computation.Start([](QPromise<int> &, std::stop_token) { throw std::runtime_error("current"); });
        QTRY_COMPARE(ended.size(), std::size_t{3});
        QCOMPARE(failures, std::vector<std::string>{"current"});
    }
};

QTEST_GUILESS_MAIN(JobRunnerTest)
#include "jobrunner_test.moc"
