#include "model/atomicfile.h"

AtomicFile::AtomicFile(const QString& path) : QSaveFile(path)
{
    // Writing in place when the folder refuses a temporary file would bring
    // back the truncated files this class exists to prevent.
    setDirectWriteFallback(false);
}

bool AtomicFile::commit()
{
    if (!isOpen())
        return false;
    if (!flush() || error() != QFileDevice::NoError) {
        cancelWriting();
        QSaveFile::commit();   // removes the temporary file
        return false;
    }
    return QSaveFile::commit();
}

bool writeAtomically(const QString& path, const std::function<bool(QIODevice*)>& write)
{
    AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!write(&file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
