#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include "cli_runner.h"

namespace {

TEST(Cli, NewWritesTheSettings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("n.vmx");
    ASSERT_EQ(runCli({"new", path, "--width", "8.5", "--height", "11", "--lpi", "60", "--unit", "1"}).exitCode, 0);
    const QJsonObject info = runCli({"info", path}).json();
    EXPECT_DOUBLE_EQ(info["canvasWidth"].toDouble(), 8.5);
    EXPECT_DOUBLE_EQ(info["canvasHeight"].toDouble(), 11);
    EXPECT_DOUBLE_EQ(info["lpi"].toDouble(), 60);
    EXPECT_EQ(info["unit"].toInt(), 1);
    EXPECT_EQ(info["projectName"].toString(), "n.vmx");
    EXPECT_TRUE(info["layers"].toArray().isEmpty());

    ASSERT_EQ(runCli({"new", dir.filePath("plain.vmx")}).exitCode, 0);
    QFile f(dir.filePath("plain.vmx"));
    EXPECT_EQ(f.size(), 24);
}

TEST(Cli, DemoHasLayersAtSeveralDepthsAndAGroup)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("demo.vmx");
    ASSERT_EQ(runCli({"demo", path}).exitCode, 0);
    const CliResult r = runCli({"info", path});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonArray layers = r.json()["layers"].toArray();
    ASSERT_GE(layers.size(), 3);
    QSet<int> depths;
    bool group = false;
    for (const QJsonValue& v : layers) {
        const QJsonObject l = v.toObject();
        depths.insert(l["depth"].toInt());
        EXPECT_TRUE(l["leftImage"].isObject()) << l["name"].toString().toStdString();
        if (!l["subLayers"].toArray().isEmpty())
            group = true;
    }
    EXPECT_GE(depths.size(), 3);
    EXPECT_TRUE(group);
}

TEST(Cli, FailuresExitNonZeroWithAMessage)
{
    QTemporaryDir dir;
    QFile bad(dir.filePath("bad.vmx"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("VEMO1.11\0\0\xc0\x40\0\0\x10\x41\0\0\0\x42\0\0\0\0\x05\x00", 26);
    bad.close();

    const QList<QStringList> failing = {
        {"info", dir.filePath("missing.vmx")},
        {"info", dir.filePath("bad.vmx")},
        {"info", dir.filePath("picture.png")},
        {"info"},
        {"new", dir.filePath("x.vmx"), "--unit", "7"},
        {"new", dir.filePath("no/such/dir/x.vmx")},
        {"nonsense"},
    };
    for (const QStringList& args : failing) {
        const CliResult r = runCli(args);
        EXPECT_NE(r.exitCode, 0) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << args.join(' ').toStdString();
    }
    // A damaged file still shows the settings read before the damage.
    EXPECT_DOUBLE_EQ(runCli({"info", dir.filePath("bad.vmx")}).json()["canvasWidth"].toDouble(), 6.0);
}

TEST(Cli, EveryCommandHasHelp)
{
    const CliResult list = runCli({"--help"});
    ASSERT_EQ(list.exitCode, 0);
    const QList<QByteArray> lines = list.out.split('\n');
    int commands = 0;
    for (const QByteArray& line : lines) {
        if (!line.startsWith("  ") || line.trimmed().isEmpty())
            continue;
        const QString name = QString::fromUtf8(line.trimmed().split(' ').first());
        const CliResult help = runCli({name, "--help"});
        EXPECT_EQ(help.exitCode, 0) << name.toStdString();
        EXPECT_TRUE(help.out.startsWith("Usage: vemo-cli " + name.toUtf8() + " ")) << name.toStdString();
        ++commands;
    }
    EXPECT_GE(commands, 3);
}

} // namespace

namespace {

TEST(Cli, PsdShowsAndDumpsWhatTheReaderHandsOut)
{
    QTemporaryDir dir;
    const QString psd = QStringLiteral(VEMO_TEST_DATA "/psd/layers.psd");
    const CliResult r = runCli({"psd", psd, "--dump", dir.filePath("dump")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonObject info = r.json();
    EXPECT_EQ(info["status"].toInt(), 0);
    const QJsonArray layers = info["layers"].toArray();
    ASSERT_FALSE(layers.isEmpty());
    const QImage merged(dir.filePath("dump/merged.png"));
    EXPECT_EQ(merged.size(), QSize(info["width"].toInt(), info["height"].toInt()));
    for (const QJsonValue& v : layers) {
        const QJsonObject l = v.toObject();
        const QString file = dir.filePath(QStringLiteral("dump/layer_%1.png").arg(l["index"].toInt(), 3, 10, QLatin1Char('0')));
        EXPECT_EQ(QFile::exists(file), l["pixels"].toBool()) << l["name"].toString().toStdString();
    }
    QFile text(dir.filePath("not.psd"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text");
    text.close();
    const CliResult bad = runCli({"psd", dir.filePath("not.psd")});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_EQ(bad.json()["status"].toInt(), -10);
}

TEST(Cli, ImportedPsdExportsItsMergedPicture)
{
    QTemporaryDir dir;
    const QString psd = QStringLiteral(VEMO_TEST_DATA "/psd/layers.psd");
    const QString project = dir.filePath("p.vmx");
    ASSERT_EQ(runCli({"import", project, psd}).exitCode, 0);
    const QJsonObject info = runCli({"info", project}).json();
    const QJsonObject group = info["layers"].toArray().first().toObject();
    EXPECT_EQ(group["name"].toString(), "layers.psd");
    EXPECT_EQ(group["kind"].toInt(), 3);
    EXPECT_FALSE(group["subLayers"].toArray().isEmpty());

    ASSERT_EQ(runCli({"psd", psd, "--dump", dir.filePath("dump")}).exitCode, 0);
    ASSERT_EQ(runCli({"export", project, dir.filePath("left.png"), "--left", "--dpi", "300"}).exitCode, 0);
    const QImage merged = QImage(dir.filePath("dump/merged.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage left = QImage(dir.filePath("left.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(left.size(), merged.size());
    int compared = 0;
    for (int y = 0; y < merged.height(); y += 3)
        for (int x = 0; x < merged.width(); x += 3) {
            const QRgb m = merged.pixel(x, y), l = left.pixel(x, y);
            if (qAlpha(m) != 255)
                continue;
            ++compared;
            EXPECT_NEAR(qRed(l), qRed(m), 2) << x << "," << y;
            EXPECT_NEAR(qGreen(l), qGreen(m), 2) << x << "," << y;
            EXPECT_NEAR(qBlue(l), qBlue(m), 2) << x << "," << y;
        }
    EXPECT_GT(compared, 20);

    // A refused import writes nothing over the project.
    const QByteArray before = [&] { QFile f(project); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_NE(runCli({"import", project, dir.filePath("missing.png")}).exitCode, 0);
    QFile after(project);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

} // namespace
