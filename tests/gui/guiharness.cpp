/*
 * Test drivers over real Qt widgets. ViewHarness owns a document and a view on it, and feeds mouse
 * and wheel events to the view's viewport. It turns inch positions into client pixels from the
 * view's zoom and origin, and its constructor, relayout and command wait on finishRendering.
 * AppHarness starts the full application from arguments, and dropOn and settle are free helpers
 * for file drops and for flushing queued events.
 */
#include "guiharness.h"

#include <QApplication>
#include <QMdiArea>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>

#include "app/documentmanager.h"
#include "app/mainframe.h"
#include "app/vemoapp.h"

ViewHarness::ViewHarness(QSize client) : view(std::make_unique<CVemoView>(&doc))
{
    view->show();
    setClient(client);
    view->finishRendering();
}

ViewHarness::~ViewHarness()
{
    // The view, built on doc, is destroyed here, before doc and prompter.
    view.reset();
}

void ViewHarness::setClient(QSize client)
{
    // Scroll bars come and go with the range; settle on the client size.
    view->resize(client);
    // At most four passes: each grows the outer size by however much the viewport falls short, and
    // processEvents lets the layout add or drop scroll bars before the next check.
    for (int i = 0; i < 4 && view->viewport()->size() != client; ++i) {
        view->resize(view->size() + (client - view->viewport()->size()));
        QApplication::processEvents();
    }
}

QPoint ViewHarness::toClient(QPointF inches) const
{
    // 72 client pixels per inch at zoom 1, truncated: at zoom 0.8, (1, 2) inches maps to (57, 115)
    // plus the origin.
    const double u = 72.0 * view->zoom;
    return QPoint(int(inches.x() * u) + view->originX, int(inches.y() * u) + view->originY);
}

static void sendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void ViewHarness::press(QPoint p, Qt::MouseButton button)
{
    sendMouse(view->viewport(), QEvent::MouseButtonPress, p, button, button);
}

void ViewHarness::move(QPoint p)
{
    sendMouse(view->viewport(), QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}

void ViewHarness::release(QPoint p, Qt::MouseButton button)
{
    sendMouse(view->viewport(), QEvent::MouseButtonRelease, p, button, Qt::NoButton);
}

void ViewHarness::wheel(int delta)
{
    const QPointF pos(10, 10);
    QWheelEvent e(pos, view->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &e);
}

void ViewHarness::relayout()
{
    view->LayoutCanvas(true);
    view->Recompose();
    view->finishRendering();
}

void ViewHarness::command(int id)
{
    view->OnCommand(id);
    view->finishRendering();
}

AppHarness::AppHarness(const QStringList& arguments) : app(std::make_unique<CVemoApp>())
{
    started = app->initInstance(arguments);
}

AppHarness::~AppHarness()
{
    // Leave without save prompts.
    if (app && app->documents())
        for (CVemoDoc* d : app->documents()->documents())
            d->changed = 0;
    // Flags are cleared first, so that closing the documents during this reset finds nothing
    // changed.
    app.reset();
}

CMainFrame* AppHarness::frame() const
{
    return app->mainFrame();
}

DocumentManager* AppHarness::docs() const
{
    return app->documents();
}

int AppHarness::windowCount() const
{
    return frame()->mdiArea()->subWindowList().size();
}

void dropOn(QWidget* target, const QStringList& paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent e(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

void settle()
{
    QApplication::processEvents();
    // Deferred deletions are flushed explicitly, since processEvents does not run deleteLater
    // requests here; the last pass handles whatever those deletions posted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}
