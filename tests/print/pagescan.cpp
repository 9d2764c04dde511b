/*
 * Reads printed pages back for tests. rasterisePdf runs pdftoppm into a temporary directory and
 * loads the page it wrote. toGrey brings any image to 8-bit grey. darkRuns and anyDark scan that
 * grey form, counting a pixel as dark below 128. expectTestPageMarks combines the scans, looking
 * for each ruler tick, guide and grating line at positions computed from dpi, lpi, range,
 * precision and width.
 */
#include "pagescan.h"

#include <gtest/gtest.h>

#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

namespace {
const uchar* greyRow(const QImage& image, int y)
{
    // Each row is read as one byte per pixel, so any other format would be misread; callers
    // convert with toGrey first.
    Q_ASSERT(image.format() == QImage::Format_Grayscale8);
    return image.constScanLine(y);
}
} // namespace

QImage toGrey(const QImage& image)
{
    return image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);
}

std::vector<DarkRun> darkRuns(const QImage& image, int y, int x0, int x1)
{
    std::vector<DarkRun> runs;
    // Columns past the image are clipped here and negative x0 at the loop start, so out-of-range
    // bounds shrink the scan; a row outside the image gives no runs.
    x1 = std::min(x1, image.width());
    if (y < 0 || y >= image.height())
        return runs;
    const uchar* row = greyRow(image, y);
    bool inside = false;
    for (int x = std::max(0, x0); x < x1; ++x) {
        const bool d = row[x] < 128;
        // A run opens on a dark pixel after a light one or at the first column and grows with each
        // dark pixel: greys 200, 50, 60, 200, 10 over columns 0 to 4 give runs {1, 2} and {4, 4}.
        if (d && !inside)
            runs.push_back({x, x});
        if (d)
            runs.back().last = x;
        inside = d;
    }
    return runs;
}

bool anyDark(const QImage& image, const QRect& rect)
{
    // Clipping to the image first means a rectangle lying wholly outside it finds nothing and
    // returns false.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar* row = greyRow(image, y);
        for (int x = r.left(); x <= r.right(); ++x)
            if (row[x] < 128)
                return true;
    }
    return false;
}

QImage rasterisePdf(const QString& pdfPath, int dpi, QString* error, bool colour)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    QProcess process;
    QStringList arguments{QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-singlefile"), pdfPath, base};
    // In grey mode pdftoppm writes a .pgm rather than a .ppm, and the reader below opens the
    // matching extension.
    if (!colour)
        arguments.prepend(QStringLiteral("-gray"));
    process.start(QStringLiteral("pdftoppm"), arguments);
    // A program that cannot be launched fails here; error must point to a string.
    if (!process.waitForStarted()) {
        *error = QStringLiteral("pdftoppm is not installed (poppler-utils, see deps.sh)");
        return {};
    }
    process.waitForFinished(300000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("pdftoppm failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    QImageReader reader(base + (colour ? QStringLiteral(".ppm") : QStringLiteral(".pgm")));
    // A limit of 0 lifts Qt's cap on image allocation.
    reader.setAllocationLimit(0);   // a letter page at 1200 dpi is 135 MB of grey
    const QImage read = reader.read();
    const QImage image = colour ? read.convertToFormat(QImage::Format_RGB32) : toGrey(read);
    if (image.isNull())
        *error = QStringLiteral("pdftoppm wrote no page");
    return image;
}

void expectTestPageMarks(const QImage& grey, double dpi, double lpi, int range, int precision, int width)
{
    ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
    // Inches become pixels by truncation: 0.25 inch at 300 dpi is 75.
    auto at = [dpi](double inches) { return int(inches * dpi); };

    // Ruler: every tick crosses y = 0.25 inch, only the long ones y = 0.15 inch.
    const std::vector<DarkRun> ticks = darkRuns(grey, at(0.25), at(1.05), at(width + 1.15));
    // Ticks run every tenth inch from 1.1 inches, so width 6 gives 61 ticks, and 7 long ones cross
    // the higher row.
    ASSERT_EQ(int(ticks.size()), 10 * width + 1);
    for (int i = 0; i <= 10 * width; ++i)
        EXPECT_NEAR(ticks[i].centre(), std::floor((1.1 + i / 10.0) * dpi), 1.5) << "tick " << i;
    EXPECT_EQ(int(darkRuns(grey, at(0.15), at(1.05), at(width + 1.15)).size()), width + 1);

    // step is 0.1 / 5^precision pixels; precision 2 gives 0.004.
    double step = 0.1;
    for (int k = 0; k < precision; ++k)
        step /= 5;
    for (int j = 0; j <= 2 * range; ++j) {
        const int y = at(0.5 + 0.4 * j + 0.19);
        const std::vector<DarkRun> guides = darkRuns(grey, y, at(0.75), at(1.05));
        ASSERT_EQ(guides.size(), 3u) << "row " << j;
        for (int g = 0; g < 3; ++g)
            EXPECT_NEAR(guides[g].centre(), std::floor((0.8 + 0.1 * g) * dpi), 1.5);

        // Row range has the nominal pitch and each row away from it differs by one step: dpi 300,
        // lpi 50, range 2 and step 0.1 give row 0 a pitch of 5.8.
        const double pitch = dpi / lpi + step * (j - range);
        const double rowLpi = dpi / pitch;
        const int n = int(width * rowLpi);
        const std::vector<DarkRun> lines = darkRuns(grey, y, at(1.05), grey.width());
        ASSERT_EQ(int(lines.size()), n) << "row " << j << " at pitch " << pitch;
        for (int k = 0; k < n; ++k)
            ASSERT_NEAR(lines[k].centre(), std::floor((1.1 + k / rowLpi) * dpi), 1.5) << "row " << j << " line " << k;
        // The mean spacing must match the pitch within 2 / (n - 1) pixels, so the two end lines
        // may each be about a pixel off.
        if (n > 1)
            EXPECT_NEAR((lines[n - 1].centre() - lines[0].centre()) / (n - 1), pitch, 2.0 / (n - 1));
        EXPECT_TRUE(anyDark(grey, QRect(at(0.05), at(0.6 + 0.4 * j), at(0.6), at(0.15)))) << "label of row " << j;
    }
    // t lies just below the last of the 2 × range + 1 rows, where three text lines start 0.2 inch
    // apart.
    const double t = 0.7 + 0.4 * (2 * range + 1);
    for (int line = 0; line < 3; ++line)
        EXPECT_TRUE(anyDark(grey, QRect(at(1.0), at(t + 0.2 * line), at(1.0), at(0.15)))) << "text line " << line;
}
