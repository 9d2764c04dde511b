/*
 * Builds error texts that add the file's native path and, when one can be seen, a cause, each on a
 * line of its own. The checks run in order and the first one that fails names the cause. For
 * saving, the order is the folder's existence, kind and write permission, then the file's
 * read-only state, then the disk. For opening, it is existence, kind, read permission and size.
 */
#include "ui/filemessages.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

QString withFile(const QString& message, const QString& path, const QString& cause)
{
    QString text = message + QStringLiteral("\n文件：") + QDir::toNativeSeparators(path);
    if (!cause.isEmpty())
        text += QStringLiteral("\n原因：") + cause;
    return text;
}

} // namespace

QString saveCause(const QString& path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists())
        return QStringLiteral("文件夹“%1”不存在").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (!folder.isDir())
        return QStringLiteral("“%1”不是文件夹").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (!folder.isWritable())
        return QStringLiteral("没有在此文件夹中写入的权限");
    if (file.exists() && !file.isWritable())
        return QStringLiteral("文件是只读的");
    // The disk is checked only when QStorageInfo finds a valid volume; otherwise it adds no cause.
    const QStorageInfo disk(folder.absoluteFilePath());
    if (disk.isValid() && disk.isReadOnly())
        return QStringLiteral("磁盘是只读的");
    // Less than 64 KiB free (65,536 bytes) is reported as a full disk.
    if (disk.isValid() && disk.bytesAvailable() < 64 * 1024)
        return QStringLiteral("磁盘已满");
    return QString();
}

QString openCause(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return QStringLiteral("文件不存在");
    if (file.isDir())
        return QStringLiteral("这是一个文件夹");
    if (!file.isReadable())
        return QStringLiteral("没有读取此文件的权限");
    if (file.size() == 0)
        return QStringLiteral("文件是空的");
    // A file that passes every check is taken as damaged, so openCause never returns empty. For
    // example, a 10-byte file is reported as damaged with its size of 10 bytes.
    return QStringLiteral("文件已损坏或不完整（共 %1 字节）").arg(file.size());
}

QString namingFile(const QString& message, const QString& path)
{
    return withFile(message, path, QString());
}

QString savingFailed(const QString& message, const QString& path)
{
    return withFile(message, path, saveCause(path));
}

QString openingFailed(const QString& message, const QString& path)
{
    return withFile(message, path, openCause(path));
}
