#pragma once
// Every file the program writes goes through here: the bytes go to a
// temporary file beside the target, which replaces the target only once all
// of them are written. A failure (full disk, no permission, a writer that
// gives up) leaves the previous file as it was and no temporary behind.
//
// The temporary is named TARGET.vemo-part-XXXXXX and locked (flock) by its
// writer while it lives, so one left by a killed writer is known for what it
// is and removed by the next write of the same target.

#include <QFile>
#include <QString>

#include <functional>

// For writers that stream into the file over a longer time. Nothing reaches
// the target until commit() succeeds; destroying the file uncommitted
// discards what was written.
class AtomicFile : public QFile {
public:
    explicit AtomicFile(const QString& path);
    ~AtomicFile() override;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Write modes only; makes the temporary beside the target.
    bool open(OpenMode mode) override;
    // Flushes, syncs and renames over the target; false (target untouched,
    // temporary removed) when any of it fails or writing was cancelled.
    bool commit();
    // Makes the coming commit() fail, so the target stays as it was.
    void cancelWriting() { m_cancelled = true; }
    QString targetName() const { return m_target; }
    // The target's name, as QSaveFile gives it; the temporary's has its own call.
    QString fileName() const override { return m_target; }
    QString temporaryName() const { return m_temporary; }

    // Temporaries of writes to this target that no live writer holds: the
    // remains of a killed save. Returns how many were removed.
    static int removeStale(const QString& target);
    static QString temporaryPrefix(const QString& target);

private:
    void discard();
    QString m_target;
    QString m_temporary;
    bool m_cancelled = false;
};

// Opens the target, lets write fill it and commits when write returns true.
bool writeAtomically(const QString& path, const std::function<bool(QIODevice*)>& write);
