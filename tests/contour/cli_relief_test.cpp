// vemo-cli separate and warp on the demo project, checked against the same
// work done in process, and through a save and load.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include "contour/contourops.h"
#include "contour/contourtext.h"
#include "contour/depthwarp.h"
#include "contour/separation.h"
#include "model/imaging.h"
#include "model/projectfile.h"
#include "model/projectjson.h"
#include "model/vemodoc.h"
#include "tests/cli/cli_runner.h"

namespace {

// Builds one anchor in the JSON form that contourFromJson reads. Front and side positions are [x,
// y] pairs, prev and next hold ids with -1 for none, branch is always -1, and joinTo stays -1
// unless it is given.
QJsonObject anchor(int id, double fx, double fy, double sx, double sy, int prev, int next, int joinTo = -1)
{
    return QJsonObject{{"id", id},         {"front", QJsonArray{fx, fy}}, {"side", QJsonArray{sx, sy}},
                       {"prev", prev},     {"next", next},                {"branch", -1},
                       {"joinTo", joinTo}};
}

// A closed ring of n anchors round (cx, cy); offsets grow to the right.
QJsonObject ring(double cx, double cy, double rx, double ry, int n, double maxOffset)
{
    QJsonArray anchors;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        const double x = cx + rx * std::cos(t), y = cy + ry * std::sin(t);
        // The offset follows (1 + cos t) / 2: the rightmost anchor, at t = 0, gets the whole
        // maxOffset and the leftmost gets 0. With maxOffset 12 and 16 anchors, anchor 4 at t = π/2
        // gets 6.
        const double offset = maxOffset * (1 + std::cos(t)) / 2;
        // The first anchor gets prev -1. The last gets next -1 and joinTo 0, which closes the ring
        // back to anchor 0.
        anchors.append(anchor(i, x, y, x + offset, y, i - 1, i + 1 < n ? i + 1 : -1, i + 1 < n ? -1 : 0));
    }
    return QJsonObject{{"anchorCount", n}, {"nextId", n}, {"anchors", anchors}};
}

QJsonObject line(double frontX, double sideX, double height)
{
    QJsonArray anchors;
    // Four anchors down a vertical line from the top row to the last row. For height 900 they sit
    // at y 0, 300, 600 and 899.
    const double ys[] = {0, height / 3, 2 * height / 3, height - 1};
    for (int i = 0; i < 4; ++i)
        anchors.append(anchor(i, frontX, ys[i], sideX, ys[i], i - 1, i < 3 ? i + 1 : -1));
    return QJsonObject{{"anchorCount", 4}, {"nextId", 4}, {"anchors", anchors}};
}

class CliRelief : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts from a fresh demo project that the CLI writes into its own temporary
        // directory.
        ASSERT_TRUE(dir.isValid());
        demo = path("demo.vmx");
        ASSERT_EQ(runCli({"demo", demo}).exitCode, 0);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Uses EXPECT rather than ASSERT for the open, so a failed open is reported and the test goes
    // on. The returned file name is what the tests pass to --contour.
    QString write(const QString& name, const QJsonObject& json) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(json).toJson());
        return f.fileName();
    }
    // A load that is not complete is reported but the document is still returned, so the tests can
    // go on to inspect it.
    static std::unique_ptr<CVemoDoc> load(const QString& file)
    {
        auto doc = std::make_unique<CVemoDoc>();
        EXPECT_TRUE(loadProject(*doc, file).complete) << qPrintable(file);
        return doc;
    }
    // Follows only the top-level next links; sub-layers are reached through firstChild.
    static Layer* top(CVemoDoc& doc, const QString& name)
    {
        for (Layer* l = doc.firstLayer; l; l = l->next)
            if (l->name == name)
                return l;
        return nullptr;
    }
    QByteArray bytes(const QString& file) const
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    QTemporaryDir dir;
    QString demo;
};

