#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tests/cli/cli_runner.h"

namespace {

int cli(const QStringList& arguments) { return runCli(arguments).exitCode; }

TEST(CliFrames, WritesFramesAndTheLayerPositions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString demo = dir.filePath(QStringLiteral("demo.vmx"));
    ASSERT_EQ(cli({"demo", demo}), 0);
    const QString out = dir.filePath(QStringLiteral("frames"));
    ASSERT_EQ(cli({"frames", demo, out}), 0);

    for (int k = 0; k < 15; ++k) {
        const QString name = QStringLiteral("%1/frame_%2.png").arg(out).arg(k, 2, 10, QLatin1Char('0'));
        QImageReader reader(name);
        EXPECT_EQ(reader.size(), QSize(400, 600)) << name.toStdString();
    }
    EXPECT_FALSE(QFile::exists(out + "/frame_15.png"));

    QFile file(out + "/frames.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(json["count"].toInt(), 15);
    EXPECT_EQ(json["width"].toInt(), 400);
    EXPECT_EQ(json["height"].toInt(), 600);
    const QJsonArray layers = json["layers"].toArray();
    // The demo's group is invisible and has two sub-layers: sky, far and near
    // hills, two balls, the title.
    ASSERT_EQ(layers.size(), 6);
    for (const QJsonValue& v : layers) {
        const QJsonObject layer = v.toObject();
        const QJsonArray xs = layer["x"].toArray();
        ASSERT_EQ(xs.size(), 15);
        const double shift = layer["depth"].toInt() * 6.0 / 200.0;
        EXPECT_NEAR(xs[14].toDouble() - xs[0].toDouble(), shift, 1e-5) << layer["name"].toString().toStdString();
        EXPECT_NEAR(xs[7].toDouble() - xs[0].toDouble(), shift / 2, 1e-5);
    }

    ASSERT_EQ(cli({"frames", demo, dir.filePath("three"), "--count", "3"}), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("three/frame_02.png")));
    EXPECT_FALSE(QFile::exists(dir.filePath("three/frame_03.png")));
    EXPECT_EQ(cli({"frames", demo, dir.filePath("bad"), "--count", "x"}), 2);
}

} // namespace
