#include "view/exportprogress.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <system_error>
#include <thread>

namespace exports {

namespace {
constexpr int kPollMs = 50;
} // namespace

render::Progress stepsOf(const Step& step)
{
    return [step](int done, int total) {
        if (total > 0)
            step(int(qint64(100) * done / total));
    };
}

Stop stopOf(const Step& step)
{
    return [step] { return !step(-1); };
}

Result runWithProgress(QWidget* owner, const QString& label, const Job& job)
{
    QProgressDialog dialog(label, QStringLiteral("取消"), 0, 100, owner);
    dialog.setObjectName(QStringLiteral("exportProgress"));
    dialog.setWindowTitle(QStringLiteral("导出"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    // Shown at once: being window-modal, it keeps the project (and its
    // window) as they are until the export has ended.
    dialog.setMinimumDuration(0);
    dialog.setValue(0);

    std::atomic<bool> cancel{false};
    std::atomic<int> percent{0};
    std::atomic<bool> finished{false};
    Result result;

    auto run = [&] {
        result = job([&](int p) {
            if (p >= 0)
                percent = p;
            return !cancel.load();
        });
        finished = true;
    };
    std::thread worker;
    try {
        worker = std::thread(run);
    } catch (const std::system_error&) {
        run();   // no thread to spare: the window waits, but the file is made
        return result;
    }
    // The worker only touches atomics; this thread polls them, so the
    // window never waits on the worker.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (dialog.wasCanceled())
            cancel = true;
        if (!cancel)
            dialog.setValue(percent.load());
        if (finished)
            loop.quit();
    });
    poll.start(kPollMs);
    loop.exec();
    worker.join();
    dialog.reset();
    return result;
}

} // namespace exports
