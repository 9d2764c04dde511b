// Depth maps in the project and template files, and the pictures a map is
// made from (files and generated ramps).

#include <gtest/gtest.h>

#include <QBuffer>
#include <QtEndian>

#include "fixtures.h"
#include "model/depthmap.h"
#include "model/imaging.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"

namespace {

LoadResult loadBytes(CVemoDoc& doc, const QByteArray& bytes, bool asTemplate = false)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return asTemplate ? loadTemplate(doc, &buffer) : loadProject(doc, &buffer);
}

QImage greyRamp(int w, int h, QImage::Format format)
{
    QImage map(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (format == QImage::Format_Grayscale16)
                reinterpret_cast<quint16*>(map.scanLine(y))[x] = quint16((x * 4099 + y * 257) & 0xFFFF);
            else
                map.scanLine(y)[x] = uchar((x * 37 + y * 11) & 0xFF);
        }
    return map;
}

Layer* layerNamed(const CVemoDoc& doc, const QString& name)
{
    Layer* found = nullptr;
    doc.forEachLayer([&](Layer* l) {
        if (l->name == name)
            found = l;
    });
    return found;
}

QByteArray templateBytes(const CVemoDoc& doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeTemplate(doc, &buffer);
    return bytes;
}

TEST(DepthMapFile, MapIsOneItemInsertedAfterTheLayersRecords)
{
    CVemoDoc doc;
    buildRichProject(doc);
    const QByteArray without = projectBytes(doc);

    // B is a sub-layer with contour and spans; C follows it.
    Layer* b = layerNamed(doc, "B");
    Layer* c = layerNamed(doc, "C");
    ASSERT_TRUE(b && c);
    b->depthMap = {greyRamp(7, 5, QImage::Format_Grayscale16), -12, 30};
    const QByteArray with = projectBytes(doc);

    // Everything up to C's name item is as before; then the map item; then the rest unchanged.
    const QByteArray cName = QByteArray::fromHex("0000") + QByteArray::fromHex("04000000") + QByteArray("C\0\0\0", 4);
    const int at = without.indexOf(cName);
    ASSERT_GT(at, 0);
    const int inserted = with.size() - without.size();
    ASSERT_GT(inserted, 2 + 4 + 4 + 4 + 1000 - 1);
    EXPECT_EQ(with.left(at), without.left(at));
    EXPECT_EQ(with.mid(at + inserted), without.mid(at));
    const QByteArray item = with.mid(at, inserted);
    EXPECT_EQ(qFromLittleEndian<quint16>(item.constData()), 21);
    EXPECT_EQ(qFromLittleEndian<qint32>(item.constData() + 2), -12);
    EXPECT_EQ(qFromLittleEndian<qint32>(item.constData() + 6), 30);
    EXPECT_EQ(qFromLittleEndian<quint32>(item.constData() + 10), quint32(inserted - 14));

    // Taking the map off gives the old bytes back.
    b->depthMap = {};
    EXPECT_EQ(projectBytes(doc), without);
}

TEST(DepthMapFile, ProjectAndTemplateRoundTripExactly)
{
    CVemoDoc doc;
    buildRichProject(doc);
    doc.firstLayer->depthMap = {greyRamp(40, 30, QImage::Format_Grayscale8), 5, -5};
    // The ends of the depths a map may have.
    layerNamed(doc, "B")->depthMap = {greyRamp(3, 90, QImage::Format_Grayscale16), -1000, 1000};
    layerNamed(doc, "D")->depthMap = {greyRamp(1, 1, QImage::Format_Grayscale8), 0, 0};

    const QByteArray bytes = projectBytes(doc);
    CVemoDoc loaded;
    const LoadResult r = loadBytes(loaded, bytes);
    ASSERT_TRUE(r.complete) << r.message.toStdString();
    EXPECT_TRUE(sameProject(doc, loaded));
    EXPECT_EQ(layerNamed(loaded, "B")->depthMap.picture.format(), QImage::Format_Grayscale16);
    EXPECT_EQ(projectBytes(loaded), bytes);

    const QByteArray vmt = templateBytes(doc);
    CVemoDoc fromTemplate;
    ASSERT_TRUE(loadBytes(fromTemplate, vmt, true).complete);
    EXPECT_EQ(layerNamed(fromTemplate, "B")->depthMap, layerNamed(doc, "B")->depthMap);
    EXPECT_EQ(templateBytes(fromTemplate), vmt);

    // Beyond them, what is written is the nearest allowed depth, so the file opens unchanged.
    layerNamed(doc, "B")->depthMap.near = -2147483647 - 1;
    layerNamed(doc, "B")->depthMap.far = 2147483647;
    EXPECT_EQ(projectBytes(doc), bytes);
}

