#include "print/layoutpage.h"

#include <QFile>
#include <QPainter>
#include <QSaveFile>

#include <cmath>

#include "model/encoder.h"
#include "model/imaging.h"
#include "model/vemodoc.h"
#include "print/tiffwrite.h"

namespace layoutpage {

const char* const kNoMemoryText = "内存不足，无法生成打印页面！";

namespace {
const char* const kWriteError = "文件保存失败！";
const char* const kBadEnding = "不支持的文件类型，请选择 bmp、jpg 或 tif 文件。";
} // namespace

QRectF pictureRect(const PageJob& job, double dpiX, double dpiY)
{
    return QRectF(double(job.marginLeft) * dpiX, double(job.marginTop) * dpiY, double(job.pictureWidthInches) * dpiX,
                  double(job.pictureHeightInches) * dpiY);
}

QImage pictureAt(const PageJob& job, double dpiX, double dpiY)
{
    const QRectF rect = pictureRect(job, dpiX, dpiY);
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
    const QString ending = pathEnding(path, 4);
    const bool tiff = ending == QLatin1String(".tif") || pathEnding(path, 5) == QLatin1String(".tiff");
    const QByteArray mime = tiff ? QByteArray() : mimeTypeForPath(path);
    if (!tiff && mime != "image/bmp" && mime != "image/jpeg") {
        result.message = QString::fromUtf8(kBadEnding);
        return result;
    }
    const QImage page = renderPage(job, dpi);
    if (page.isNull()) {
        result.message = QString::fromUtf8(kNoMemoryText);
        return result;
    }
    if (tiff) {
        result.ok = tiffwrite::writeRgb(page, path, dpi);
    } else {
        // Written aside and renamed, so a failure leaves no half file.
        QSaveFile file(path);
        result.ok = file.open(QIODevice::WriteOnly) && img::encode(page, &file, mime, mime == "image/jpeg" ? 100 : -1) &&
                    file.commit();
    }
    if (!result.ok)
        result.message = QString::fromUtf8(kWriteError);
    return result;
}

} // namespace layoutpage
