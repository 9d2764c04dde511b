#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

struct CliResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QJsonObject json() const;
};

// Runs vemo-cli with the arguments and waits for it.
CliResult runCli(const QStringList& arguments);
