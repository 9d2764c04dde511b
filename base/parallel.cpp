/*
 * Shares indices among threads through one atomic counter: each thread, the caller among them,
 * takes the next index until count is reached or an allocation fails.
 */
#include "base/parallel.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace parallel {

int workers()
{
    return std::max(1, QThread::idealThreadCount());
}

bool forEach(int count, const std::function<void(int)>& work, int maxWorkers)
{
    if (count <= 0)
        return true;
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    auto run = [&] {
        // The shared flag stops every thread after one bad_alloc; an index already being worked on
        // still finishes.
        for (int i; ok && (i = next++) < count;) {
            try {
                work(i);
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
    };
    const int limit = maxWorkers > 0 ? std::min(maxWorkers, workers()) : workers();
    // There are never more threads than indices: count 3 on 8 cores starts the caller plus 2
    // helpers.
    const int threads = std::min(count, limit);
    std::vector<std::thread> pool;
    try {
        for (int t = 1; t < threads; ++t)
            pool.emplace_back(run);
    } catch (const std::system_error&) {
        // Fewer helpers than hoped: the calling thread still does the work.
    }
    run();
    for (std::thread& t : pool)
        t.join();
    return ok;
}

} // namespace parallel
