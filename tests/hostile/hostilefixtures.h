#pragma once
// What the hostile-file tests share: files written into a test's folder,
// vemo-cli under an address-space cap, and a lowered pixel budget.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "tests/cli/cli_runner.h"

// Writes bytes to dir/name and returns the path.
QString writeFile(const QString& dir, const QString& name, const QByteArray& bytes);

// vemo-cli under prlimit --as=bytes.
CliResult runCapped(qint64 bytes, const QStringList& arguments);

// Lowers the pixel budget of this process and of the vemo-cli it starts.
class BudgetOf {
public:
    explicit BudgetOf(int megabytes);
    ~BudgetOf();
};
