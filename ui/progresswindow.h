#pragma once
// Long work run on a thread of its own while a window-modal progress window
// shows how far it got and offers 取消; the windows stay responsive
// meanwhile. Prints and exports both run this way.

#include <QString>

#include <atomic>
#include <functional>

#include "view/scaledraw.h"

class QWidget;

namespace progresswindow {

struct Texts {
    QString label;        // what is being done, above the bar
    QString title;        // the window's title
    QString objectName;   // for tests and style sheets
};

// work(progress, cancel) runs on the worker thread; progress(done, total)
// may be called from it at any time, and cancel turns true once the user
// asked to stop (the work should then end soon). Returns when work has
// ended. Without a thread to spare, work runs here and the window waits.
using Work = std::function<void(const render::Progress& progress, const std::atomic<bool>& cancel)>;
void run(QWidget* owner, const Texts& texts, const Work& work);

} // namespace progresswindow