TEST_F(CliRelief, SeparateMatchesTheEngineAndSurvivesSaveAndLoad)
{
    const QJsonObject contour = ring(300, 450, 180, 220, 16, 12);
    const QString json = write("ring.json", contour);
    // The -o option sends the result to out.vmx and leaves demo as it was, for the in-process
    // comparison below.
    const CliResult run = runCli({"separate", demo, "--layer", "天空", "--contour", json, "--name", "前景", "-o", path("out.vmx")});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();

    auto doc = load(path("out.vmx"));
    Layer* sky = top(*doc, "天空");
    ASSERT_NE(sky, nullptr);
    // The separated layer must be the owner's first sub-layer.
    Layer* layer = sky->firstChild;
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->name, "前景");
    EXPECT_EQ(layer->ownerName, "天空");
    EXPECT_EQ(layer->kind, LayerKind::Region);
    EXPECT_EQ(layer->visible, 1);
    EXPECT_GT(layer->spanCount(), 400);
    ASSERT_NE(layer->contour, nullptr);
    const std::unique_ptr<ContourSet> given(contourFromJson(contour, nullptr));
    // Comparing both contours as JSON checks that the stored contour matches the given one, anchor
    // for anchor.
    EXPECT_EQ(contourToJson(*layer->contour), contourToJson(*given));

    // The same separation in process gives the same spans and pictures.
    auto fresh = load(demo);
    Layer* owner = top(*fresh, "天空");
    // Builds the same layer by hand: a Region layer owned by "天空", holding the contour and
    // inserted at the front of its sub-layers, and then separates it.
    Layer* same = CVemoDoc::newLayer();
    same->kind = LayerKind::Region;
    same->ownerName = owner->name;
    same->contour.reset(contourFromJson(contour, nullptr));
    CVemoDoc::insertSubLayerFront(owner, same);
    ASSERT_EQ(separateLayer(*same, *owner), SeparateResult::Separated);
    EXPECT_EQ(layer->spans, same->spans);
    EXPECT_EQ(layer->leftImage, same->leftImage);
    EXPECT_EQ(layer->rightImage, same->rightImage);
    EXPECT_EQ(layer->x, same->x);
    EXPECT_EQ(layer->width, same->width);

    // Saved and loaded once more: spans and contour unchanged.
    ASSERT_TRUE(saveProject(*doc, path("again.vmx")).ok);
    // The project is saved and loaded a second time to check that a further round trip still keeps
    // the spans and the contour.
    auto again = load(path("again.vmx"));
    Layer* reloaded = top(*again, "天空")->firstChild;
    EXPECT_EQ(reloaded->spans, layer->spans);
    EXPECT_EQ(contourToJson(*reloaded->contour), contourToJson(*layer->contour));

    // The warp command writes renderLayerFrame's picture.
    for (int k : {0, 7, 14}) {
        const QString png = path(QStringLiteral("f%1.png").arg(k));
        // Frames 0, 7 and 14 of 15 are compared with renderLayerFrame, whose last frame index is
        // 14.
        const CliResult warp = runCli({"warp", path("out.vmx"), "--layer", "前景", "--frame", QString::number(k), "--of", "15",
                              "-o", png});
        ASSERT_EQ(warp.exitCode, 0) << warp.err.constData();
        const QImage frame = img::decodeFile(png);
        const QImage expected = renderLayerFrame(*sky, *layer, k, 14);
        ASSERT_EQ(frame.size(), expected.size());
        EXPECT_EQ(frame.convertToFormat(QImage::Format_ARGB32), expected) << k;
    }
    // The last frame must be the layer's right picture.
    EXPECT_EQ(img::decodeFile(path("f14.png")), layer->rightImage);
}

