/*
 * Main window of the multi-document interface: it holds the project windows in an MDI area, plus
 * the tool bar, the status bar and the layer bar. Each command from the CommandTable is offered
 * first to the active view, then to its project (documentCommand), then to the frame
 * (frameCommand), and last to the application (applicationCommand); the first that claims it ends
 * the chain. Activating a project window swaps the menu set, moves the undo group to that
 * project's stack, and refreshes the enabled commands, the titles and the view-mode marks. The
 * views' signals are relayed through the frame's own signals to the layer bar. An application-wide
 * event filter pops up the shared context menu on right-clicks inside the frame.
 */
#include "app/mainframe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUrl>

#include "app/aboutdlg.h"
#include "app/childframe.h"
#include "ui/commandids.h"
#include "app/commandtable.h"
#include "app/documentmanager.h"
#include "ui/editkeys.h"
#include "ui/prompter.h"
#include "ui/statusnotice.h"
#include "frames/animationcommand.h"
#include "model/filekinds.h"
#include "model/vemodoc.h"
#include "panels/resourcetree.h"
#include "print/printcommands.h"
#include "print/printersetup.h"
#include "resources/toolicons.h"
#include "view/importservice.h"
#include "view/vemoview.h"

namespace {

// The frame's bare title; updateTitles appends the active project's window title when that window
// is not maximised.
const char* const kFrameTitle = "Vemo 立体照片";
const char* const kNoContextMenu = "vemoOwnMouse";   // widgets that handle their own right button

// Commands that need a project window; without one they are greyed.
bool needsProject(int id)
{
    // Any id not listed here, including ids this switch does not know, counts as needing a
    // project, so updateEnabled greys it while no project window is current.
    switch (id) {
    case cmd::New: case cmd::Open: case cmd::PrintSetup: case cmd::Exit: case cmd::ToolBar:
    case cmd::StatusBar: case cmd::Help: case cmd::About: case cmd::MoreHelp: case cmd::TestPage:
        return false;
    default:
        return true;
    }
}

} // namespace

CMainFrame::CMainFrame(DocumentManager* manager, QWidget* parent)
    : QMainWindow(parent), m_manager(manager), m_commands(new CommandTable(this)), m_undoGroup(new QUndoGroup(this))
{
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QString::fromUtf8(kFrameTitle));
    setWindowIcon(programIcon());
    setAcceptDrops(true);

    m_mdi = new QMdiArea(this);
    m_mdi->setBackground(QColor(0x80, 0x80, 0x80));
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &CMainFrame::onSubWindowActivated);

    m_toolBar = new QToolBar(QStringLiteral("工具栏"), this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_commands->fillToolBar(m_toolBar);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    statusBar()->setObjectName(QStringLiteral("statusBar"));
    statusBar()->showMessage(QStringLiteral("就绪"));
    connect(&StatusNotice::instance(), &StatusNotice::announced, this,
            [this](const QString& text) { statusBar()->showMessage(text); });

    // The layer bar: the layer tree and its panels, kept in step with the views.
    m_layerBar = new QDockWidget(QStringLiteral("图层"), this);
    m_layerBar->setObjectName(QStringLiteral("layerBar"));
    m_layerBar->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_layerBar->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* bar = new CResourceTree(m_layerBar);
    m_resourceTree = bar;
    m_layerBar->setWidget(bar);
    addDockWidget(Qt::LeftDockWidgetArea, m_layerBar);
    connect(this, &CMainFrame::viewDestroyed, bar, &CResourceTree::viewDestroyed);
    connect(this, &CMainFrame::viewActivated, bar, &CResourceTree::viewActivated);
    connect(this, &CMainFrame::layerRemoving, bar, &CResourceTree::layerRemoving);
    connect(this, &CMainFrame::layerSelected, bar, &CResourceTree::layerSelected);
    connect(this, &CMainFrame::zoomChanged, bar, &CResourceTree::zoomChanged);

    // Both menu sets are requested before the loops below, which configure every action that
    // actions(id) lists for a command.
    m_commands->menus(CommandTable::FrameMenu);
    m_commands->menus(CommandTable::ProjectMenu);
    for (QAction* a : m_commands->actions(cmd::ToolBar) + m_commands->actions(cmd::StatusBar)) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    // The anaglyph methods form one exclusive group that starts on AnaglyphGray; the loop takes
    // every id from AnaglyphGray to AnaglyphDubois, so those ids must stay consecutive.
    auto* anaglyphMethods = new QActionGroup(this);
    for (int id = cmd::AnaglyphGray; id <= cmd::AnaglyphDubois; ++id)
        for (QAction* a : m_commands->actions(id)) {
            a->setCheckable(true);
            a->setChecked(id == cmd::AnaglyphGray);
            anaglyphMethods->addAction(a);
        }
    connect(m_commands, &CommandTable::triggered, this, &CMainFrame::onCommand);
    m_commands->installAccelerators(this, m_mdi);
    connect(m_manager, &DocumentManager::recentFilesChanged, this, &CMainFrame::updateRecentMenu);
    connect(m_manager, &DocumentManager::titlesChanged, this, &CMainFrame::updateTitles);
    connect(m_undoGroup, &QUndoGroup::indexChanged, this, &CMainFrame::updateUndoItems);
    connect(m_undoGroup, &QUndoGroup::activeStackChanged, this, &CMainFrame::updateUndoItems);
    // The window menu is found as the parent of the Cascade action; if that lookup fails, the menu
    // simply gets no list of project windows.
    if (QAction* cascadeItem = m_commands->actions(cmd::Cascade).value(0))
        if (auto* windowMenu = qobject_cast<QMenu*>(cascadeItem->parent()))
            connect(windowMenu, &QMenu::aboutToShow, this, &CMainFrame::fillWindowMenu);

    showMenu(CommandTable::FrameMenu);
    updateRecentMenu();
    updateEnabled();
    updateUndoItems();
    // Installed on the application rather than on the frame, so eventFilter sees right-button
    // presses on every widget; the destructor removes it first.
    qApp->installEventFilter(this);
    new EditKeys(this);
}

CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
    // Nothing may call back into the frame once its destructor has run.
    m_mdi->disconnect(this);
    m_manager->disconnect(this);
    m_undoGroup->disconnect(this);
    // The project windows go first, while the manager still knows them.
    // (Closed windows waiting for their deferred deletion count too.)
    for (CChildFrame* w : m_mdi->findChildren<CChildFrame*>())
        delete w;
}

// Null when there is no current sub-window or it is not a CChildFrame.
CVemoView* CMainFrame::activeView() const
{
    // The current window stays current while a dialog has the focus.
    auto* child = qobject_cast<CChildFrame*>(m_mdi->currentSubWindow());
    return child ? child->view() : nullptr;
}

// Builds one project window. It adds the project's undo stack to the group, relays the view's
// signals to the frame's signals (which the constructor wires to the layer bar), wraps the view in
// a CChildFrame and activates it.
CVemoView* CMainFrame::createView(CVemoDoc* doc)
{
    m_undoGroup->addStack(doc->undoStack());
    // UniqueConnection because a project with several windows passes through here once per window,
    // and one title refresh per change is enough.
    connect(doc, &CVemoDoc::modifiedChanged, this, &CMainFrame::updateTitles, Qt::UniqueConnection);
    auto* view = new CVemoView(doc);
    connect(view, &CVemoView::viewDestroyed, this, &CMainFrame::viewDestroyed);
    connect(view, &CVemoView::viewActivated, this, &CMainFrame::viewActivated);
    connect(view, &CVemoView::layerRemoving, this, &CMainFrame::layerRemoving);
    connect(view, &CVemoView::layerSelected, this, &CMainFrame::layerSelected);
    connect(view, &CVemoView::zoomChanged, this, &CMainFrame::zoomChanged);
    connect(view, &CVemoView::viewModeChanged, this, &CMainFrame::showViewMode);
    connect(view, &CVemoView::openRequested, this, &CMainFrame::openProjects);
    auto* child = new CChildFrame(view, m_manager);
    child->setWindowIcon(programIcon());
    m_mdi->addSubWindow(child);
    QMdiSubWindow* current = m_mdi->currentSubWindow();
    // The count already includes the window just added, so 1 means it is the first. Example: if a
    // second window is opened while the first is maximised, it also opens maximised.
    const bool maximise = m_mdi->subWindowList().size() == 1 || (current && current->isMaximized());
    // Queued so the refresh runs after the child is gone and the area's current window has moved
    // on; the argument is ignored.
    connect(child, &QObject::destroyed, this, [this] { onSubWindowActivated(nullptr); }, Qt::QueuedConnection);
    if (maximise)
        child->showMaximized();
    else
        child->show();
    m_mdi->setActiveSubWindow(child);
    view->setFocus();
    QMetaObject::invokeMethod(this, &CMainFrame::announceActiveView, Qt::QueuedConnection);
    return view;
}

