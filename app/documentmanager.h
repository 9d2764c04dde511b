#pragma once
// Open projects, their windows and their files: new, open, save, save as,
// save as template, close with the save prompt, further windows on a
// project, and the list of recently used files.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CVemoDoc;
class CVemoView;
class DiskGuard;
class QSettings;
class QWidget;

class DocumentManager : public QObject {
    Q_OBJECT
public:
    // Makes a window (child frame and view) for a project and shows it.
    using ViewFactory = std::function<CVemoView*(CVemoDoc*)>;

    explicit DocumentManager(QObject* parent = nullptr);
    ~DocumentManager() override;

    void setViewFactory(ViewFactory factory) { m_factory = std::move(factory); }
    // The owner of the questions the manager asks.
    void setDialogOwner(QWidget* owner);

    CVemoDoc* newDocument();
    // An already open project is brought to the front instead. Null when
    // the file was refused; a partly read file still opens.
    CVemoDoc* openDocument(const QString& path);
    // Asks for a project file and opens it.
    void openWithDialog();
    // Saving makes the project's current state its saved (clean) state.
    bool save(CVemoDoc* doc);
    bool saveAs(CVemoDoc* doc);
    void saveTemplate(CVemoDoc* doc);
    // Asks whether to save a changed project; false when the user cancels
    // or the save failed.
    bool saveModified(CVemoDoc* doc);
    // Closes every window of the project after the save prompt.
    bool closeDocument(CVemoDoc* doc);
    // Closes every project; false (nothing closed after that point) when
    // the user cancels a save prompt.
    bool closeAll();
    // Reads the project's file again in place of the open project (its
    // windows close and one opens on what the file holds now).
    void reload(CVemoDoc* doc);
    // Another window on the same project.
    CVemoView* newWindow(CVemoDoc* doc);

    // The child frame asks before it closes; the last window of a project
    // closes only after the save prompt.
    bool mayCloseView(CVemoView* view);

    QList<CVemoDoc*> documents() const;
    QList<CVemoView*> views(const CVemoDoc* doc) const;
    CVemoView* firstView(const CVemoDoc* doc) const;
    QString pathOf(const CVemoDoc* doc) const;
    QString titleOf(const CVemoDoc* doc) const;
    // Read only in part: its first save asks for a new name.
    bool isPartial(const CVemoDoc* doc) const;
    // The window title of one view: the project's title, numbered when the
    // project has several windows.
    QString windowTitle(const CVemoView* view) const;

    static constexpr int kRecentCount = 4;
    QStringList recentFiles() const;
    // Opens entry i of the recent list; a file that no longer opens leaves the list.
    void openRecent(int i);

Q_SIGNALS:
    void recentFilesChanged();
    void titlesChanged();
    void documentClosed(CVemoDoc* doc);

private:
    struct Entry;
    Entry* entryOf(const CVemoDoc* doc) const;
    CVemoView* attachView(Entry& entry);
    void viewGone(CVemoView* view);
    void addRecent(const QString& path);
    void removeRecent(const QString& path);
    void storeRecent(const QStringList& list);

    std::vector<std::unique_ptr<Entry>> m_entries;
    ViewFactory m_factory;
    QPointer<QWidget> m_owner;
    DiskGuard* m_guard = nullptr;
};
