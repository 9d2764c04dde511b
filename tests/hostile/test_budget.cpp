// One pixel budget for every reader and writer, weighed from headers before
// anything is decoded; canvases that cannot be drawn refused before
// anything is allocated.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QJsonArray>
#include <QTemporaryDir>

#include "craftedfiles.h"
#include "hostilefixtures.h"
#include "model/imaging.h"
#include "model/pixelbudget.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"
#include "view/render.h"

namespace {

constexpr qint64 kGiB = qint64(1) << 30;

QByteArray greyPng(int w, int h)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(90);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

int topLayers(const QString& project)
{
    CVemoDoc doc;
    return loadProject(doc, project).complete ? doc.topLayerCount() : -1;
}

} // namespace

// Files far too short for the gigabytes they claim are refused as damaged
// (whatever memory the machine has); plausible files over the budget as too large.
TEST(Budget, HeaderClaimsAreRefusedUndecoded)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QSize claimed;
        bool tooShort;
    };
    const BudgetOf budget(40);
    const Case cases[] = {
        {"JPEG cut in its scan", crafted::jpegBomb(30000, 30000), {30000, 30000}, true},
        {"whole JPEG", crafted::jpegBomb(30000, 30000, true), {30000, 30000}, true},
        {"JPEG too short for 5000 × 5000", crafted::jpegBomb(5000, 5000, true), {5000, 5000}, true},
        {"GIF", crafted::gifBomb(65535, 65535), {65535, 65535}, true},
        {"grey PNG", crafted::pngGreyBomb(40000, 40000), {40000, 40000}, true},
        {"honest JPEG over the budget", crafted::jpeg(4000, 4000), {4000, 4000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        img::DecodeReport report;
        EXPECT_TRUE(img::decodeBytes(c.bytes, &report).isNull());
        EXPECT_EQ(report.tooShort, c.tooShort);
        EXPECT_EQ(report.overBudget, !c.tooShort);
        EXPECT_EQ(report.claimed, c.claimed);
    }
    // A BMP this large is refused by Qt's reader itself; never decoded either.
    img::DecodeReport report;
    EXPECT_TRUE(img::decodeBytes(crafted::bmpBomb(30000, 30000), &report).isNull());
}

TEST(Budget, PeakCountsTheDecodersOwnPictureAndTheCopy)
{
    const QSize size(1000, 1000);
    EXPECT_EQ(pixelbudget::decodePeakBytes(size, QImage::Format_RGB32), 4000000);   // converted in place
    EXPECT_EQ(pixelbudget::decodePeakBytes(size, QImage::Format_Grayscale8), 5000000);
    EXPECT_EQ(pixelbudget::decodePeakBytes(size, QImage::Format_RGBA64), 12000000);
    EXPECT_EQ(pixelbudget::decodePeakBytes(size, QImage::Format_Invalid), 12000000);
}

TEST(Budget, APartlyDecodablePictureWithinTheBudgetIsRead)
{
    const QImage image = img::decodeBytes(crafted::jpegBomb(64, 48));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(64, 48));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
}

// Three photos whose sum passes the budget: the third is refused with what
// it is, and the project saved opens again in every command.
TEST(Budget, ImportRefusesWhatTheSavedProjectCouldNotOpen)
{
    QTemporaryDir dir;
    const BudgetOf budget(40);
    const QByteArray photo = crafted::jpeg(2000, 2000);   // 16 MB once decoded
    QStringList args{QStringLiteral("import"), dir.filePath("p.vmx")};
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        args << writeFile(dir.path(), name, photo);
    const CliResult r = runCli(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("2000 × 2000"))) << r.err.constData();
    EXPECT_EQ(topLayers(dir.filePath("p.vmx")), 2);
    EXPECT_EQ(runCli({"export", "--left", dir.filePath("p.vmx"), dir.filePath("out.png")}).exitCode, 0);
}

