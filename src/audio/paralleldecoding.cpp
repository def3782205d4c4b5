// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/paralleldecoding.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace quarnel {

int DecodingThreads(const StreamSource &source, int asked)
{
    if (!source.file())
        return 1;
    return asked > 0 ? asked : static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

bool RunInOrder(int threads, std::int64_t count, int window,
                const std::function<void(int thread, std::int64_t item)> &work,
                const std::function<bool(std::int64_t item)> &deliver)
{
    if (count <= 0)
        return true;
    window = std::max(window, 1);
    std::mutex mutex;
    std::condition_variable room;     // an item may be taken, or the threads are to end
    std::condition_variable finished; // an item's work is done
    std::int64_t next = 0;            // the next item to take
    std::int64_t delivered = 0;       // items delivered
    std::vector<char> ready(static_cast<std::size_t>(window));
    std::int64_t failed = -1; // the first item whose work threw
    std::exception_ptr failure;
    bool ending = false;

    const auto worker = [&](int thread) {
        for (;;) {
            std::int64_t item;
            {
                std::unique_lock lock(mutex);
                room.wait(lock, [&] { return ending || failed >= 0 || next >= count || next < delivered + window; });
                if (ending || failed >= 0 || next >= count)
                    return;
                item = next++;
            }
            std::exception_ptr error;
            try {
                work(thread, item);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex);
                if (error) {
                    // Items after it are taken no more, those before it are
                    // all taken and come to an end.
                    if (failed < 0 || item < failed) {
                        failed = item;
                        failure = error;
                    }
                } else {
                    ready[static_cast<std::size_t>(item % window)] = 1;
                }
            }
            finished.notify_one();
            if (error)
                room.notify_all();
        }
    };

    std::vector<std::jthread> pool;
    const auto end = [&] {
        {
            std::lock_guard lock(mutex);
            ending = true;
        }
        room.notify_all();
        pool.clear(); // joins
    };
    bool stopped = false;
    try {
        for (int thread = 0; thread < threads; ++thread)
            pool.emplace_back(worker, thread);
        for (std::int64_t item = 0; item < count && !stopped; ++item) {
            {
                std::unique_lock lock(mutex);
                char &done = ready[static_cast<std::size_t>(item % window)];
                finished.wait(lock, [&] { return done != 0 || failed == item; });
                if (failed == item)
                    std::rethrow_exception(failure);
                done = 0;
            }
            stopped = !deliver(item);
            {
                std::lock_guard lock(mutex);
                delivered = item + 1;
            }
            room.notify_all();
        }
    } catch (...) {
        end();
        throw;
    }
    end();
    return !stopped;
}

} // namespace quarnel