// ---------------------------------------------------------------------------
// Menus and titles

void CMainFrame::showMenu(int id)
{
    // m_menuId holds the set on show, so repeated activations within one set don't rebuild the
    // menu bar.
    if (m_menuId == id)
        return;
    m_menuId = id;
    menuBar()->clear();
    for (QMenu* menu : m_commands->menus(CommandTable::MenuId(id)))
        menuBar()->addMenu(menu);
}

void CMainFrame::onSubWindowActivated(QMdiSubWindow*)
{
    // Queued: a project being opened is complete (zoom included) by then.
    QMetaObject::invokeMethod(this, &CMainFrame::announceActiveView, Qt::QueuedConnection);
    // The area reports no window while the frame itself is inactive (a
    // dialog is open); the menu follows the current window instead.
    showMenu(m_mdi->currentSubWindow() ? CommandTable::ProjectMenu : CommandTable::FrameMenu);
    // The undo group follows the current window's project. With no window, no stack is active and
    // updateUndoItems greys undo and redo.
    CVemoView* view = activeView();
    m_undoGroup->setActiveStack(view ? view->document()->undoStack() : nullptr);
    updateEnabled();
    updateTitles();
    showViewMode();
}

void CMainFrame::showViewMode()
{
    // The mode belongs to each project window; the group shows the active one's.
    CVemoView* view = activeView();
    if (!view) {
        // With no project window, 0 is passed in place of a view-mode command id.
        m_commands->showViewMode(0);
        return;
    }
    switch (view->viewMode()) {
    case CVemoView::LeftMode: m_commands->showViewMode(cmd::LeftView); break;
    case CVemoView::RightMode: m_commands->showViewMode(cmd::RightView); break;
    case CVemoView::AnaglyphMode: m_commands->showViewMode(cmd::AnaglyphView); break;
    }
}

void CMainFrame::announceActiveView()
{
    // The view announces itself when it gets the focus; a frame that is not
    // the active window (no window manager, focus stealing prevented) hands
    // it none, and the layer bar would keep showing the previous project.
    CVemoView* view = activeView();
    // Views flagged quietFocus and the view the layer bar already shows are skipped, so repeated
    // activations don't re-emit viewActivated for the same view.
    if (view && !view->quietFocus && view != m_resourceTree->shownView())
        Q_EMIT viewActivated(view);
}

void CMainFrame::updateTitles()
{
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
        auto* child = qobject_cast<CChildFrame*>(w);
        if (!child || !child->view())
            continue;
        // [*] is Qt's placeholder that setWindowModified turns into the modified mark; a project
        // counts as modified when changed is non-zero.
        child->setWindowTitle(m_manager->windowTitle(child->view()) + QStringLiteral("[*]"));
        child->setWindowModified(child->view()->document()->changed != 0);
    }
    // After 另存为 the tree's root names the new file.
    m_resourceTree->showProjectName();
    // A maximised project window adds its own title to the frame's (Qt
    // does that); naming the project here too would show the name twice.
    CVemoView* view = activeView();
    QMdiSubWindow* current = m_mdi->currentSubWindow();
    const QString title = QString::fromUtf8(kFrameTitle);
    if (view && current && !current->isMaximized()) {
        setWindowTitle(title + QStringLiteral(" - ") + m_manager->windowTitle(view) + QStringLiteral("[*]"));
        setWindowModified(view->document()->changed != 0);
    } else {
        setWindowTitle(title);
        // Even with the bare title, the frame carries the modified mark of the active project.
        setWindowModified(view && view->document()->changed != 0);
    }
}

void CMainFrame::updateUndoItems()
{
    // The items name the step they undo or redo ("撤销 删除图层").
    const bool canUndo = m_undoGroup->canUndo();
    const bool canRedo = m_undoGroup->canRedo();
    // The tab puts the shortcut into the menu's shortcut column; undoText and redoText come from
    // the active stack's command names.
    const QString undoText = canUndo ? QStringLiteral("撤销(&U) %1\tCtrl+Z").arg(m_undoGroup->undoText())
                                     : QStringLiteral("撤销(&U)\tCtrl+Z");
    const QString redoText = canRedo ? QStringLiteral("重做(&R) %1\tCtrl+Y").arg(m_undoGroup->redoText())
                                     : QStringLiteral("重做(&R)\tCtrl+Y");
    for (QAction* a : m_commands->actions(cmd::Undo)) {
        a->setText(undoText);
        a->setEnabled(canUndo);
    }
    for (QAction* a : m_commands->actions(cmd::Redo)) {
        a->setText(redoText);
        a->setEnabled(canRedo);
    }
}

