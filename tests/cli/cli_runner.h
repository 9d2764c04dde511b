#pragma once
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

struct CliResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QJsonObject json() const;
};

// Runs any program and waits for it (two minutes at most).
CliResult runProgram(const QString& program, const QStringList& arguments, const QString& workDir = QString());
// Runs vemo-cli with the arguments and waits for it.
CliResult runCli(const QStringList& arguments);
// The same, started in the folder workDir (for relative paths).
CliResult runCliIn(const QString& workDir, const QStringList& arguments);
// The same under prlimit --as=bytes: the address space a run may take.
CliResult runCliCapped(qint64 bytes, const QStringList& arguments);

// An address-space cap leaves no room for AddressSanitizer's shadow memory:
// capped runs are skipped in a sanitizer build, whose own checks stand in.
#if defined(__SANITIZE_ADDRESS__)
#define VEMO_SKIP_CAPPED_RUNS() GTEST_SKIP() << "address-space caps cannot hold a sanitizer build"
#else
#define VEMO_SKIP_CAPPED_RUNS() (void)0
#endif
