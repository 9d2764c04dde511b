/*
 * Owns the open projects: each entry holds a document, its path, title, partial flag and the views
 * showing it. A factory makes the views. An entry lives until its last view reports destruction,
 * after which documentClosed also makes the DiskGuard forget it. Loading, saving, closing with a
 * save prompt, reloading after an outside change and a recent-file list kept in QSettings are
 * built on those entries.
 */
#include "app/documentmanager.h"

#include <QFileInfo>
#include <QSettings>
#include <QUndoStack>

#include "app/diskguard.h"
#include "ui/filemessages.h"
#include "ui/prompter.h"
#include "ui/statusnotice.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"
#include "view/vemoview.h"

namespace {

const char* const kRecentGroup = "Recent File List";
// Dialog filter in the form "description|pattern|"; openWithDialog appends an all-files pair.
const char* const kProjectFilter = "Vemo 项目文件 (*.vmx)|*.vmx|";

// The model's message, or the general one with the file and its cause.
QString saveFailure(const SaveResult& result, const QString& path)
{
    // A specific message from the model is shown as it is; an empty or generic one is replaced by
    // the generic text combined with the path.
    if (!result.message.isEmpty() && result.message != QString::fromUtf8(fileText::kSaveError))
        return result.message;
    return savingFailed(QString::fromUtf8(fileText::kSaveError), path);
}
const char* const kPartialMark = "（不完整）";

QString absolute(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

struct DocumentManager::Entry {
    std::unique_ptr<CVemoDoc> doc;
    QString path;
    QString title;
    QList<QPointer<CVemoView>> views;
    bool closing = false;   // the save prompt has been answered
    // Read only in part: saving it under its own name would replace the
    // damaged original with what was read of it.
    bool partial = false;
};

DocumentManager::DocumentManager(QObject* parent) : QObject(parent), m_guard(new DiskGuard(this))
{
    // documentClosed reaching forget makes a closed project leave DiskGuard's list.
    connect(m_guard, &DiskGuard::reloadRequested, this, &DocumentManager::reload);
    connect(this, &DocumentManager::documentClosed, m_guard, &DiskGuard::forget);
}

void DocumentManager::setDialogOwner(QWidget* owner)
{
    m_owner = owner;
    m_guard->setDialogOwner(owner);
}

void DocumentManager::reload(CVemoDoc* doc)
{
    Entry* e = entryOf(doc);
    if (!e || e->path.isEmpty())
        return;
    const QString path = e->path;
    // What the user chose to give up is not asked about again, and the
    // closing windows must not be found under the path reopened.
    doc->undoStack()->setClean();
    doc->changed = 0;
    e->path.clear();
    closeDocument(doc);
    openDocument(path);
}

DocumentManager::~DocumentManager()
{
    // Views still open belong to windows that die with the frame; they must
    // not find their project gone before them.
    for (auto& e : m_entries)
        for (const QPointer<CVemoView>& v : e->views)
            if (v)
                disconnect(v, nullptr, this, nullptr);
}

DocumentManager::Entry* DocumentManager::entryOf(const CVemoDoc* doc) const
{
    for (const auto& e : m_entries)
        if (e->doc.get() == doc)
            return e.get();
    return nullptr;
}

QList<CVemoDoc*> DocumentManager::documents() const
{
    QList<CVemoDoc*> out;
    for (const auto& e : m_entries)
        out << e->doc.get();
    return out;
}

QList<CVemoView*> DocumentManager::views(const CVemoDoc* doc) const
{
    QList<CVemoView*> out;
    if (const Entry* e = entryOf(doc))
        for (const QPointer<CVemoView>& v : e->views)
            if (v)
                out << v;
    return out;
}

CVemoView* DocumentManager::firstView(const CVemoDoc* doc) const
{
    const QList<CVemoView*> all = views(doc);
    return all.isEmpty() ? nullptr : all.first();
}

QString DocumentManager::pathOf(const CVemoDoc* doc) const
{
    const Entry* e = entryOf(doc);
    return e ? e->path : QString();
}

QString DocumentManager::titleOf(const CVemoDoc* doc) const
{
    const Entry* e = entryOf(doc);
    return e ? e->title : QString();
}

bool DocumentManager::isPartial(const CVemoDoc* doc) const
{
    const Entry* e = entryOf(doc);
    return e && e->partial;
}

QString DocumentManager::windowTitle(const CVemoView* view) const
{
    const Entry* e = view ? entryOf(view->document()) : nullptr;
    if (!e)
        return QString();
    const QList<CVemoView*> all = views(e->doc.get());
    // A lone view shows the bare title; with several, each gets its 1-based position: the second
    // of two views of "a.vmx" shows "a.vmx:2".
    if (all.size() < 2)
        return e->title;
    return QStringLiteral("%1:%2").arg(e->title).arg(all.indexOf(const_cast<CVemoView*>(view)) + 1);
}

CVemoView* DocumentManager::attachView(Entry& entry)
{
    // Without a factory or a view, callers undo the entry they pushed.
    if (!m_factory)
        return nullptr;
    CVemoView* view = m_factory(entry.doc.get());
    if (!view)
        return nullptr;
    entry.views.append(view);
    connect(view, &CVemoView::viewDestroyed, this, &DocumentManager::viewGone);
    Q_EMIT titlesChanged();
    return view;
}

void DocumentManager::viewGone(CVemoView* view)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        Entry& e = **it;
        if (!e.views.contains(view))
            continue;
        e.views.removeAll(view);
        // Also drops pointers to views already destroyed.
        e.views.removeAll(QPointer<CVemoView>());
        if (e.views.isEmpty()) {
            // Moved out first so the document still exists while documentClosed is emitted; it is
            // deleted when gone leaves scope.
            std::unique_ptr<Entry> gone = std::move(*it);
            m_entries.erase(it);
            Q_EMIT documentClosed(gone->doc.get());
        }
        Q_EMIT titlesChanged();
        return;
    }
}