TEST(DepthMapFile, DamagedMapStopsTheLoadAndKeepsEarlierLayers)
{
    CVemoDoc doc;
    Layer* first = CVemoDoc::newLayer();
    first->name = "first";
    doc.appendTopLayer(first);
    Layer* mapped = CVemoDoc::newLayer();
    mapped->name = "mapped";
    mapped->depthMap = {greyRamp(4, 4, QImage::Format_Grayscale8), 1, 2};
    doc.appendTopLayer(mapped);
    const QByteArray good = projectBytes(doc);
    const int at = good.lastIndexOf(QByteArray::fromHex("1500"));
    ASSERT_GT(at, 0);

    QByteArray colour;
    {
        QBuffer buffer(&colour);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(img::encode(patternImage(4, 4, 1), &buffer, "image/png"));
    }
    auto withBlock = [&](const QByteArray& block, quint32 count) {
        QByteArray b = good.left(at + 10);
        QByteArray c(4, 0);
        qToLittleEndian(count, c.data());
        return b + c + block;
    };
    const QByteArray cases[] = {
        good.left(at + 8),                                // cut inside the depths
        withBlock(colour, quint32(colour.size())),        // a colour picture is no map
        withBlock(QByteArray(20, 'x'), 20),               // not a picture
        withBlock(QByteArray(20, 0), 4000000000u),        // count beyond the file
    };
    for (const QByteArray& bytes : cases) {
        CVemoDoc loaded;
        const LoadResult r = loadBytes(loaded, bytes);
        EXPECT_TRUE(r.opened);
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.message, QString::fromUtf8(fileText::kOpenError));
        ASSERT_NE(loaded.firstLayer, nullptr);
        EXPECT_EQ(loaded.firstLayer->name, "first");
        EXPECT_TRUE(loaded.lastLayer->depthMap.isNull());
    }
}

TEST(DepthMapPicture, GreyKeepsItsDepthAndColourBecomesGrey)
{
    const QImage g16 = greyRamp(5, 3, QImage::Format_Grayscale16);
    EXPECT_EQ(depthmap::greyPicture(g16), g16);

    QImage colour(2, 1, QImage::Format_ARGB32);
    colour.setPixel(0, 0, 0xFFFFFFFFu);
    colour.setPixel(1, 0, 0x00FFFFFFu);   // transparent: far
    const QImage grey = depthmap::greyPicture(colour);
    ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(grey.constScanLine(0)[0], 255);
    EXPECT_EQ(grey.constScanLine(0)[1], 0);
}

// The level at a fraction of the picture, 0 black … 1 white.
double levelAt(const QImage& map, double u, double v)
{
    const int x = std::min(map.width() - 1, int(u * map.width()));
    const int y = std::min(map.height() - 1, int(v * map.height()));
    return reinterpret_cast<const quint16*>(map.constScanLine(y))[x] / 65535.0;
}

TEST(DepthMapPicture, RampsRunFromWhiteToBlack)
{
    struct Case {
        const char* what;
        QImage map;
        double u0, v0, u1, v1;   // where white and where black should be
    };
    const QSize size(200, 100);
    const Case cases[] = {
        {"top to bottom", depthmap::linearRamp(size, 90), 0.5, 0.0, 0.5, 0.999},
        {"left to right", depthmap::linearRamp(size, 0), 0.0, 0.5, 0.999, 0.5},
        {"right to left", depthmap::linearRamp(size, 180), 0.999, 0.5, 0.0, 0.5},
        {"diagonal", depthmap::linearRamp(size, 45), 0.0, 0.0, 0.999, 0.999},
        {"radial", depthmap::radialRamp(size, {0.5, 0.5}, 0.5), 0.5, 0.5, 0.999, 0.5},
        {"radial off centre", depthmap::radialRamp(size, {0.25, 0.5}, 0.25), 0.25, 0.5, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.map.size(), size);
        ASSERT_EQ(c.map.format(), QImage::Format_Grayscale16);
        EXPECT_GT(levelAt(c.map, c.u0, c.v0), 0.95);
        EXPECT_LT(levelAt(c.map, c.u1, c.v1), 0.05);
    }
    // Linear: the middle is half way.
    EXPECT_NEAR(levelAt(depthmap::linearRamp(size, 90), 0.3, 0.5), 0.5, 0.01);
    EXPECT_TRUE(depthmap::radialRamp(size, {0.5, 0.5}, 0).isNull());
    EXPECT_EQ(depthmap::rampSize(6000, 3000), QSize(1024, 512));
    EXPECT_EQ(depthmap::rampSize(300, 200), QSize(300, 200));
}

} // namespace
