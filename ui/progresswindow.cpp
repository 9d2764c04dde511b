#include "ui/progresswindow.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <system_error>
#include <thread>

namespace progresswindow {

namespace {
constexpr int kSteps = 1000;
constexpr int kPollMs = 50;
} // namespace

void run(QWidget* owner, const Texts& texts, const Work& work)
{
    QProgressDialog dialog(texts.label, QStringLiteral("取消"), 0, kSteps, owner);
    dialog.setObjectName(texts.objectName);
    dialog.setWindowTitle(texts.title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    // Shown at once: being window-modal, it keeps the project (and its
    // window) as they are until the work has ended.
    dialog.setMinimumDuration(0);
    dialog.setValue(0);

    std::atomic<bool> cancel{false};
    std::atomic<int> step{0};
    std::atomic<bool> finished{false};

    auto go = [&] {
        work(
            [&step](int done, int total) {
                if (total > 0)
                    step = int(qint64(kSteps) * done / total);
            },
            cancel);
        finished = true;
    };
    std::thread worker;
    try {
        worker = std::thread(go);
    } catch (const std::system_error&) {
        go();
        return;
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
}

} // namespace progresswindow