void CMainFrame::fillWindowMenu()
{
    // The open project windows below the window commands; the active one ticked.
    qDeleteAll(m_windowActions);
    m_windowActions.clear();
    QAction* cascadeItem = m_commands->actions(cmd::Cascade).value(0);
    auto* menu = cascadeItem ? qobject_cast<QMenu*>(cascadeItem->parent()) : nullptr;
    if (!menu)
        return;
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    if (windows.isEmpty())
        return;
    m_windowActions << menu->addSeparator();
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        auto* child = qobject_cast<CChildFrame*>(w);
        if (!child || !child->view())
            continue;
        // n counts only project windows, so numbering skips any sub-window that is not a
        // CChildFrame.
        ++n;
        // A changed project is marked as in the window titles.
        const QString name = m_manager->windowTitle(child->view())
            + (child->view()->document()->changed ? QStringLiteral("*") : QString());
        // Only the first nine get a numbered mnemonic, &1 to &9; the tenth window shows its bare
        // name.
        auto* action = menu->addAction(n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(name) : name);
        action->setCheckable(true);
        action->setChecked(w == m_mdi->currentSubWindow());
        // QPointer because the action can outlive the window it names; if that window has closed
        // since the menu was filled, the action does nothing.
        QPointer<QMdiSubWindow> target = w;
        connect(action, &QAction::triggered, this, [this, target] {
            if (!target)
                return;
            if (target->isMinimized())
                target->showNormal();
            m_mdi->setActiveSubWindow(target);
        });
        m_windowActions << action;
    }
}

void CMainFrame::cascade()
{
    // Each window at least half the work area, stepped by a title bar.
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    if (windows.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    // At least 20 pixels even when the style reports a smaller title bar.
    const int step = qMax(20, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.first()));
    // Example: a 800×600 viewport, step 20 and 3 windows give w = max(400, 760) = 760 and h =
    // max(300, 560) = 560. Room is then 40 and steps is 3, so the offsets are 0, 20 and 40. With
    // 30 windows, w = 400, h = 300, room = 300 and steps = 16, so the 17th window starts again at
    // 0.
    const int w = qMax(area.width() / 2, area.width() - step * (int(windows.size()) - 1));
    const int h = qMax(area.height() / 2, area.height() - step * (int(windows.size()) - 1));
    const int room = qMin(area.width() - w, area.height() - h);
    const int steps = qMax(1, room / step + 1);
    int i = 0;
    for (QMdiSubWindow* window : windows) {
        // Made normal first so that the geometry set below applies to a normal window.
        if (window->isMinimized() || window->isMaximized())
            window->showNormal();
        const int k = i % steps;
        window->setGeometry(k * step, k * step, w, h);
        window->raise();
        ++i;
    }
    // The current window is raised last so it ends on top, whatever its place in the list.
    if (QMdiSubWindow* current = m_mdi->currentSubWindow())
        current->raise();
}

// Only the ids in kIds change. Each is enabled when a project window is current, or when
// needsProject says it needs none; any other id keeps its state.
void CMainFrame::updateEnabled()
{
    const bool project = activeView() != nullptr;
    static const int kIds[] = {
        cmd::Close, cmd::Save, cmd::SaveAs, cmd::SaveTemplate, cmd::Import, cmd::ImportRight, cmd::ExportLeft,
        cmd::ExportRight, cmd::ExportAnaglyph, cmd::ExportPair, cmd::Print, cmd::LeftView, cmd::RightView,
        cmd::AnaglyphView, cmd::Animation, cmd::DeleteLayer, cmd::ReplaceLeft, cmd::ReplaceRight,
        cmd::SwapLeftRight, cmd::SplitPair, cmd::ExtendEdges, cmd::PhotoCorrection, cmd::ContourTool,
        cmd::LocalPatch, cmd::SimulateFrames, cmd::KeyTransparent, cmd::KeyBlue, cmd::FitToGrating,
        cmd::NewWindow, cmd::Cascade, cmd::Tile, cmd::ArrangeIcons, cmd::ZoomToFit, cmd::AnaglyphGray, cmd::AnaglyphColor,
        cmd::AnaglyphHalfColor, cmd::AnaglyphDubois, cmd::AlignPair, cmd::FitDepthToLens,
    };
    for (int id : kIds)
        m_commands->setEnabled(id, project || !needsProject(id));
}

