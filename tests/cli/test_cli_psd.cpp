// Hostile PSD files through vemo-cli under a memory cap, as a user's machine
// would meet them: each is handled with a message, never by running out.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

#include "cli_runner.h"

namespace {

// vemo-cli under prlimit --as=2G; exit code -1 when it did not end normally.
CliResult runCapped(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("prlimit"), QStringList{QStringLiteral("--as=2147483648"), QStringLiteral(VEMO_CLI)} + arguments);
    CliResult r;
    if (!process.waitForFinished(120000))
        return r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

TEST(CliPsd, LayersClaimingGigabytesCostNothing)
{
    if (QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty())
        GTEST_SKIP() << "prlimit (util-linux) is not installed";
    QTemporaryDir dir;
    const QString script = QStringLiteral(VEMO_TEST_DATA "/../psdreader/make_psd.py");
    ASSERT_EQ(std::system(("python3 '" + QFile::encodeName(script) + "' '" + QFile::encodeName(dir.path()) + "'").constData()), 0);
    // A 46000² and a 23000² layer of a few bytes of zlib data each, on an
    // 8 x 8 canvas.
    for (const char* name : {"huge_empty_layer.psd", "big_empty_layer.psd"}) {
        SCOPED_TRACE(name);
        const QString psd = dir.filePath(QString::fromLatin1(name));
        const CliResult shown = runCapped({"psd", psd, "--dump", dir.filePath("dump")});
        ASSERT_EQ(shown.exitCode, 0) << shown.err.constData();
        const QJsonObject layer = shown.json()["layers"].toArray().at(0).toObject();
        EXPECT_FALSE(layer["pixels"].toBool());
        EXPECT_GE(layer["width"].toInt(), 23000);
        // No picture was even tried for it.
        EXPECT_FALSE(shown.err.contains("out of memory")) << shown.err.constData();

        const QString project = dir.filePath("p.vmx");
        QFile::remove(project);
        // Imported empty and named in the message; what was imported is saved.
        const CliResult imported = runCapped({"import", project, psd});
        EXPECT_EQ(imported.exitCode, 1) << imported.err.constData();
        EXPECT_TRUE(imported.err.contains("bomb")) << imported.err.constData();
        EXPECT_FALSE(imported.err.contains("out of memory")) << imported.err.constData();
        const QJsonObject info = runCli({"info", project}).json();
        const QJsonObject sub = info["layers"].toArray().at(0).toObject()["subLayers"].toArray().at(0).toObject();
        EXPECT_EQ(sub["name"].toString(), "bomb");
    }
}

} // namespace
