#pragma once
// A print job run on a thread of its own while a progress window shows how
// far it got and offers to stop it; the windows stay responsive meanwhile.

#include <QString>

#include <atomic>
#include <functional>

#include "lenticular/interlacer.h"

class QWidget;

namespace lenticular {

// job(progress, cancel) runs on the worker thread; progress(done, total)
// may be called from it at any time. Returns the job's result once it has
// ended; "取消" sets cancel and waits for the job to notice.
using PrintJob = std::function<PrintResult(const render::Progress& progress, const std::atomic<bool>* cancel)>;
PrintResult runWithProgress(QWidget* owner, const QString& label, const PrintJob& job);

} // namespace lenticular