// Rebuilt from the manager's list on every change. Old entries are deleted, and each menu holding
// a placeholder gets one action per file, inserted above the placeholder, which shows only while
// the list is empty. Example: with two files, each such menu gets "&1 path" and "&2 path" with
// data Mru1 and Mru1+1.
void CMainFrame::updateRecentMenu()
{
    qDeleteAll(m_recentActions);
    m_recentActions.clear();
    const QStringList files = m_manager->recentFiles();
    for (QAction* placeholder : m_commands->recentPlaceholders()) {
        placeholder->setVisible(files.isEmpty());
        auto* menu = qobject_cast<QMenu*>(placeholder->parent());
        if (!menu)
            continue;
        for (int i = 0; i < files.size(); ++i) {
            auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(files[i])), menu);
            action->setData(cmd::Mru1 + i);
            action->setStatusTip(CommandTable::statusPrompt(cmd::Mru1 + i));
            // Routed through onCommand like any command; it reaches the recent-file range in
            // applicationCommand unless the active view claims the id first.
            connect(action, &QAction::triggered, this, [this, i] { onCommand(cmd::Mru1 + i); });
            menu->insertAction(placeholder, action);
            m_recentActions << action;
        }
    }
}

// ---------------------------------------------------------------------------
// Command routing

void CMainFrame::onCommand(int id)
{
    // An id no handler claims is dropped without notice, since applicationCommand's result is
    // ignored.
    if (CVemoView* view = activeView()) {
        if (view->OnCommand(id))
            return;
        if (documentCommand(view->document(), id))
            return;
    }
    if (frameCommand(id))
        return;
    applicationCommand(id);
}

bool CMainFrame::documentCommand(CVemoDoc* doc, int id)
{
    switch (id) {
    // The import goes to the project's first window, which need not be the active one.
    case cmd::Import: importing::importCommand(*doc, m_manager->firstView(doc)); return true;
    case cmd::Animation: OnAnimation(*doc, this); return true;
    case cmd::SimulateFrames: OnSimulateFrames(*doc, this); return true;
    case cmd::SaveTemplate: m_manager->saveTemplate(doc); return true;
    case cmd::Save: m_manager->save(doc); return true;
    case cmd::SaveAs: m_manager->saveAs(doc); return true;
    case cmd::Close: m_manager->closeDocument(doc); return true;
    // Undo and redo arrive here only when the view did not claim them, and they act on the active
    // project's own stack.
    case cmd::Undo:
    case cmd::Redo: {
        QUndoStack* history = doc->undoStack();
        if (id == cmd::Undo)
            history->undo();
        else
            history->redo();
        return true;
    }
    default: return false;
    }
}

bool CMainFrame::frameCommand(int id)
{
    switch (id) {
    case cmd::TestPage: {
        // The test page calibrates the sheet of the project in hand.
        const CVemoView* view = activeView();
        printcommands::runTestPage(this, view ? view->document() : nullptr);
        return true;
    }
    case cmd::Help: openHelp(); return true;
    case cmd::NewWindow:
        // Without an active view nothing happens, but the id still counts as handled.
        if (CVemoView* v = activeView())
            m_manager->newWindow(v->document());
        return true;
    case cmd::Cascade: cascade(); return true;
    case cmd::Tile: m_mdi->tileSubWindows(); return true;
    case cmd::ArrangeIcons: return true;   // minimised project windows keep their places
    case cmd::ToolBar:
    case cmd::StatusBar: {
        // The cast gives both arms of the conditional one type.
        QWidget* bar = id == cmd::ToolBar ? static_cast<QWidget*>(m_toolBar) : statusBar();
        bar->setVisible(!bar->isVisible());
        // Every action for the command is set to the bar's new state, so the check marks in each
        // menu match the bar.
        for (QAction* a : m_commands->actions(id))
            a->setChecked(bar->isVisible());
        return true;
    }
    default: return false;
    }
}

