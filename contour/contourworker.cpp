/*
 * Runs preview passes on one background thread that start launches with a first job. wake replaces
 * the queued job and signals the event; run takes the job under the mutex, runs the pass outside
 * it, stores the result and posts contourReady. m_job, m_result and m_quit are shared under
 * m_mutex, while m_waiting and m_idle let waitUntilIdle block until the thread sleeps with nothing
 * queued.
 */
#include "contour/contourworker.h"

ContourWorker::ContourWorker(QObject* parent) : QObject(parent) {}

ContourWorker::~ContourWorker()
{
    stop();
}

void ContourWorker::start(PreviewJob first)
{
    // While a thread exists a second start does nothing and its job is dropped.
    if (m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = std::move(first);
        m_quit = false;
    }
    m_thread = std::thread([this] { run(); });
}

void ContourWorker::wake(PreviewJob job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Before start or after stop the job is dropped, not queued.
        if (m_quit || !m_thread.joinable())
            return;
        m_job = std::move(job);
    }
    m_event.set();
}

void ContourWorker::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The job check covers a wake that lands after run found no job but before it slept.
    m_idle.wait(lock, [this] { return m_quit || !m_thread.joinable() || (m_waiting.load() == 1 && !m_job); });
}

void ContourWorker::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_job.reset();
    }
    m_idle.notify_all();
    m_event.set();
    m_thread.join();
    m_waiting = 0;
}

std::optional<PreviewResult> ContourWorker::takeResult()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::optional<PreviewResult> out = std::move(m_result);
    m_result.reset();
    return out;
}

void ContourWorker::setWaiting(int waiting)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting = waiting;
    }
    m_idle.notify_all();
}

void ContourWorker::run()
{
    for (;;) {
        std::optional<PreviewJob> job;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_quit)
                return;
            job = std::move(m_job);
            m_job.reset();
            m_busy = job.has_value();
        }
        if (job) {
            PreviewResult result = runPreviewPass(*job);
            job.reset();   // the copies go on this thread, not under the lock
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_busy = false;
                // A pass that ends after stop is discarded, so neither a result nor a signal
                // follows stop.
                if (m_quit)
                    return;
                m_result = std::move(result);
            }
            ++m_passes;
            // Posted: the signal goes out on the thread the worker object
            // lives on, after this pass's outcome is in place.
            QMetaObject::invokeMethod(this, &ContourWorker::contourReady, Qt::QueuedConnection);
            continue;
        }
        setWaiting(1);
        // The event stays set if a wake came before this wait, so that job is not missed.
        m_event.wait();
        setWaiting(0);
    }
}