TEST(Budget, DepthMapOverTheBudgetIsRefusedAndTheProjectKept)
{
    QTemporaryDir dir;
    const QString project = writeFile(dir.path(), "p.vmx",
                                      crafted::project(6, 9, {{QStringLiteral("photo"), {}, crafted::jpeg(32, 32), 6, 9}}));
    const QString map = writeFile(dir.path(), "map.png", greyPng(4000, 4000));   // 64 MB as a load counts it
    const QByteArray before = [&] { QFile f(project); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    const BudgetOf budget(40);
    const CliResult r = runCli({"depthmap", project, "--layer", "photo", "--from", map, "--near", "-5", "--far", "0"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("4000 × 4000"))) << r.err.constData();
    QFile after(project);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

// Both pictures' headers are weighed before either is decoded.
TEST(Budget, StereoFileTooLargeForTheBudgetSaysSo)
{
    QTemporaryDir dir;
    const BudgetOf budget(40);
    const QByteArray half = crafted::jpegBomb(3000, 3000, true);
    const QString file = writeFile(dir.path(), "pair.mpo", half + half);
    const CliResult r = runCli({"import", dir.filePath("p.vmx"), file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("3000 × 3000"))) << r.err.constData();
    EXPECT_FALSE(QFile::exists(dir.filePath("p.vmx")));
}

// info promises headers only: a picture whose decode would not fit in the
// cap is still described, with its JPEG resolution.
TEST(Budget, InfoReadsHeadersOnly)
{
    QTemporaryDir dir;
    const QString project = writeFile(
        dir.path(), "p.vmx", crafted::project(6, 9, {{QStringLiteral("bomb"), {}, crafted::jpegBomb(30000, 30000, true), 6, 9}}));
    VEMO_SKIP_CAPPED_RUNS();
    const CliResult r = runCapped(kGiB, {"info", project});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonObject image = r.json().value("layers").toArray().at(0).toObject().value("leftImage").toObject();
    EXPECT_EQ(image.value("width").toInt(), 30000);
    EXPECT_EQ(image.value("height").toInt(), 30000);
    const double dpi = qRound(img::dpiX(img::decodeBytes(crafted::jpeg(8, 8))) * 100) / 100.0;
    EXPECT_EQ(image.value("dpiX").toDouble(), dpi);
}

TEST(Canvas, SizesThatCannotBeDrawnAreRefusedBeforeAllocating)
{
    CVemoDoc doc;
    EXPECT_EQ(canvasPixelSize(doc, 300), QSize(1800, 2700));
    EXPECT_TRUE(canvasSizeProblem(doc, 300).isEmpty());
    doc.canvasWidth = 1e6f;
    EXPECT_TRUE(canvasPixelSize(doc, 300).isEmpty());
    EXPECT_FALSE(canvasSizeProblem(doc, 300).isEmpty());
    // The longest side drawn is allowed, one pixel more is not.
    doc.canvasWidth = float(pixelbudget::kMaxSide) / 256;
    EXPECT_EQ(canvasPixelSize(doc, 256).width(), pixelbudget::kMaxSide);
    EXPECT_TRUE(canvasPixelSize(doc, 256.01).isEmpty());

    VEMO_SKIP_CAPPED_RUNS();
    QTemporaryDir dir;
    const QString project = writeFile(dir.path(), "huge.vmx",
                                      crafted::project(1e6f, 1e6f, {{QStringLiteral("photo"), {}, crafted::jpeg(32, 32), 6, 9}}));
    // The loader first brings the claimed canvas back to the largest one
    // allowed (and says so); at 4000 dpi even that has sides past the limit.
    for (const QStringList& args : {QStringList{"export", "--left", project, dir.filePath("out.png"), "--dpi", "4000"},
                                    QStringList{"interlace", project, "--dpi", "4000", "-o", dir.filePath("out.tif"), "--yes"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliResult r = runCapped(2 * kGiB, args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("无法绘制"))) << r.err.constData();
    }
    // A whole picture of the largest canvas does not fit the budget either.
    const CliResult anaglyph = runCapped(2 * kGiB, {"export", "--anaglyph", project, dir.filePath("out.jpg")});
    EXPECT_EQ(anaglyph.exitCode, 1);
    EXPECT_TRUE(anaglyph.out.isEmpty());
    EXPECT_FALSE(anaglyph.err.isEmpty());
}
