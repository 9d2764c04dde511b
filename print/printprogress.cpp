/*
 * Runs the job inside progresswindow::run and copies its result out through the captured
 * reference. The caller reads it only after run has returned.
 */
#include "print/printprogress.h"

#include "ui/progresswindow.h"

namespace lenticular {

PrintResult runWithProgress(QWidget* owner, const QString& label, const PrintJob& job)
{
    PrintResult result;
    progresswindow::run(owner, {label, QStringLiteral("打印"), QStringLiteral("printProgress")},
                        [&](const render::Progress& progress, const std::atomic<bool>& cancel) {
                            result = job(progress, &cancel);
                        });
    return result;
}

} // namespace lenticular
