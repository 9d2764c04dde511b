/*
 * Builds the print layout page from a PageJob. pictureRect turns the job's inch margins and canvas
 * size into device pixels, and pictureAt makes the picture at that size, either through the job's
 * renderer or by scaling the composite. renderPage then places that picture on a white image of
 * the printable area. writePageFile renders at the given dpi and streams the rows into a file sink
 * chosen by the path, with a message when the ending is refused, memory ran out or the write
 * failed.
 */
#include "print/layoutpage.h"

#include <QFile>
#include <QPainter>


#include <cmath>

#include "model/rowsink.h"
#include "model/encoder.h"
#include "model/imaging.h"
#include "model/vemodoc.h"

namespace layoutpage {

const char* const kNoMemoryText = "内存不足，无法生成打印页面！";

namespace {
const char* const kWriteError = "文件保存失败！";
const char* const kBadEnding = "不支持的文件类型，请选择 bmp、jpg 或 tif 文件。";
} // namespace

// Margins and size are in inches, so each is multiplied by its axis's dpi: at 300 dpi a 1-inch
// left margin starts at x = 300.
QRectF pictureRect(const PageJob& job, double dpiX, double dpiY)
{
    return QRectF(double(job.marginLeft) * dpiX, double(job.marginTop) * dpiY, double(job.pictureWidthInches) * dpiX,
                  double(job.pictureHeightInches) * dpiY);
}

QImage pictureAt(const PageJob& job, double dpiX, double dpiY)
{
    const QRectF rect = pictureRect(job, dpiX, dpiY);
    // The negated tests also refuse NaN sizes; a side under one pixel or over a million pixels
    // gives a null image instead of an allocation.
    if (!(rect.width() >= 1 && rect.height() >= 1) || rect.width() > 1e6 || rect.height() > 1e6)
        return {};
    QImage picture = img::create(int(rect.width()), int(rect.height()));
    if (picture.isNull())
        return {};
    img::setDpi(picture, dpiX, dpiY);
    if (job.render)
        return job.render(picture) ? picture : QImage();
    img::Surface surface(&picture);
    surface.drawImage(job.picture, QRectF(picture.rect()));
    return picture;
}

void paintPage(QPainter& painter, const PageJob& job, const QImage& picture)
{
    // Pixel for pixel: the picture was made at the device's resolution.
    painter.drawImage(pictureRect(job, img::dpiX(picture), img::dpiY(picture)).topLeft(), picture);
}

QImage renderPage(const PageJob& job, double dpi)
{
    if (!(dpi > 0) || !(job.paperWidth > 0) || !(job.paperHeight > 0))
        return {};
    // Rounded up so the page covers the whole printable area: 8.27 inches at 72 dpi is 595.44,
    // which becomes 596 pixels.
    const double w = std::ceil(double(job.paperWidth) * dpi), h = std::ceil(double(job.paperHeight) * dpi);
    if (w > 1e6 || h > 1e6)
        return {};
    const QImage picture = pictureAt(job, dpi, dpi);
    if (picture.isNull())
        return {};
    QImage page = img::create(int(w), int(h));
    if (page.isNull())
        return {};
    page.fill(0xFFFFFFFFu);
    img::setDpi(page, dpi, dpi);
    QPainter painter(&page);
    paintPage(painter, job, picture);
    painter.end();
    return page;
}

FileResult writePageFile(const PageJob& job, const QString& path, double dpi)
{
    FileResult result;
    // The same writers as the interlaced prints: resolution stored, written
    // aside and renamed, so a failure leaves no half file.
    std::unique_ptr<lenticular::RowSink> sink = lenticular::openFile(path);
    if (!sink) {
        result.message = QString::fromUtf8(kBadEnding);
        return result;
    }
    const QImage rendered = renderPage(job, dpi);
    // The sink takes rows as QRgb, so the page is converted to RGB32 first; a failed render or
    // conversion is reported as lack of memory.
    const QImage page = rendered.isNull() ? QImage() : rendered.convertToFormat(QImage::Format_RGB32);
    if (page.isNull()) {
        result.message = QString::fromUtf8(kNoMemoryText);
        return result;
    }
    result.ok = sink->begin(page.width(), page.height(), dpi)
             && sink->write(reinterpret_cast<const QRgb*>(page.constBits()), page.bytesPerLine(), page.height())
             && sink->finish();
    if (!result.ok)
        result.message = sink->message().isEmpty() ? QString::fromUtf8(kWriteError) : sink->message();
    return result;
}

} // namespace layoutpage
