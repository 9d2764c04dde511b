/*
 * Keeps one shared notifier for the whole program; announceWritten sends the saved-file text with
 * the path in native separators.
 */
#include "ui/statusnotice.h"

#include <QDir>

StatusNotice& StatusNotice::instance()
{
    static StatusNotice notice;
    return notice;
}

void announceWritten(const QString& path)
{
    StatusNotice::instance().announce(QStringLiteral("已保存到 %1").arg(QDir::toNativeSeparators(path)));
}
