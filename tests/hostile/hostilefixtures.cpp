/*
 * Writes test files, runs vemo-cli under prlimit's address-space cap, and sets
 * VEMO_PIXEL_BUDGET_MB only while a BudgetOf lives.
 */
#include "hostilefixtures.h"

#include <QDir>
#include <QFile>

QString writeFile(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    // Returns an empty path on a failed open or a short write.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

CliResult runCapped(qint64 bytes, const QStringList& arguments)
{
    return runProgram(QStringLiteral("prlimit"),
                      QStringList{QStringLiteral("--as=%1").arg(bytes), QStringLiteral(VEMO_CLI)} + arguments);
}

BudgetOf::BudgetOf(int megabytes) { qputenv("VEMO_PIXEL_BUDGET_MB", QByteArray::number(megabytes)); }
BudgetOf::~BudgetOf() { qunsetenv("VEMO_PIXEL_BUDGET_MB"); }
