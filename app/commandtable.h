#pragma once
// One table for the program's commands: the two main menus, the context
// menu, the tool bar, the accelerators and the status prompts. Every menu
// item, button and key becomes a QAction that reports its command id;
// the main frame routes the id to whoever handles it.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

class CommandTable : public QObject {
    Q_OBJECT
public:
    // Which of the two main menus: 128 while no project window is active,
    // 129 while one is.
    enum MenuId { FrameMenu = 128, ProjectMenu = 129 };

    explicit CommandTable(QWidget* owner);

    // The popups of a main menu, created once and kept.
    const QList<QMenu*>& menus(MenuId id);
    // Context menu 139.
    QMenu* contextMenu();
    void fillToolBar(QToolBar* bar);
    // Accelerators 128. Keys that belong to the view work while the focus
    // is inside viewArea; the others anywhere in the window.
    void installAccelerators(QWidget* window, QWidget* viewArea);

    // The recent-file placeholder of each file menu (disabled "最近的文件").
    const QList<QAction*>& recentPlaceholders() const { return m_recentPlaceholders; }

    QList<QAction*> actions(int id) const { return m_actions.value(id); }
    void setEnabled(int id, bool enabled);

    // 左视图 / 右视图 / 红蓝视图: one checkable action each, shared by the
    // edit menu and the tool bar, exclusive within the group. Nothing is
    // checked while no project window is active.
    QActionGroup* viewModes() const { return m_viewModes; }
    // Checks the action of a view-mode command; 0 checks none.
    void showViewMode(int id);

    // Status line and tool tip of a command (empty when it has none).
    static QString statusPrompt(int id);
    static QString toolTip(int id);

Q_SIGNALS:
    void triggered(int id);

private:
    QAction* makeAction(int id, const QString& text, QObject* parent);
    QMenu* buildPopup(const struct MenuEntry*& entry, QWidget* parent);
    QAction* viewModeAction(int id);

    QWidget* m_owner;
    QHash<int, QList<QMenu*>> m_menus;
    QMenu* m_context = nullptr;
    QHash<int, QList<QAction*>> m_actions;
    QList<QAction*> m_recentPlaceholders;
    QActionGroup* m_viewModes = nullptr;
};
