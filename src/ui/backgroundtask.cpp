// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/backgroundtask.h"

#include <algorithm>

TBackgroundTask::TBackgroundTask(QObject *parent) : QObject(parent) { }

TBackgroundTask::~TBackgroundTask()
{
    // What the threads post afterwards goes with this object.
    for (Thread &thread : m_threads)
        thread.thread.request_stop();
    m_threads.clear();
}

void TBackgroundTask::Stop()
{
    ++m_generation;
    m_running = false;
    if (!m_threads.empty())
        m_threads.back().thread.request_stop();
    // Threads that have ended are joined at no cost; the others are left to
    // end in their own time.
    std::erase_if(m_threads, [](const Thread &thread) { return thread.done->load(); });
}

void TBackgroundTask::Start(Work work)
{
    Stop();
    const unsigned generation = m_generation;
    m_running = true;
    auto done = std::make_shared<std::atomic<bool>>(false);
    const Post post = [this, generation](std::function<void()> function) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, function = std::move(function)] {
                if (generation == m_generation)
                    function();
            },
            Qt::QueuedConnection);
    };
    std::jthread thread([this, work = std::move(work), post, done, generation](std::stop_token stop) {
        bool completed = false;
        try {
            completed = work(stop, post);
        } catch (...) {
            // The work words its own failures; one it let through ends it.
            completed = true;
        }
        QMetaObject::invokeMethod(
            this,
            [this, completed, generation] {
                if (!completed) {
                    emit Stopped();
                } else if (generation == m_generation) {
                    m_running = false;
                    emit Finished();
                }
            },
            Qt::QueuedConnection);
        done->store(true);
    });
    m_threads.push_back({std::move(thread), std::move(done)});
}