CVemoDoc* DocumentManager::newDocument()
{
    auto entry = std::make_unique<Entry>();
    entry->doc = std::make_unique<CVemoDoc>();
    entry->doc->onNewDocument();
    entry->title = CVemoDoc::kNewProjectName;
    Entry& e = *entry;
    m_entries.push_back(std::move(entry));
    if (!attachView(e)) {
        m_entries.pop_back();
        return nullptr;
    }
    return e.doc.get();
}

CVemoDoc* DocumentManager::openDocument(const QString& given)
{
    const QString path = absolute(given);
    // Paths are compared in absolute form, so a project already open is only brought forward and
    // its document returned.
    for (const auto& e : m_entries) {
        if (e->path == path) {
            if (CVemoView* v = firstView(e->doc.get())) {
                v->window()->activateWindow();
                v->setFocus();
            }
            return e->doc.get();
        }
    }
    auto entry = std::make_unique<Entry>();
    entry->doc = std::make_unique<CVemoDoc>();
    const LoadResult result = entry->doc->onOpenDocument(path);
    // The open-error and version messages get the path added; any other message is shown as it is.
    // A message can come with a successful open, as for a partial read.
    if (result.message == QString::fromUtf8(fileText::kOpenError))
        prompter().message(m_owner, openingFailed(result.message, path));
    else if (result.message == QString::fromUtf8(fileText::kBadVersion))
        prompter().message(m_owner, namingFile(result.message, path));
    else if (!result.message.isEmpty())
        prompter().message(m_owner, result.message);
    if (!result.opened)
        return nullptr;
    entry->path = path;
    // A partial read opens with a marked title but gets no afterLoad and no recent-file entry; it
    // is still tracked on disk.
    entry->partial = !result.complete;
    entry->title = QFileInfo(path).fileName() + (entry->partial ? QString::fromUtf8(kPartialMark) : QString());
    Entry& e = *entry;
    m_entries.push_back(std::move(entry));
    CVemoView* view = attachView(e);
    if (!view) {
        m_entries.pop_back();
        return nullptr;
    }
    m_guard->track(e.doc.get(), path);
    if (result.complete) {
        view->afterLoad(true);
        addRecent(path);
    }
    return e.doc.get();
}

void DocumentManager::openWithDialog()
{
    FileDialogSpec spec;
    spec.filter = QString::fromUtf8(kProjectFilter) + QStringLiteral("所有文件(*.*)|*|");
    spec.defaultSuffix = QStringLiteral("vmx");
    const QStringList paths = prompter().openFiles(m_owner, spec);
    if (!paths.isEmpty())
        openDocument(paths.first());
}

bool DocumentManager::save(CVemoDoc* doc)
{
    Entry* e = entryOf(doc);
    if (!e)
        return false;
    // A partial project is never written under its own name; Save becomes Save As.
    if (e->path.isEmpty() || e->partial)
        return saveAs(doc);
    SaveResult result;
    switch (m_guard->save(*doc, e->path, true, &result)) {
    // A Failed outcome falls through and is reported by the !result.ok test.
    case DiskGuard::Outcome::Reload: reload(doc); return false;
    case DiskGuard::Outcome::Cancelled: return false;
    default: break;
    }
    if (!result.ok) {
        prompter().message(m_owner, saveFailure(result, e->path));
        return false;
    }
    // The project did not change: the window keeps its zoom and place.
    doc->undoStack()->setClean();
    announceWritten(e->path);
    return true;
}

bool DocumentManager::saveAs(CVemoDoc* doc)
{
    Entry* e = entryOf(doc);
    if (!e)
        return false;
    FileDialogSpec spec;
    spec.filter = QString::fromUtf8(kProjectFilter);
    spec.defaultSuffix = QStringLiteral("vmx");
    spec.initialName = e->path.isEmpty() ? e->title : e->path;
    if (e->partial)
        spec.initialName = QString();
    const QString chosen = prompter().saveFile(m_owner, spec);
    if (chosen.isEmpty())
        return false;
    const QString path = absolute(chosen);
    SaveResult result;
    // Written to a place the user chose, with no changed-on-disk question, so result alone tells
    // success.
    m_guard->save(*doc, path, false, &result);
    if (!result.ok) {
        prompter().message(m_owner, saveFailure(result, path));
        return false;
    }
    doc->undoStack()->setClean();
    e->path = path;
    e->partial = false;
    e->title = QFileInfo(path).fileName();
    // The project's own name follows the new file.
    doc->projectName = fileNameOf(path);
    addRecent(path);
    announceWritten(path);
    Q_EMIT titlesChanged();
    return true;
}

