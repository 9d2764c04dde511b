#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <vector>

#include "fixtures.h"
#include "model/imaging.h"
#include "model/pngcodec.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"

namespace {

LoadResult loadBytes(CVemoDoc& doc, const QByteArray& bytes, bool asTemplate = false,
                     LoadPictures pictures = LoadPictures::Decode)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return asTemplate ? loadTemplate(doc, &buffer, pictures) : loadProject(doc, &buffer, pictures);
}

QByteArray qtPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img::encode(image, &buffer, "image/png"));
    return bytes;
}

std::vector<Layer*> layersOf(const CVemoDoc& doc)
{
    std::vector<Layer*> out;
    doc.forEachLayer([&](Layer* l) { out.push_back(l); });
    return out;
}

// A project whose pictures were encoded by another writer than ours (Qt's,
// at its default level), as a file from elsewhere would be: re-encoding
// would change their bytes, keeping them would not.
QByteArray foreignProject(CVemoDoc& doc)
{
    buildRichProject(doc);
    for (Layer* l : layersOf(doc))
        for (auto [image, encoded] : {std::pair{&l->leftImage, &l->leftEncoded}, std::pair{&l->rightImage, &l->rightEncoded}})
            if (!image->isNull()) {
                QByteArray block = qtPng(*image);
                if (block.size() < 1000)
                    block.append(1000 - block.size(), '\0');
                encoded->keep(*image, block);
            }
    return projectBytes(doc);
}

TEST(ProjectPictures, UnchangedPicturesAreSavedAsTheBytesTheyWereReadAs)
{
    CVemoDoc original;
    const QByteArray file = foreignProject(original);
    ASSERT_NE(file, [] { CVemoDoc d; buildRichProject(d); return projectBytes(d); }())
        << "the fixture must differ from what our own encoder writes";

    CVemoDoc loaded;
    ASSERT_TRUE(loadBytes(loaded, file).complete);
    EXPECT_TRUE(sameProject(original, loaded));
    EXPECT_EQ(projectBytes(loaded), file);

    // One changed pixel: that picture alone is encoded anew, and what is
    // saved reads back as the changed picture.
    Layer* changed = layersOf(loaded).front();
    const QByteArray before = changed->leftEncoded.bytes;
    changed->leftImage.setPixel(0, 0, 0xFF123456u);
    const QByteArray resaved = projectBytes(loaded);
    EXPECT_NE(changed->leftEncoded.bytes, before);
    EXPECT_NE(resaved, file);
    for (Layer* l : layersOf(loaded))
        if (l != changed && !l->leftImage.isNull())
            EXPECT_TRUE(resaved.contains(l->leftEncoded.bytes)) << l->name.toStdString();
    CVemoDoc again;
    ASSERT_TRUE(loadBytes(again, resaved).complete);
    EXPECT_TRUE(sameProject(loaded, again));

    // A changed resolution is a change too.
    Layer* second = layersOf(again)[1];
    const QByteArray kept = second->leftEncoded.bytes;
    img::setDpi(second->leftImage, 600, 600);
    projectBytes(again);
    EXPECT_NE(second->leftEncoded.bytes, kept);
}

TEST(ProjectPictures, ParallelLoadGivesTheDocumentAndStopsAtTheFirstBadPicture)
{
    CVemoDoc doc;
    for (int i = 0; i < 24; ++i) {
        Layer* l = CVemoDoc::newLayer();
        l->name = QStringLiteral("L%1").arg(i);
        l->kind = LayerKind::Pair;
        l->leftImage = patternImage(40 + i, 30 + 2 * i, i);
        l->rightImage = patternImage(30 + 2 * i, 40 + i, 100 + i);
        if (!doc.firstLayer)
            doc.firstLayer = doc.lastLayer = l;
        else
            doc.appendTopLayer(l);
    }
    const QByteArray file = projectBytes(doc);
    CVemoDoc loaded;
    ASSERT_TRUE(loadBytes(loaded, file).complete);
    EXPECT_TRUE(sameProject(doc, loaded));

    // Spoil the right picture of layer 10: the load keeps layers 0 … 10 with
    // that layer's left picture, as a reader decoding in turn would.
    const Layer* victim = layersOf(doc)[10];
    QByteArray damaged = file;
    const qsizetype at = damaged.indexOf(victim->rightEncoded.bytes);
    ASSERT_GT(at, 0);
    damaged[at + 60] = char(damaged[at + 60] ^ 0x55);
    damaged[at + 61] = char(damaged[at + 61] ^ 0x55);
    CVemoDoc partial;
    const LoadResult r = loadBytes(partial, damaged);
    EXPECT_TRUE(r.opened);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.message, QString::fromUtf8(fileText::kOpenError));
    const auto kept = layersOf(partial);
    ASSERT_EQ(kept.size(), 11u);
    EXPECT_EQ(kept.back()->leftImage, victim->leftImage);
    EXPECT_TRUE(kept.back()->rightImage.isNull());
}

