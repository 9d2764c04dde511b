#pragma once
// An event that wakes one waiter and resets itself. A signal given while
// nobody waits stays set until the next wait, so none is lost.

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
        m_cv.notify_one();
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_signalled; });
        m_signalled = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
};
