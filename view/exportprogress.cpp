/*
 * Connects an export's single percent-and-stop callback to the progress window. runWithProgress
 * drives the window's bar and cancel flag through one step, and stepsOf and stopOf turn a step
 * back into render callbacks.
 */
#include "view/exportprogress.h"

#include "ui/progresswindow.h"

namespace exports {

render::Progress stepsOf(const Step& step)
{
    // E.g. 3 done of 8 sends 37; a zero total sends nothing.
    return [step](int done, int total) {
        if (total > 0)
            step(int(qint64(100) * done / total));
    };
}

Stop stopOf(const Step& step)
{
    // Percent −1 reports no progress, so only the answer about stopping is used.
    return [step] { return !step(-1); };
}

Result runWithProgress(QWidget* owner, const QString& label, const Job& job)
{
    Result result;
    progresswindow::run(owner, {label, QStringLiteral("导出"), QStringLiteral("exportProgress")},
                        [&](const render::Progress& progress, const std::atomic<bool>& cancel) {
                            // −1 asks only whether to stop.
                            result = job([&](int percent) {
                                if (percent >= 0)
                                    progress(percent, 100);
                                return !cancel.load();
                            });
                        });
    return result;
}

} // namespace exports
