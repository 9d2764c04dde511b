#pragma once
// An export run on a thread of its own while a progress window shows how
// far it got and offers to stop it, as a print does; the windows stay
// responsive meanwhile.

#include <QString>

#include <functional>

#include "view/exports.h"

class QWidget;

namespace exports {

// How far the export got, 0 to 100 (or −1: no news, only asking); false once
// the user asked to stop, and the export should then end without a file.
using Step = std::function<bool(int percent)>;
// Runs on the worker thread; may call step from it at any time.
using Job = std::function<Result(const Step& step)>;

// The job's result once it has ended. A job that ended early because the
// user stopped it comes back not ok with an empty message.
Result runWithProgress(QWidget* owner, const QString& label, const Job& job);

// render::Progress (done of total) as steps of the export.
render::Progress stepsOf(const Step& step);
// The export's question whether to stop, answered by the step.
Stop stopOf(const Step& step);

} // namespace exports