void DocumentManager::saveTemplate(CVemoDoc* doc)
{
    if (!doc)
        return;
    FileDialogSpec spec;
    spec.filter = QStringLiteral("模版文件(*.vmt)|*.vmt|");
    spec.defaultSuffix = QStringLiteral("vmt");
    const QString path = prompter().saveFile(m_owner, spec);
    if (path.isEmpty())
        return;
    const SaveResult result = ::saveTemplate(*doc, path);
    if (!result.ok)
        prompter().message(m_owner, saveFailure(result, path));
    else
        announceWritten(path);
}

bool DocumentManager::saveModified(CVemoDoc* doc)
{
    Entry* e = entryOf(doc);
    // Unknown or unchanged documents need no question and may close.
    if (!e || !doc->changed)
        return true;
    switch (prompter().askYesNoCancel(m_owner, QStringLiteral("是否保存对 %1 的更改？").arg(e->title))) {
    case Prompter::Answer::Yes: return save(doc);
    case Prompter::Answer::No: return true;
    case Prompter::Answer::Cancel: return false;
    }
    return false;
}

bool DocumentManager::closeDocument(CVemoDoc* doc)
{
    Entry* e = entryOf(doc);
    if (!e)
        return true;
    if (!saveModified(doc))
        return false;
    // With closing set, each frame's closeEvent passes mayCloseView without asking again.
    e->closing = true;
    // Closing the last window destroys the entry; take the list first.
    const QList<CVemoView*> all = views(doc);
    for (CVemoView* v : all) {
        v->quietFocus = 1;
        if (QWidget* frame = v->parentWidget()) {
            // Climbs from the view to its MDI subwindow (or top-level window) and closes that, so
            // the frame's own close handling runs.
            while (frame->parentWidget() && !frame->isWindow() && !frame->inherits("QMdiSubWindow"))
                frame = frame->parentWidget();
            frame->close();
        }
    }
    return true;
}

bool DocumentManager::closeAll()
{
    // Stops at the first project whose save prompt is cancelled; projects already closed stay
    // closed.
    for (CVemoDoc* doc : documents())
        if (!closeDocument(doc))
            return false;
    return true;
}

CVemoView* DocumentManager::newWindow(CVemoDoc* doc)
{
    Entry* e = entryOf(doc);
    if (!e)
        return nullptr;
    CVemoView* view = attachView(*e);
    // The new view lays out its canvas and recomposes only when LayoutCanvas reports true.
    if (view && view->LayoutCanvas(true))
        view->Recompose();
    return view;
}

bool DocumentManager::mayCloseView(CVemoView* view)
{
    Entry* e = view ? entryOf(view->document()) : nullptr;
    // Only closing the last view of a project asks to save; other views close freely.
    if (!e || e->closing || views(e->doc.get()).size() > 1)
        return true;
    if (!saveModified(e->doc.get()))
        return false;
    e->closing = true;
    return true;
}

// ---------------------------------------------------------------------------
// Recent files

QStringList DocumentManager::recentFiles() const
{
    QSettings settings;
    settings.beginGroup(QString::fromUtf8(kRecentGroup));
    QStringList list;
    // Keys File1 up to kRecentCount; empty values are skipped, so the list has no gaps.
    for (int i = 1; i <= kRecentCount; ++i) {
        const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!path.isEmpty())
            list << path;
    }
    return list;
}

void DocumentManager::storeRecent(const QStringList& list)
{
    QSettings settings;
    settings.beginGroup(QString::fromUtf8(kRecentGroup));
    for (int i = 1; i <= kRecentCount; ++i) {
        const QString key = QStringLiteral("File%1").arg(i);
        // Keys beyond the list are removed so no stale entry stays behind.
        if (i <= list.size())
            settings.setValue(key, list[i - 1]);
        else
            settings.remove(key);
    }
    Q_EMIT recentFilesChanged();
}

void DocumentManager::addRecent(const QString& path)
{
    QStringList list = recentFiles();
    // A path already listed moves to the front instead of appearing twice; the oldest entries fall
    // off the end.
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > kRecentCount)
        list.removeLast();
    storeRecent(list);
}

void DocumentManager::removeRecent(const QString& path)
{
    QStringList list = recentFiles();
    list.removeAll(path);
    storeRecent(list);
}

void DocumentManager::openRecent(int i)
{
    const QStringList list = recentFiles();
    if (i < 0 || i >= list.size())
        return;
    const QString path = list[i];
    // A recent file that no longer opens is dropped from the list.
    if (!openDocument(path))
        removeRecent(path);
}