// A 16000 × 16000 PNG of one colour: a few megabytes that claim a gigabyte.
QByteArray bombPicture()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png::Writer writer(&buffer, 1);
    constexpr int kSide = 16000, kBand = 250;
    std::vector<QRgb> band(size_t(kSide) * kBand, 0xFF336699u);
    EXPECT_TRUE(writer.begin(kSide, kSide, false, 11811, 11811));
    for (int y = 0; y < kSide; y += kBand)
        EXPECT_TRUE(writer.write(band.data(), kSide * 4, kBand));
    EXPECT_TRUE(writer.finish());
    return bytes;
}

TEST(ProjectPictures, PixelBombIsRefusedWholeBeforeDecoding)
{
    const QByteArray picture = bombPicture();
    png::Header header;
    ASSERT_TRUE(png::readHeader(picture, &header));
    ASSERT_EQ(header.size, QSize(16000, 16000));
    ASSERT_LT(picture.size(), 4 << 20);

    // Twelve layers of it: 12 GB of pixels from a file of about 40 MB.
    QByteArray layers;
    auto u16 = [&](quint16 v) { layers.append(reinterpret_cast<const char*>(&v), 2); };
    auto u32 = [&](quint32 v) { layers.append(reinterpret_cast<const char*>(&v), 4); };
    for (int i = 0; i < 12; ++i) {
        u16(0), u32(4), u16(u'B'), u16(0);   // name "B"
        u16(1), u32(2), u16(0);              // no owner
        u16(16), u32(quint32(picture.size()));
        layers.append(picture);
    }
    const QByteArray project = QByteArray("VEMO1.11") + QByteArray::fromHex("0000C040" "00001041" "00000042" "00000000") + layers;

    CVemoDoc doc;
    doc.canvasWidth = 3;
    const LoadResult r = loadBytes(doc, project);
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(r.message, QString::fromUtf8(fileText::kProjectNoMemory));
    EXPECT_EQ(doc.firstLayer, nullptr);
    EXPECT_FLOAT_EQ(doc.canvasWidth, 3.0f) << "the refused file's settings are not taken either";

    // A template adds nothing to the project it was meant for.
    CVemoDoc withLayers;
    buildRichProject(withLayers);
    const QByteArray before = projectBytes(withLayers);
    const LoadResult t = loadBytes(withLayers, QByteArray("VEMT1.00") + layers, true);
    EXPECT_FALSE(t.opened);
    EXPECT_EQ(t.message, QString::fromUtf8(fileText::kTemplateNoMemory));
    EXPECT_EQ(projectBytes(withLayers), before);

    // Read for sizes only, the same file is described, not refused.
    CVemoDoc sizes;
    ASSERT_TRUE(loadBytes(sizes, project, false, LoadPictures::SizesOnly).complete);
    const auto read = layersOf(sizes);
    ASSERT_EQ(read.size(), 12u);
    EXPECT_TRUE(read.front()->leftImage.isNull());
    EXPECT_EQ(read.front()->leftEncoded.size, QSize(16000, 16000));
    EXPECT_EQ(read.front()->leftEncoded.dotsPerMeterX, 11811);

    // Depth maps claim their size the same way and count against the same
    // budget: a small grey picture whose header claims 40000 x 40000, more
    // than the budget on its own, so nothing is decoded at all.
    QByteArray grey;
    {
        QBuffer out(&grey);
        out.open(QIODevice::WriteOnly);
        QImage small(8, 8, QImage::Format_Grayscale8);
        small.fill(128);
        ASSERT_TRUE(small.save(&out, "PNG"));
    }
    const quint32 side = qToBigEndian<quint32>(40000);
    grey.replace(16, 4, reinterpret_cast<const char*>(&side), 4);
    grey.replace(20, 4, reinterpret_cast<const char*>(&side), 4);
    QByteArray mapped;
    auto m16 = [&](quint16 v) { mapped.append(reinterpret_cast<const char*>(&v), 2); };
    auto m32 = [&](quint32 v) { mapped.append(reinterpret_cast<const char*>(&v), 4); };
    for (int i = 0; i < 12; ++i) {
        m16(0), m32(4), m16(u'M'), m16(0);   // name "M"
        m16(1), m32(2), m16(0);              // no owner
        m16(21), m32(quint32(-10)), m32(0), m32(quint32(grey.size()));
        mapped.append(grey);
    }
    CVemoDoc maps;
    const LoadResult m = loadBytes(maps, QByteArray("VEMO1.11") + QByteArray(16, '\0') + mapped);
    EXPECT_FALSE(m.opened);
    EXPECT_EQ(m.message, QString::fromUtf8(fileText::kProjectNoMemory));
    EXPECT_EQ(maps.firstLayer, nullptr);
}

} // namespace
