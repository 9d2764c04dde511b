#pragma once
// Reading printed pages back: dark runs along a pixel row, and PDF pages
// rasterised by poppler at the resolution they were printed at.

#include <QImage>
#include <QString>

#include <vector>

struct DarkRun {
    int first = 0, last = 0;   // inclusive pixel columns
    double centre() const { return (first + last + 1) / 2.0; }
};

// The page in 8-bit grey, the form the scans below read.
QImage toGrey(const QImage& image);

// Runs of pixels darker than mid-grey in row y between columns x0 and x1 (exclusive)
// of a grey image.
std::vector<DarkRun> darkRuns(const QImage& image, int y, int x0, int x1);
// Any dark pixel inside the rectangle (a grey image).
bool anyDark(const QImage& image, const QRect& rect);

// The first page of a PDF rendered with pdftoppm at dpi, in grey (or in
// colour, as RGB32). A null image with *error set when poppler is missing
// or fails.
QImage rasterisePdf(const QString& pdfPath, int dpi, QString* error, bool colour = false);

// Checks a grey test page printed at dpi against where the page's formulas
// put its marks: the ruler's ticks, the three guide lines and every line of
// every row (count, position to the pixel, mean pitch), and that each row
// label and the title lines left ink.
void expectTestPageMarks(const QImage& grey, double dpi, double lpi, int range, int precision, int width);
