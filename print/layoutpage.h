#pragma once
// The page the print layout preview lays out: the project's picture at its
// real size, at the chosen margins from the top-left of the paper's
// printable area. The preview dialog hands a PageJob to the printer or to a
// file; what is drawn for the picture is decided by pictureAt() alone.

#include <QImage>
#include <QString>

#include <functional>

class QPainter;

namespace layoutpage {

enum OutputMode { BySequence = 0, ByLayer = 1 };

// The message for a page whose picture could not be made.
extern const char* const kNoMemoryText;   // "内存不足，无法生成打印页面！"

// Draws the picture into target, an image that covers the whole picture at
// the target's own resolution (its dots per metre). False when it could not.
using PictureRenderer = std::function<bool(QImage& target)>;

struct PageJob {
    QImage picture;                   // the project's composite, as the preview shows it
    PictureRenderer render;           // the picture at the output's resolution; empty: picture scaled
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

// The picture at its real size at (dpiX, dpiY): rendered for that
// resolution when the job can, else the composite scaled (transparent when
// there is none). Null when memory ran out or the renderer failed.
QImage pictureAt(const PageJob& job, double dpiX, double dpiY);

// Draws a picture made by pictureAt() on a painter whose origin is the
// printable area's top-left and whose coordinates are pixels at the
// picture's resolution. Whatever lies outside the device is cut off by it.
void paintPage(QPainter& painter, const PageJob& job, const QImage& picture);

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