TEST_F(CliRelief, RefusalsSayWhyAndWriteNothing)
{
    const QByteArray before = bytes(demo);
    // maxOffset 0 gives each anchor the same front and side positions before the first one is
    // moved.
    QJsonObject edge = ring(300, 450, 180, 220, 16, 0);
    // The sky is 600 pixels wide: a side position of 600 is beyond it.
    QJsonArray anchors = edge.value("anchors").toArray();
    QJsonObject first = anchors[0].toObject();
    first["side"] = QJsonArray{600.0, 450.0};
    anchors[0] = first;
    edge["anchors"] = anchors;
    struct Case {
        const char* what;
        QJsonObject contour;
        const char* text;
    };
    const Case cases[] = {
        {"beyond the edge", edge, contourText::kAnchorOutOfBounds},
        {"empty", QJsonObject{{"anchorCount", 0}, {"nextId", 0}, {"anchors", QJsonArray{}}}, contourText::kNoContour},
        {"open curve", line(300, 300, 900), contourText::kNoContour},
    };
    for (const Case& c : cases) {
        const QString json = write("c.json", c.contour);
        const CliResult run = runCli({"separate", demo, "--layer", "天空", "--contour", json, "--name", "x"});
        EXPECT_NE(run.exitCode, 0) << c.what;
        EXPECT_TRUE(run.err.contains(c.text)) << c.what << ": " << run.err.constData();
        // A refused command must leave the project file byte for byte as it was.
        EXPECT_EQ(bytes(demo), before) << c.what;
    }
    // A layer name that is not in the project, "没有", is refused.
    const CliResult wrong = runCli({"separate", demo, "--layer", "没有", "--contour", path("c.json"), "--name", "x"});
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_EQ(bytes(demo), before);
    // Warping the top layer "天空" itself, rather than a separated sub-layer, is refused, and no PNG
    // is written.
    const CliResult noFrame = runCli({"warp", demo, "--layer", "天空", "--frame", "0", "--of", "15", "-o", path("x.png")});
    EXPECT_NE(noFrame.exitCode, 0);
    EXPECT_FALSE(QFile::exists(path("x.png")));
    // Frame 15 with --of 15 is out of range, since frames run from 0 to 14.
    const CliResult badFrame = runCli({"warp", demo, "--layer", "天空", "--frame", "15", "--of", "15", "-o", path("x.png")});
    EXPECT_NE(badFrame.exitCode, 0);
}

TEST_F(CliRelief, EdgeLinesAndExistingSubLayers)
{
    // A line down the left quarter of the sky becomes a left edge strip.
    const QString json = write("line.json", line(40, 60, 900));
    // Without -o the command writes back into demo, which the block below loads.
    ASSERT_EQ(runCli({"separate", demo, "--layer", "天空", "--contour", json, "--name", "左边"}).exitCode, 0);
    {
        auto doc = load(demo);
        Layer* strip = top(*doc, "天空")->firstChild;
        EXPECT_EQ(strip->kind, LayerKind::LeftStrip);
        // The line runs over all 900 rows, and the strip has one span for each row.
        EXPECT_EQ(strip->spanCount(), 900);
        EXPECT_TRUE(strip->leftImage.isNull());
        EXPECT_EQ(strip->rightImage.size(), QSize(21, 900));
    }

    // --into gives the contour to the red ball and separates it in place.
    const QString ring1 = write("ball.json", ring(125, 375, 100, 100, 12, 8));
    // --into hands the contour to the existing sub-layer "红球" rather than making a new layer.
    const CliResult run = runCli({"separate", demo, "--layer", "彩球", "--contour", ring1, "--into", "红球"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    auto doc = load(demo);
    Layer* group = top(*doc, "彩球");
    Layer* red = group->firstChild;
    // The order of the sub-layers is kept, with "红球" and then "蓝球", and no layer is added.
    ASSERT_EQ(red->name, "红球");
    EXPECT_EQ(red->next->name, "蓝球");
    EXPECT_EQ(red->next->next, nullptr);
    EXPECT_GT(red->spanCount(), 300);
    EXPECT_EQ(red->contour->anchorCount, 12);
    EXPECT_FALSE(red->rightImage.isNull());
}

} // namespace
