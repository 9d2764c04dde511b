/*
 * Guards open projects against changes made on disk by others. Each tracked project keeps a stat
 * stamp (size, nanosecond mtime, inode, device) taken when read or saved. Watcher events restart a
 * short timer, and the sweep then compares current stamps and offers a reload. A save takes the
 * project lock and, when asked to, checks the stamp first and offers reload, overwrite or cancel,
 * releasing the lock while the question is open. A successful save re-tracks the file so its new
 * stamp becomes the known one.
 */
#include "app/diskguard.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "ui/prompter.h"
#include "model/projectlock.h"
#include "model/vemodoc.h"

DiskGuard::DiskGuard(QObject* parent) : QObject(parent)
{
    // Single-shot and restarted by every event, so checkAll runs once, 300 ms after the last event
    // of a burst.
    m_settle.setSingleShot(true);
    m_settle.setInterval(300);
    connect(&m_settle, &QTimer::timeout, this, &DiskGuard::checkAll);
    // A save by rename replaces the file: its old watch ends with it, so
    // the folder is watched too and the file's watch renewed.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
}

void DiskGuard::setDialogOwner(QWidget* owner) { m_owner = owner; }

// A failed stat gives a stamp with exists false and every field zero.
DiskGuard::Stamp DiskGuard::stampOf(const QString& path)
{
    struct stat st {};
    Stamp s;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.size = st.st_size;
    // A whole-nanosecond mtime: 2 s and 5 ns gives 2000000005.
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // Inode and device make a file replaced by rename count as changed even when its size and time
    // match.
    s.inode = qint64(st.st_ino);
    s.device = qint64(st.st_dev);
    return s;
}

DiskGuard::Tracked* DiskGuard::find(const CVemoDoc* doc)
{
    for (Tracked& t : m_tracked)
        if (t.doc == doc)
            return &t;
    return nullptr;
}

void DiskGuard::watch(const QString& path)
{
    // A missing file cannot be watched; its folder watch still sees it come back, and checkAll
    // calls watch again.
    if (QFileInfo::exists(path) && !m_watcher.files().contains(path))
        m_watcher.addPath(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (!m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
}

void DiskGuard::track(const CVemoDoc* doc, const QString& path)
{
    Tracked* t = find(doc);
    if (!t) {
        m_tracked.push_back({doc, path, {}, {}});
        t = &m_tracked.back();
    }
    t->path = path;
    t->known = stampOf(path);
    t->declined = {};
    watch(path);
}

void DiskGuard::forget(const CVemoDoc* doc)
{
    for (auto it = m_tracked.begin(); it != m_tracked.end(); ++it)
        if (it->doc == doc) {
            m_tracked.erase(it);
            return;
        }
}

bool DiskGuard::changedOnDisk(const CVemoDoc* doc) const
{
    for (const Tracked& t : m_tracked)
        if (t.doc == doc) {
            const Stamp now = stampOf(t.path);
            // A file removed meanwhile holds nothing a save could lose.
            return now.exists && now != t.known;
        }
    return false;
}

void DiskGuard::checkAll()
{
    // A prompt already open must not be stacked with another when the timer fires again meanwhile.
    if (m_asking)
        return;
    for (size_t i = 0; i < m_tracked.size(); ++i) {
        Tracked& t = m_tracked[i];
        watch(t.path);
        const Stamp now = stampOf(t.path);
        // Missing files are skipped, as are files unchanged since read or saved and changes
        // already declined.
        if (!now.exists || now == t.known || now == t.declined)
            continue;
        auto* doc = const_cast<CVemoDoc*>(t.doc);
        QString text = QString::fromUtf8(diskText::kChangedWhileOpen).arg(QFileInfo(t.path).fileName());
        if (doc->changed)
            text += QString::fromUtf8(diskText::kUnsavedLost);
        m_asking = true;
        const bool reload = prompter().askYesNo(m_owner, text);
        m_asking = false;
        // The list may have changed while the question was open.
        Tracked* still = find(doc);
        // The project was closed while the question was open; t may be invalid, so the sweep
        // stops.
        if (!still)
            return;
        if (reload) {
            Q_EMIT reloadRequested(doc);
            return;
        }
        // Only this exact stamp is declined; a later change differs from it and is offered again.
        still->declined = now;
    }
}

DiskGuard::Outcome DiskGuard::save(CVemoDoc& doc, const QString& path, bool askIfChanged, SaveResult* result)
{
    ProjectLock lock;
    auto busy = [&] {
        *result = {false, QString::fromUtf8(lockText::kBusy)};
        return Outcome::Failed;
    };
    // The lock wait is bounded by kLockWaitMs; a holder that stays too long makes the save fail
    // with the busy message.
    if (!lock.acquire(path, kLockWaitMs))
        return busy();
    if (askIfChanged && changedOnDisk(&doc)) {
        // No writer is kept waiting while the user thinks.
        lock.release();
        m_asking = true;
        const Prompter::Answer answer = prompter().askChoice(
            m_owner, QString::fromUtf8(diskText::kChangedBeforeSave).arg(QFileInfo(path).fileName()),
            QString::fromUtf8(diskText::kReload), QString::fromUtf8(diskText::kOverwrite),
            QString::fromUtf8(diskText::kCancel));
        m_asking = false;
        // Yes is the first choice (重新载入) and Cancel the third; any other answer (覆盖) goes on to
        // retake the lock and overwrite.
        if (answer == Prompter::Answer::Yes)
            return Outcome::Reload;
        if (answer == Prompter::Answer::Cancel)
            return Outcome::Cancelled;
        if (!lock.acquire(path, kLockWaitMs))
            return busy();
    }
    *result = saveProject(doc, path);
    if (!result->ok)
        return Outcome::Failed;
    // Re-tracking makes the just-written file the known version, so this save is not reported as a
    // change.
    track(&doc, path);
    return Outcome::Saved;
}
