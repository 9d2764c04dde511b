#include "hostilefixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>

QString writeFile(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

CliResult runCapped(qint64 bytes, const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("prlimit"),
                  QStringList{QStringLiteral("--as=%1").arg(bytes), QStringLiteral(VEMO_CLI)} + arguments);
    CliResult r;
    if (!process.waitForFinished(120000))
        return r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

BudgetOf::BudgetOf(int megabytes) { qputenv("VEMO_PIXEL_BUDGET_MB", QByteArray::number(megabytes)); }
BudgetOf::~BudgetOf() { qunsetenv("VEMO_PIXEL_BUDGET_MB"); }
