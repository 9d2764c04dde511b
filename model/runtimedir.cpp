/*
 * When XDG_RUNTIME_DIR is empty or unset, this sets it to a per-user folder under the temporary
 * folder that only the owner can read, write or enter.
 */
#include "model/runtimedir.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

void ensureRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QString dir = QDir::tempPath() + QStringLiteral("/vemo-runtime-") + QString::number(getuid());
    // If the folder cannot be made, the variable stays unset.
    if (!QDir().mkpath(dir))
        return;
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
}
