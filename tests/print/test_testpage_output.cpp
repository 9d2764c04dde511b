// The test page as vemo-cli writes it: PDF read back through poppler at the
// resolution it was printed at, and PNG.

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "../cli/cli_runner.h"
#include "model/imaging.h"
#include "pagescan.h"

namespace {

// Each resolution gets its own PDF, rasterised at the resolution it was printed at, so pixel
// positions match the formulas directly.
TEST(TestPageOutput, PdfLinesFallWhereTheFormulaPutsThemAt600And1200Dpi)
{
    QTemporaryDir dir;
    for (const int dpi : {600, 1200}) {
        const QString pdf = dir.filePath(QStringLiteral("page%1.pdf").arg(dpi));
        const CliResult r = runCli({"testpage", "--lpi", "50", "--range", "10", "--precision", "1", "--width", "7",
                                    "--dpi", QString::number(dpi), "-o", pdf});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        QString error;
        const QImage page = rasterisePdf(pdf, dpi, &error);
        ASSERT_FALSE(page.isNull()) << error.toStdString();
        // 8.5 x 11 inches is 5100 x 6600 pixels at 600 dpi.
        EXPECT_EQ(page.size(), QSize(int(8.5 * dpi), 11 * dpi));   // a letter page
        expectTestPageMarks(page, dpi, 50, 10, 0, 7);
    }
}

TEST(TestPageOutput, FinePrecisionAndAFractionalLpiInPdf)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("fine.pdf"));
    const CliResult r = runCli({"testpage", "--lpi", "60.12", "--range", "4", "--precision", "3", "--width", "5",
                                "--dpi", "600", "-o", pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QString error;
    const QImage page = rasterisePdf(pdf, 600, &error);
    ASSERT_FALSE(page.isNull()) << error.toStdString();
    // Settings hold the LPI as a float, so the marks are expected at double(60.12f) rather than at
    // 60.12 itself.
    expectTestPageMarks(page, 600, double(60.12f), 4, 2, 5);
}

TEST(TestPageOutput, PngCarriesItsResolution)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("page.png"));
    const CliResult r = runCli({"testpage", "--lpi", "40", "--range", "2", "--width", "4", "--dpi", "300", "-o", png});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QImage page = img::decodeFile(png);
    ASSERT_FALSE(page.isNull());
    // PNG stores its resolution per metre, so 300 dpi comes back only to within rounding.
    EXPECT_NEAR(img::dpiX(page), 300, 0.01);
    // A letter page at 300 dpi is 8.5 x 300 by 11 x 300 pixels.
    EXPECT_EQ(page.size(), QSize(2550, 3300));
    expectTestPageMarks(toGrey(page), 300, 40, 2, 0, 4);
}

TEST(TestPageOutput, ABareFileNameIsThePrinterNameOnThePage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Run in the scratch folder, so that "-o tp.png" is a bare file name.
    auto page = [&dir](const QStringList& more) {
        const CliResult r = runCliIn(
            dir.path(), QStringList{"testpage", "--lpi", "40", "--range", "1", "--width", "2", "--dpi", "100"} + more);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        return img::decodeFile(dir.filePath(more.last()));
    };
    const QImage bare = page({"-o", "tp.png"});
    // With no --printer, the bare output name is printed as the printer name, so the first two
    // pages must match pixel for pixel. An empty --printer must not fall back to the output name.
    const QImage named = page({"--printer", "tp.png", "-o", "named.png"});
    const QImage unnamed = page({"--printer", "", "-o", "unnamed.png"});
    ASSERT_FALSE(bare.isNull());
    EXPECT_TRUE(bare == named);     // "打印机：tp.png"
    EXPECT_FALSE(bare == unnamed);  // not "打印机：" alone
}

TEST(TestPageOutput, RefusesWhatCannotBePrinted)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("x.pdf"));
    struct Case {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--lpi", "0"}, "--lpi takes a number from 1 to 1000"},
        {{"--lpi", "-40"}, "--lpi"},
        {{"--lpi", "abc"}, "--lpi"},
        {{"--lpi", "50", "--range", "120"}, "--range takes a whole number from 0 to 50"},
        {{"--lpi", "300", "--dpi", "300", "--range", "10"}, "请输入正确的LPI值！"},   // the first row's pitch would be 0
        {{"--lpi", "50", "--precision", "6"}, "--precision"},
        {{"--lpi", "50", "--dpi", "0"}, "--dpi"},
        {{"--lpi", "50", "--width", "-1"}, "--width"},
    };
    for (const Case& c : cases) {
        // Each refused argument set must end with exit code 2, name the problem on stderr and
        // leave no output file behind.
        const CliResult r = runCli(QStringList{"testpage"} + c.args + QStringList{"-o", out});
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.message))) << r.err.constData();
        EXPECT_FALSE(QFile::exists(out));
    }
    const CliResult wrongEnding = runCli({"testpage", "--lpi", "50", "-o", dir.filePath(QStringLiteral("x.jpg"))});
    // An unsupported extension counts as a usage error (exit 2), while a folder that cannot be
    // written to is a run-time failure (exit 1).
    EXPECT_EQ(wrongEnding.exitCode, 2);
    const CliResult noDir = runCli({"testpage", "--lpi", "50", "-o", dir.filePath(QStringLiteral("no/such/x.pdf"))});
    EXPECT_EQ(noDir.exitCode, 1);
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts and painting need a QGuiApplication before any test runs.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
