// SPDX-License-Identifier: GPL-3.0-or-later
// The job runner's handing over between the window's thread and its worker;
// CI runs it under ThreadSanitizer.
#include "ui/jobrunner.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <stdexcept>
#include <vector>

class JobRunnerTest : public QObject
{
    Q_OBJECT

private slots:
    void cancelledJobEndsAsCancelled()
    {
        TJobRunner runner;
        QSignalSpy finished(&runner, &TJobRunner::Finished);
        std::atomic<bool> started{false};
        std::vector<TJobRunner::Outcome> ended;
        QVERIFY(runner.Start(
            [&](const quarnel::ProgressCallback &progress) {
                started = true;
                for (std::int64_t i = 0;; ++i)
                    progress(i, -1); // throws once cancelled
            },
            [&](TJobRunner::Outcome outcome, std::exception_ptr) { ended.push_back(outcome); }));
        QTRY_VERIFY(started);
        runner.Cancel();
        QVERIFY(runner.IsCancelling());
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<TJobRunner::Outcome>(), TJobRunner::Outcome::Cancelled);
        QCOMPARE(ended, std::vector{TJobRunner::Outcome::Cancelled});
        QVERIFY(!runner.IsRunning());
    }

    void failureArrivesAsAValue()
    {
        TJobRunner runner;
        std::exception_ptr error;
        TJobRunner::Outcome outcome = TJobRunner::Outcome::Done;
        QVERIFY(runner.Start([](const quarnel::ProgressCallback &) { throw std::runtime_error("broken"); },
                             [&](TJobRunner::Outcome ended, std::exception_ptr thrown) {
                                 outcome = ended;
                                 error = thrown;
                             }));
        runner.Wait(); // would throw, were the error thrown on this thread
        QCOMPARE(outcome, TJobRunner::Outcome::Failed);
        QVERIFY(error);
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
        qint64 last = -1;
        for (const QList<QVariant> &figures : progress) {
            QVERIFY(figures.at(0).toLongLong() >= last);
            last = figures.at(0).toLongLong();
            QCOMPARE(figures.at(1).toLongLong(), kSteps);
        }
        QCOMPARE(last, kSteps); // the latest figures arrive before the end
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
};

QTEST_GUILESS_MAIN(JobRunnerTest)
#include "jobrunner_test.moc"
