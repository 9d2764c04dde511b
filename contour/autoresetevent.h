#pragma once
// An event that stays signalled until one wait consumes it: set() wakes one
// waiting thread, or the next thread that waits, exactly once.

#include <condition_variable>
#include <mutex>

class AutoResetEvent {
public:
    void set()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_signalled = true;
        }
        m_cond.notify_one();
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait(lock, [this] { return m_signalled; });
        m_signalled = false;
    }

    bool isSignalled()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_signalled;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_signalled = false;
};
