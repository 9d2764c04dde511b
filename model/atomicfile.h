#pragma once
// Every file the program writes goes through here: the bytes go to a
// temporary file beside the target, which replaces the target only once all
// of them are written. A failure (full disk, no permission, a writer that
// gives up) leaves the previous file as it was and no temporary behind.

#include <QSaveFile>
#include <QString>

#include <functional>

// For writers that stream into the file over a longer time. Nothing reaches
// the target until commit() succeeds; destroying the file uncommitted
// discards what was written.
class AtomicFile : public QSaveFile {
public:
    explicit AtomicFile(const QString& path);
    // QSaveFile::commit() misses a failure to write out the last buffered
    // bytes (a small file on a full disk is renamed into place empty), so
    // they are flushed and checked first.
    bool commit();
};

// Opens the target, lets write fill it and commits when write returns true.
bool writeAtomically(const QString& path, const std::function<bool(QIODevice*)>& write);
