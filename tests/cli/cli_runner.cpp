/*
 * Runs a program as a child process, waits up to 120 seconds, and returns its exit code with both
 * output streams; runCli and runCliIn run the VEMO_CLI binary, and runCliCapped runs it through
 * prlimit with an address-space cap.
 */
#include "cli_runner.h"

#include <QJsonDocument>
#include <QProcess>

QJsonObject CliResult::json() const
{
    return QJsonDocument::fromJson(out).object();
}

CliResult runProgram(const QString& program, const QStringList& arguments, const QString& workDir)
{
    QProcess process;
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, arguments);
    CliResult r;
    // On a timeout the result keeps exitCode -1 and empty output; a run that crashes also reports
    // -1.
    if (!process.waitForFinished(120000))
        return r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

CliResult runCli(const QStringList& arguments)
{
    return runCliIn(QString(), arguments);
}

CliResult runCliIn(const QString& workDir, const QStringList& arguments)
{
    return runProgram(QStringLiteral(VEMO_CLI), arguments, workDir);
}

CliResult runCliCapped(qint64 bytes, const QStringList& arguments)
{
    return runProgram(QStringLiteral("prlimit"),
                      QStringList{QStringLiteral("--as=%1").arg(bytes), QStringLiteral(VEMO_CLI)} + arguments);
}
