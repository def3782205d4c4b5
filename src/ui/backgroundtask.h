// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

// Runs one piece of work at a time on a thread of its own, beside the
// window's job runner and without holding up the window: starting another
// asks the one before to stop and never waits for it. The work hands what
// it finds to the window's thread through post(), whose functions run there
// unless the work was stopped or replaced meanwhile; it never touches a
// widget itself.
class TBackgroundTask : public QObject
{
    Q_OBJECT

public:
    using Post = std::function<void(std::function<void()>)>;
    // Returns false when it stopped because it was asked to.
    using Work = std::function<bool(std::stop_token, const Post &)>;

    explicit TBackgroundTask(QObject *parent = nullptr);
    // Stops the work and waits for every thread it ran.
    ~TBackgroundTask() override;

    void Start(Work work);
    void Stop();
    // Work started and neither finished nor stopped.
    bool IsRunning() const { return m_running; }

signals:
    // A work ended early because it was asked to stop.
    void Stopped();
    // A work ran to its end (after everything it posted).
    void Finished();

private:
    struct Thread
    {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    std::vector<Thread> m_threads; // the last one is the current work's
    unsigned m_generation = 0;
    bool m_running = false;
};
