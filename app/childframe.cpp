/*
 * Hosts one project view in an MDI subwindow. The window deletes itself once closed, lets the
 * document manager veto the close (it may ask to save), and hands local files dropped on it to the
 * view.
 */
#include "app/childframe.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/documentmanager.h"
#include "view/vemoview.h"

CChildFrame::CChildFrame(CVemoView* view, DocumentManager* manager, QWidget* parent)
    : QMdiSubWindow(parent), m_view(view), m_manager(manager)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    setWidget(view);
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    // The closing view must not announce itself to the panels when the
    // save prompt hands the focus back.
    if (m_view)
        m_view->quietFocus = 1;
    // mayCloseView may show a save prompt; if it refuses, quietFocus goes back to 0 and the
    // ignored event keeps the window open.
    if (m_view && !m_manager->mayCloseView(m_view)) {
        m_view->quietFocus = 0;
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

void CChildFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Any URL drag is accepted here; whether the drop does anything is decided in dropEvent.
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CChildFrame::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    // A drop of only non-local URLs, or onto a frame whose view is gone, is left unaccepted and
    // does nothing.
    if (paths.isEmpty() || !m_view)
        return;
    event->acceptProposedAction();
    m_view->dropFiles(paths);
}
