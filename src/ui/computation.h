// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/jobrunner.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <functional>
#include <stop_token>
#include <vector>

// The computation behind a view (the waveform's levels, the detail strip's),
// one at a time on Qt's thread pool, beside the window's jobs and without
// holding up the window. The work adds what it finds to its promise as it
// goes; each result reaches Handlers::result on the owner's thread, typed,
// and an error the work ends with reaches Handlers::failed. Starting another
// stops the one before and never waits for it: what that one still finds goes
// nowhere, and Handlers::ended is told once it has ended.
template <class T>
class TComputation
{
public:
    // Stops when stop says so.
    using Work = std::function<void(QPromise<T> &promise, std::stop_token stop)>;
    struct Handlers
    {
        std::function<void(const T &result)> result;
        std::function<void(const std::exception_ptr &error)> failed;
        // stopped: it was stopped or replaced before it ended.
        std::function<void(bool stopped)> ended;
    };

    TComputation(QObject *owner, Handlers handlers) : m_owner(owner), m_handlers(std::move(handlers)) { }
    TComputation(const TComputation &) = delete;
    TComputation &operator=(const TComputation &) = delete;
    // Stops every computation and waits for them; their ends are not reported.
    ~TComputation();

    void Start(Work work);
    void Stop();
    // One started and neither ended nor stopped.
    bool IsRunning() const { return m_current != nullptr; }

private:
    struct Running
    {
        QFutureWatcher<T> *watcher;
        std::stop_source stop;
    };

    void Ended(QFutureWatcher<T> *watcher);

    QObject *m_owner;
    Handlers m_handlers;
    std::vector<Running> m_running; // the current one among them
    QFutureWatcher<T> *m_current = nullptr;
};

template <class T>
TComputation<T>::~TComputation()
{
    for (Running &running : m_running) {
        running.stop.request_stop();
        running.watcher->future().cancel();
    }
    for (Running &running : m_running) {
        FutureError(QFuture<void>(running.watcher->future()));
        delete running.watcher;
    }
}

template <class T>
void TComputation<T>::Start(Work work)
{
    Stop();
    std::stop_source stop;
    auto *watcher = new QFutureWatcher<T>(m_owner);
    m_running.push_back({watcher, stop});
    m_current = watcher;
    QObject::connect(watcher, &QFutureWatcherBase::resultReadyAt, watcher, [this, watcher](int index) {
        if (watcher == m_current && m_handlers.result)
            m_handlers.result(watcher->resultAt(index));
    });
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [this, watcher] { Ended(watcher); });
    watcher->setFuture(QtConcurrent::run(
        [work = std::move(work), token = stop.get_token()](QPromise<T> &promise) { work(promise, token); }));
}

template <class T>
void TComputation<T>::Stop()
{
    const auto current = std::find_if(m_running.begin(), m_running.end(),
                                      [this](const Running &running) { return running.watcher == m_current; });
    if (current == m_running.end())
        return;
    current->stop.request_stop();
    current->watcher->future().cancel();
    m_current = nullptr;
}

template <class T>
void TComputation<T>::Ended(QFutureWatcher<T> *watcher)
{
    std::erase_if(m_running, [watcher](const Running &running) { return running.watcher == watcher; });
    watcher->deleteLater();
    const bool stopped = watcher != m_current;
    if (!stopped)
        m_current = nullptr;
    const std::exception_ptr error = FutureError(QFuture<void>(watcher->future()));
    if (!stopped && error && m_handlers.failed)
        m_handlers.failed(error);
    if (m_handlers.ended)
        m_handlers.ended(stopped);
}