bool CMainFrame::applicationCommand(int id)
{
    switch (id) {
    case cmd::New: m_manager->newDocument(); return true;
    case cmd::Open: m_manager->openWithDialog(); return true;
    case cmd::PrintSetup: {
        // Kept for every later print, even when no project is open yet.
        std::unique_ptr<QPrinter> printer = printersetup::defaultPrinter();
        // A null printer means none is installed; the message replaces the setup dialog.
        if (!printer) {
            prompter().message(this, QStringLiteral("没有安装打印机；打印时可以选择打印到 PDF 文件。"));
            return true;
        }
        printersetup::runPrintSetup(this, *printer);
        return true;
    }
    case cmd::About: {
        CAboutDlg about(this);
        prompter().exec(about);
        return true;
    }
    case cmd::MoreHelp: {
        // The maker's page where one is set up; otherwise the help file's
        // own section on further help, never an address that goes nowhere.
        const QString page = QSettings().value(QStringLiteral("Help/MakerPage")).toString();
        if (!page.isEmpty())
            openPage(QUrl(page));
        else
            openHelp(QStringLiteral("more"));
        return true;
    }
    case cmd::Exit: close(); return true;
    default:
        // Ids Mru1 to Mru1+kRecentFiles-1 map to recent-list indexes 0 upward; for example, Mru1+2
        // opens entry 2.
        if (id >= cmd::Mru1 && id < cmd::Mru1 + cmd::kRecentFiles) {
            m_manager->openRecent(id - cmd::Mru1);
            return true;
        }
        return false;
    }
}

void CMainFrame::openHelp(const QString& section)
{
    // help.html lies beside the program in a build, in its data folder once installed.
    const QString dir = QCoreApplication::applicationDirPath();
    // The first path that exists is used. A non-empty section becomes the URL fragment, so "more"
    // gives help.html#more.
    for (const QString& candidate : {dir + QStringLiteral("/help.html"), dir + QStringLiteral("/../share/vemo/help.html")}) {
        if (QFileInfo::exists(candidate)) {
            QUrl url = QUrl::fromLocalFile(QFileInfo(candidate).absoluteFilePath());
            if (!section.isEmpty())
                url.setFragment(section);
            openPage(url);
            return;
        }
    }
    prompter().message(this, QStringLiteral("找不到帮助文件 help.html。"));
}

void CMainFrame::openPage(const QUrl& url)
{
    // The failure message names a local file by its native path and anything else by its full URL.
    if (!prompter().openUrl(url))
        prompter().message(this, QStringLiteral("无法打开“%1”：没有找到可以显示它的浏览器。")
                                     .arg(url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString()));
}

// ---------------------------------------------------------------------------
// Drops, context menu, closing

static QStringList droppedFiles(const QMimeData* mime)
{
    // Only local files count: URLs of other schemes are dropped, and null mime data gives an empty
    // list.
    QStringList paths;
    if (mime)
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering and moving both accept only when at least one local file is offered.
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QStringList paths = droppedFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    dropFiles(paths);
}

void CMainFrame::dropFiles(const QStringList& paths)
{
    // Outside a view the pictures go into the active project (a new one
    // when none is open); the view then applies the rule it shares with
    // every drop.
    const DroppedFiles sorted = sortDropped(paths);
    if (!sorted.imports.isEmpty()) {
        if (!activeView())
            onCommand(cmd::New);
        if (CVemoView* view = activeView()) {
            // The view receives the whole unsorted list, so any project files or refused files in
            // the same drop are left to the view, and the frame handles none of them.
            view->dropFiles(paths);
            return;
        }
    }
    if (!sorted.refused.isEmpty())
        prompter().message(this, refusedFilesText(sorted.refused));
    // Projects open one at a time in drop order; the manager brings an already open one to the
    // front.
    openProjects(sorted.projects);
}

void CMainFrame::openProjects(const QStringList& paths)
{
    for (const QString& path : paths)
        m_manager->openDocument(path);
}

// The walk goes from the target up through its parents. A menu bar, a menu, or a widget with
// kNoContextMenu set true anywhere on the way refuses; reaching the frame accepts. Widgets in
// other top-level windows are refused at once.
bool CMainFrame::wantsContextMenu(QWidget* target) const
{
    if (!target || target->window() != this)
        return false;
    for (QWidget* w = target; w; w = w->parentWidget()) {
        if (qobject_cast<QMenuBar*>(w) || qobject_cast<QMenu*>(w) || w->property(kNoContextMenu).toBool())
            return false;
        if (w == this)
            return true;
    }
    return false;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The press is still passed on, so the widget under the mouse receives it as well as the
        // menu popping up.
        if (mouse->button() == Qt::RightButton && wantsContextMenu(static_cast<QWidget*>(watched)))
            m_commands->contextMenu()->popup(QCursor::pos());
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // closeAll puts the save prompt to each changed project; a cancel there ignores the close
    // event, so the frame stays open.
    if (!m_manager->closeAll()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
