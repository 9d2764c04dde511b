#pragma once
// The program's main window: menus, tool bar, status bar, the docked layer
// bar, the project windows; it routes commands, takes drops outside the
// views, raises the context menu and passes the views' notifications on to
// the layer bar.

#include <QMainWindow>
#include <QPointer>

#include "model/layer.h"

class CChildFrame;
class CVemoDoc;
class CVemoView;
class CResourceTree;
class CommandTable;
class DocumentManager;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;
class QUndoGroup;
class QUrl;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(DocumentManager* manager, QWidget* parent = nullptr);
    ~CMainFrame() override;

    QMdiArea* mdiArea() const { return m_mdi; }
    QToolBar* toolBar() const { return m_toolBar; }
    QDockWidget* layerBar() const { return m_layerBar; }
    CResourceTree* resourceTree() const { return m_resourceTree; }
    CommandTable* commands() const { return m_commands; }
    DocumentManager* documents() const { return m_manager; }

    CVemoView* activeView() const;
    // The history of the active project window's project.
    QUndoGroup* undoGroup() const { return m_undoGroup; }
    // Which main menu is showing: 128 without a project window, 129 with one.
    int currentMenu() const { return m_menuId; }

    // Routes a command: the active view, its project, this frame, the
    // application. Unhandled ids do nothing.
    void onCommand(int id);
    // Files dropped outside a view.
    void dropFiles(const QStringList& paths);
    void openProjects(const QStringList& paths);

    // The window for a new view of a project (the document manager's factory).
    CVemoView* createView(CVemoDoc* doc);

Q_SIGNALS:
    // The views' notifications, for the layer bar.
    void viewDestroyed(CVemoView* view);
    void viewActivated(CVemoView* view);
    void layerRemoving(Layer* layer);
    void layerSelected(Layer* layer);
    void zoomChanged(int percent);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMenu(int id);
    void onSubWindowActivated(QMdiSubWindow* window);
    void announceActiveView();
    // The view-mode group shows the active project window's mode.
    void showViewMode();
    void updateTitles();
    void updateRecentMenu();
    void updateEnabled();
    void updateUndoItems();
    void fillWindowMenu();
    void cascade();
    bool frameCommand(int id);
    bool documentCommand(CVemoDoc* doc, int id);
    bool applicationCommand(int id);
    void openHelp(const QString& section = QString());
    // Says so when no program could show the page.
    void openPage(const QUrl& url);
    bool wantsContextMenu(QWidget* target) const;

    DocumentManager* m_manager;
    CommandTable* m_commands;
    QMdiArea* m_mdi;
    QToolBar* m_toolBar;
    QDockWidget* m_layerBar;
    CResourceTree* m_resourceTree = nullptr;
    int m_menuId = 0;
    QList<QAction*> m_recentActions;
    QUndoGroup* m_undoGroup;
    QList<QAction*> m_windowActions;
};
