#include "lenticular/printprogress.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <system_error>
#include <thread>

namespace lenticular {

namespace {
constexpr int kSteps = 1000;
constexpr int kPollMs = 50;
} // namespace

PrintResult runWithProgress(QWidget* owner, const QString& label, const PrintJob& job)
{
    QProgressDialog dialog(label, QStringLiteral("取消"), 0, kSteps, owner);
    dialog.setObjectName(QStringLiteral("printProgress"));
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    dialog.setValue(0);

    std::atomic<bool> cancel{false};
    std::atomic<int> step{0};
    std::atomic<bool> finished{false};
    PrintResult result;

    auto run = [&] {
        result = job(
            [&step](int done, int total) {
                if (total > 0)
                    step = int(qint64(kSteps) * done / total);
            },
            &cancel);
        finished = true;
    };
    std::thread worker;
    try {
        worker = std::thread(run);
    } catch (const std::system_error&) {
        run();   // no thread to spare: the window waits, but the print is made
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
            dialog.setValue(step.load());
        if (finished)
            loop.quit();
    });
    poll.start(kPollMs);
    loop.exec();
    worker.join();
    dialog.reset();
    return result;
}

} // namespace lenticular
