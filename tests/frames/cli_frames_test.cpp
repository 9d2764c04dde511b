#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "model/projectfile.h"
#include "tests/cli/cli_runner.h"
#include "tests/view/testlayers.h"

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

TEST(CliFrames, FramesShowPairsBySideAndOwnersBehindTheirSubLayers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CVemoDoc doc;
    doc.canvasWidth = 2;
    doc.canvasHeight = 1;
    // A stereo pair on the left half, red for the left eye, blue for the right.
    Layer* pair = testlayers::add(doc, "pair", {0, 0, 1, 1}, testlayers::solid(4, 4, 0xFFFF0000u), 0, LayerKind::Pair);
    pair->rightImage = testlayers::solid(4, 4, 0xFF0000FFu);
    // A green photograph on the right half with a white part of it that
    // moves 0.4 inch right across the frames.
    Layer* photo = testlayers::add(doc, "photo", {1, 0, 1, 1}, testlayers::solid(4, 4, 0xFF00FF00u));
    testlayers::add(doc, "part", {1.1, 0.25, 0.3, 0.5}, testlayers::solid(4, 4, 0xFFFFFFFFu), 40, LayerKind::Region,
                    photo);
    const QString project = dir.filePath("pair.vmx");
    ASSERT_TRUE(saveProject(doc, project).ok);
    const QString out = dir.filePath("frames");
    ASSERT_EQ(cli({"frames", project, out, "--count", "5"}), 0);

    // 96 dpi: the pair's middle at (48, 48); the part covers 1.1 … 1.4
    // inch (106 … 134) in frame 0 and 1.5 … 1.8 inch (144 … 172) in frame 4.
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const QImage frame(QStringLiteral("%1/frame_%2.png").arg(out).arg(k, 2, 10, QLatin1Char('0')));
        ASSERT_EQ(frame.size(), QSize(192, 96));
        EXPECT_EQ(frame.pixel(48, 48), k < 3 ? 0xFFFF0000u : 0xFF0000FFu);
        EXPECT_EQ(frame.pixel(100, 10), 0xFF00FF00u);   // the photograph itself, in every frame
        EXPECT_EQ(frame.pixel(110, 48), k == 0 ? 0xFFFFFFFFu : 0xFF00FF00u);   // what the part leaves
        EXPECT_EQ(frame.pixel(170, 48), k == 4 ? 0xFFFFFFFFu : 0xFF00FF00u);   // where it arrives
    }
}

} // namespace
