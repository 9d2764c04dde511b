#pragma once
// The contour dialog's worker thread. It sleeps on an auto-reset event,
// runs one preview pass per job handed to it, leaves the outcome for the
// dialog to collect and announces it by posting contourReady, which is
// emitted on the thread the worker object belongs to.
//
// A job handed over while a pass runs is kept and runs right after it (a
// newer job replaces one that has not started), so the picture always ends
// up showing the latest edit.

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "tools/autoresetevent.h"
#include "contour/contourpreview.h"

class ContourWorker : public QObject {
    Q_OBJECT
public:
    explicit ContourWorker(QObject* parent = nullptr);
    // Ends the thread (after the pass that runs, if any).
    ~ContourWorker() override;

    // Starts the thread with its first job. Once only.
    void start(PreviewJob first);
    // Hands a job over and wakes the thread.
    void wake(PreviewJob job);
    // Blocks until the thread waits for work and no job is queued.
    void waitUntilIdle();
    // Ends the thread; no pass runs after this returns.
    void stop();

    // The outcome of the last pass that was not collected yet.
    std::optional<PreviewResult> takeResult();

    // 1 while the thread waits for work.
    int workerWaiting() const { return m_waiting.load(); }
    bool isRunning() const { return m_thread.joinable(); }
    // Whether a pass is running now, and how many have finished.
    bool isBusy() const { return m_busy.load(); }
    int passCount() const { return m_passes.load(); }

Q_SIGNALS:
    void contourReady();

private:
    void run();
    void setWaiting(int waiting);

    std::thread m_thread;
    AutoResetEvent m_event;
    std::atomic<int> m_waiting{0};
    std::atomic<int> m_passes{0};
    std::atomic<bool> m_busy{false};

    std::mutex m_mutex;                 // guards everything below
    std::condition_variable m_idle;
    std::optional<PreviewJob> m_job;
    std::optional<PreviewResult> m_result;
    bool m_quit = false;
};
