// Hostile PSD files through vemo-cli under a memory cap, as a user's machine
// would meet them: each is handled with a message, never by running out.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

#include "cli_runner.h"

namespace {

constexpr qint64 kTwoGiB = qint64(2) << 30;

TEST(CliPsd, LayersClaimingGigabytesCostNothing)
{
    if (QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty())
        GTEST_SKIP() << "prlimit (util-linux) is not installed";
    VEMO_SKIP_CAPPED_RUNS();
    QTemporaryDir dir;
    const QString script = QStringLiteral(VEMO_TEST_DATA "/../psdreader/make_psd.py");
    ASSERT_EQ(std::system(("python3 '" + QFile::encodeName(script) + "' '" + QFile::encodeName(dir.path()) + "'").constData()), 0);
    // A 46000² and a 23000² layer of a few bytes of zlib data each, on an
    // 8 x 8 canvas.
    for (const char* name : {"huge_empty_layer.psd", "big_empty_layer.psd"}) {
        SCOPED_TRACE(name);
        const QString psd = dir.filePath(QString::fromLatin1(name));
        const CliResult shown = runCliCapped(kTwoGiB, {"psd", psd, "--dump", dir.filePath("dump")});
        ASSERT_EQ(shown.exitCode, 0) << shown.err.constData();
        const QJsonObject layer = shown.json()["layers"].toArray().at(0).toObject();
        EXPECT_FALSE(layer["pixels"].toBool());
        EXPECT_GE(layer["width"].toInt(), 23000);
        // No picture was even tried for it.
        EXPECT_FALSE(shown.err.contains("out of memory")) << shown.err.constData();

        const QString project = dir.filePath("p.vmx");
        QFile::remove(project);
        // Imported empty and named in the message; what was imported is saved.
        const CliResult imported = runCliCapped(kTwoGiB, {"import", project, psd});
        EXPECT_EQ(imported.exitCode, 1) << imported.err.constData();
        EXPECT_TRUE(imported.err.contains("bomb")) << imported.err.constData();
        EXPECT_FALSE(imported.err.contains("out of memory")) << imported.err.constData();
        const QJsonObject info = runCli({"info", project}).json();
        const QJsonObject sub = info["layers"].toArray().at(0).toObject()["subLayers"].toArray().at(0).toObject();
        EXPECT_EQ(sub["name"].toString(), "bomb");
    }
}

} // namespace
