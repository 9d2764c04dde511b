// The one table of limits for typed numbers, and the project file keeping to it.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <cstring>

#include "lenticular/interlacer.h"
#include "model/limits.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"

using namespace limits;

namespace {

TEST(Limits, TypedTextsAgainstTheTable)
{
    const struct {
        Field field;
        const char* text;
        int unit;
        Reading reading;
        double value;   // inches for lengths
    } cases[] = {
        {Field::Lpi, "60.12", 0, Reading::Ok, 60.12},
        {Field::Lpi, " 1 ", 0, Reading::Ok, 1},
        {Field::Lpi, "1000", 0, Reading::Ok, 1000},
        {Field::Lpi, "0.999", 0, Reading::OutOfRange, 0},
        {Field::Lpi, "1000.01", 0, Reading::OutOfRange, 0},
        {Field::Lpi, "-5", 0, Reading::OutOfRange, 0},
        {Field::Lpi, "0", 0, Reading::OutOfRange, 0},
        {Field::Lpi, "1e999", 0, Reading::NotANumber, 0},
        {Field::Lpi, "inf", 0, Reading::NotANumber, 0},
        {Field::Lpi, "nan", 0, Reading::NotANumber, 0},
        {Field::Lpi, "0x10", 0, Reading::NotANumber, 0},
        {Field::Lpi, "4O", 0, Reading::NotANumber, 0},
        {Field::Lpi, "1,5", 0, Reading::NotANumber, 0},
        {Field::Lpi, "1 2", 0, Reading::NotANumber, 0},
        {Field::Lpi, "", 0, Reading::NotANumber, 0},
        {Field::Lpi, "３", 0, Reading::NotANumber, 0},
        {Field::Depth, "-1000", 0, Reading::Ok, -1000},
        {Field::Depth, "1001", 0, Reading::OutOfRange, 0},
        {Field::Depth, "3.5", 0, Reading::NotANumber, 0},
        {Field::Depth, "99999999999", 0, Reading::OutOfRange, 0},
        {Field::Frames, "1", 0, Reading::OutOfRange, 0},
        {Field::Frames, "60", 0, Reading::Ok, 60},
        {Field::Zoom, "9", 0, Reading::OutOfRange, 0},
        // Lengths are typed in the display unit: 15.24 cm is 6 inches, and
        // the bounds hold in every unit (0.254 cm is the 0.1-inch minimum).
        {Field::CanvasWidth, "15.24", 1, Reading::Ok, 6},
        {Field::CanvasWidth, "0.254", 1, Reading::Ok, 0.1},
        {Field::CanvasWidth, "2.5", 2, Reading::OutOfRange, 0},
        {Field::CanvasWidth, "12700", 2, Reading::Ok, 500},
        {Field::CanvasWidth, "501", 0, Reading::OutOfRange, 0},
        {Field::LayerWidth, "-2", 0, Reading::Ok, -2},   // mirrored, as a drag past the edge makes it
    };
    for (const auto& c : cases) {
        double v = -12345;
        EXPECT_EQ(read(c.field, QString::fromUtf8(c.text), &v, c.unit), c.reading) << c.text;
        if (c.reading == Reading::Ok)
            EXPECT_NEAR(v, c.value, 1e-9) << c.text;
        else
            EXPECT_EQ(v, -12345) << c.text;
        // Valid exactly where the reading is.
        if (c.reading == Reading::Ok)
            EXPECT_TRUE(allowed(c.field, v)) << c.text;
    }
}

TEST(Limits, MessagesNameTheRangeInTheUnitShown)
{
    EXPECT_EQ(message(Field::Lpi), QStringLiteral("LPI 必须在 1 到 1000 之间"));
    EXPECT_EQ(message(Field::CanvasWidth, 1), QStringLiteral("画布宽度必须在 0.254 到 1270 厘米之间"));
    EXPECT_EQ(message(Field::Zoom), QStringLiteral("缩放必须在 10% 到 1000% 之间"));
    EXPECT_EQ(refusal(Field::Depth, Reading::NotANumber), QStringLiteral("请输入一个整数。深度必须在 -1000 到 1000 之间"));
    EXPECT_EQ(cliMessage(Field::Frames, QStringLiteral("--frames")),
              QStringLiteral("--frames takes a whole number from 2 to 60 (frame count)"));
    EXPECT_EQ(bounded(Field::Lpi, -5), 1);
    EXPECT_EQ(bounded(Field::Lpi, std::nan("")), 32);
    EXPECT_EQ(bounded(Field::Frames, 7.6), 8);
    // The interlacer's own frame counts are the table's.
    EXPECT_EQ(limitOf(Field::Frames).min, lenticular::kMinFrames);
    EXPECT_EQ(limitOf(Field::Frames).max, lenticular::kMaxFrames);
}

void putFloat(QByteArray& bytes, int at, float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    qToLittleEndian(bits, bytes.data() + at);
}

TEST(Limits, AProjectFileOutOfRangeOpensInRangeAndSaysSo)
{
    CVemoDoc doc;
    Layer* l = CVemoDoc::newLayer();
    l->name = QStringLiteral("a");
    l->depth = 4;
    l->width = l->height = 1;
    doc.appendTopLayer(l);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(writeProject(doc, &buffer));
    }
    // As an older program saved it: LPI -5 and a canvas of no width
    // (settings follow the 8-byte magic: width, height, LPI).
    putFloat(bytes, 8, std::nanf(""));
    putFloat(bytes, 16, -5);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    CVemoDoc loaded;
    const LoadResult r = loadProject(loaded, &in);
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(loaded.lpi, 1.0f);
    EXPECT_EQ(loaded.canvasWidth, 6.0f);
    EXPECT_TRUE(r.message.contains(QStringLiteral("LPI 必须在 1 到 1000 之间"))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("画布宽度"))) << r.message.toStdString();
    EXPECT_EQ(loaded.firstLayer->depth, 4);

    // What is written is in range, whatever the memory holds, and opens without a word.
    loaded.lpi = -7;
    loaded.firstLayer->depth = 5000;
    QByteArray again;
    QBuffer out(&again);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeProject(loaded, &out));
    out.close();
    out.open(QIODevice::ReadOnly);
    CVemoDoc reread;
    const LoadResult clean = loadProject(reread, &out);
    EXPECT_TRUE(clean.complete);
    EXPECT_TRUE(clean.message.isEmpty()) << clean.message.toStdString();
    EXPECT_EQ(reread.lpi, 1.0f);
    EXPECT_EQ(reread.firstLayer->depth, 1000);
}

} // namespace
