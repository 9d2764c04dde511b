#pragma once
// The page the print layout preview lays out: the project's picture at its
// real size, at the chosen margins from the top-left of the paper's
// printable area. The preview dialog hands a PageJob to the printer or to a
// file; what is drawn for the picture is decided here alone, so a finer
// picture (the interlaced print) replaces paintPage() and nothing else.

#include <QImage>
#include <QString>

class QPainter;

namespace layoutpage {

enum OutputMode { BySequence = 0, ByLayer = 1 };

struct PageJob {
    QImage picture;                   // the project's composite
    float pictureWidthInches = 0;     // the canvas size
    float pictureHeightInches = 0;
    float marginLeft = 0;             // inches from the printable area's top-left
    float marginTop = 0;
    float paperWidth = 0;             // printable area, inches
    float paperHeight = 0;
    int outputMode = ByLayer;
    float gratingLpi = 0;
};

// The picture's rectangle on the device, in pixels at (dpiX, dpiY).
QRectF pictureRect(const PageJob& job, double dpiX, double dpiY);

// Draws the page on a painter whose origin is the printable area's top-left
// and whose coordinates are pixels at (dpiX, dpiY). Whatever lies outside
// the device is cut off by it.
void paintPage(QPainter& painter, const PageJob& job, double dpiX, double dpiY);

// The printable area at dpi, white, with the page drawn on it; its
// resolution is stored. A null image when memory ran out.
QImage renderPage(const PageJob& job, double dpi);

struct FileResult {
    bool ok = false;
    QString message;   // why it failed
};

// Writes the page as BMP, JPEG (quality 100) or TIFF, chosen by the
// path's ending, with the resolution stored. A failed write leaves no file.
FileResult writePageFile(const PageJob& job, const QString& path, double dpi);

} // namespace layoutpage
