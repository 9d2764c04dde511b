#include "model/psdimport.h"

#include <QFile>
#include <QPainter>
#include <QStringList>

#include <climits>
#include <memory>

#include "model/imaging.h"
#include "model/names.h"
#include "model/pixelbudget.h"
#include "model/psddepth.h"
#include "model/psdtree.h"
#include "model/vemodoc.h"
#include "psdreader/lamelo.h"

namespace {

constexpr int kTextBuffer = 1024;

// Closes the reader's open file on every way out.
struct OpenFile {
    ~OpenFile() { ClosePsd(); }
};

// A w x h bitmap the reader can fill through its locked rows; null when it
// cannot be made or its byte length does not fit the reader's int length.
QImage bitmapFor(int w, int h)
{
    if (w <= 0 || h <= 0 || qint64(w) * h * 4 > INT_MAX)
        return {};
    return img::create(w, h);
}

QString noMemory() { return QStringLiteral("内存不足！"); }

// A short reason for the reader's status, so the number alone need not be
// looked up.
QString reasonFor(int status)
{
    switch (status) {
    case LAMELO_ERR_CANNOT_OPEN:
        return QStringLiteral("无法打开文件");
    case LAMELO_ERR_OUT_OF_MEMORY:
        return QStringLiteral("内存不足");
    case LAMELO_ERR_EMPTY_FILE:
        return QStringLiteral("文件为空");
    case LAMELO_ERR_HEADER:
        return QStringLiteral("不是PSD文件或不支持的颜色模式");
    case LAMELO_ERR_COLOR_MODE_DATA:
    case LAMELO_ERR_IMAGE_RESOURCES:
    case LAMELO_ERR_LAYER_INFO:
    case LAMELO_ERR_IMAGE_DATA:
        return QStringLiteral("文件已损坏");
    default:
        return {};
    }
}

// Multiplies a picture's alpha by opacity / 255 (pixels are straight, not
// premultiplied).
void fadeBy(QImage& image, int opacity)
{
    if (opacity >= 255)
        return;
    for (int y = 0; y < image.height(); ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const unsigned t = unsigned(p[4 * x + 3]) * unsigned(opacity) + 128;
            p[4 * x + 3] = uchar((t + (t >> 8)) >> 8);
        }
    }
}

// The picture the group shows when the file's own merged image is missing:
// its visible layers drawn over each other, bottom first.
QImage composite(int W, int H, const std::vector<std::unique_ptr<Layer>>& subLayers)
{
    QImage out = bitmapFor(W, H);
    if (out.isNull())
        return out;
    out.fill(0);
    QPainter painter(&out);
    for (const auto& sub : subLayers) {
        if (sub->visible && !sub->leftImage.isNull()) {
            const QPoint at(qRound(sub->x * kPsdPixelsPerInch), qRound(sub->y * kPsdPixelsPerInch));
            painter.drawImage(at, sub->leftImage);
        }
    }
    return out;
}

} // namespace

bool importPsd(CVemoDoc& doc, const QString& path, QString* message)
{
    const int status = OpenPsd(QFile::encodeName(path).constData());
    if (status < 0) {
        *message = QStringLiteral("Psd文件打开失败,错误号%1").arg(status);
        const QString reason = reasonFor(status);
        if (!reason.isEmpty())
            *message += QStringLiteral("（%1）").arg(reason);
        return false;
    }
    OpenFile closer;

    const int count = GetLayerCount();
    int32_t W = 0, H = 0;
    GetPsdSize(&W, &H);
    char caption[kTextBuffer] = {};
    GetPsdName(caption, kTextBuffer);
    const bool hasMerged = HasPsdImage() != 0;
    const std::vector<psdtree::Placement> placed = psdtree::placements(count);

    // The sizes the file claims are checked against the document's pixel
    // budget before any of them is allocated: a few header bytes can ask for
    // gigabytes. A layer with pixels needs its whole rectangle while it is
    // read and its part on the canvas after; one without only the latter.
    auto onCanvas = [&](int32_t left, int32_t top, int32_t w, int32_t h) {
        const qint64 cw = std::min<qint64>(qint64(left) + w, W) - std::max<qint64>(left, 0);
        const qint64 ch = std::min<qint64>(qint64(top) + h, H) - std::max<qint64>(top, 0);
        return pixelbudget::pictureBytes(cw, ch);
    };
    qint64 claimed = pixelbudget::heldBy(doc) + pixelbudget::pictureBytes(W, H);
    for (int i = 0; i < count; ++i) {
        int32_t left = 0, top = 0, w = 0, h = 0;
        if (placed[size_t(i)].container || !GetLayerSize(i, &left, &top, &w, &h))
            continue;
        claimed += onCanvas(left, top, w, h) + (placed[size_t(i)].pixels ? pixelbudget::pictureBytes(w, h) : 0);
    }
    if (claimed > pixelbudget::bytes()) {
        *message = noMemory();
        return false;
    }

    // Everything is made before the project is touched, so that running out
    // of memory leaves it as it was.
    QImage merged;
    if (hasMerged) {
        merged = bitmapFor(W, H);
        if (merged.isNull()) {
            *message = noMemory();
            return false;
        }
        // Rows of an ARGB32 image are contiguous (4 x width bytes each).
        GetPsdImage(merged.bits(), int(merged.sizeInBytes()));
    }

    auto group = std::unique_ptr<Layer>(CVemoDoc::newLayer());
    group->name = fitName(caption[0] ? QString::fromUtf8(caption) : fileNameOf(path));
    group->kind = LayerKind::PsdGroup;
    group->x = group->y = 0;
    group->width = float(W / kPsdPixelsPerInch);
    group->height = float(H / kPsdPixelsPerInch);

    std::vector<std::unique_ptr<Layer>> subLayers;
    QStringList withoutPixels; // damaged layers: imported empty, named once
    for (int i = 0; i < count; ++i) {
        const psdtree::Placement& place = placed[size_t(i)];
        int32_t left = 0, top = 0, w = 0, h = 0;
        if (place.container || !GetLayerSize(i, &left, &top, &w, &h))
            continue;
        if (w <= 0 || h <= 0 || left >= W || top >= H || qint64(left) + w <= 0 || qint64(top) + h <= 0)
            continue;
        auto sub = std::unique_ptr<Layer>(CVemoDoc::newLayer());
        sub->name = place.name;
        sub->ownerName = group->name;
        sub->kind = LayerKind::PsdLayer;
        sub->visible = place.visible ? 1 : 0;

        const int cw = std::min(left + w, W) - std::max(left, 0);
        const int ch = std::min(top + h, H) - std::max(top, 0);
        const QRect onCanvasPart(std::max(-left, 0), std::max(-top, 0), cw, ch);
        QImage pixels;
        if (place.pixels) {
            pixels = bitmapFor(w, h);
            if (pixels.isNull()) {
                *message = noMemory();
                return false;
            }
            if (!GetLayerData(i, pixels.bits(), int(pixels.sizeInBytes())))
                pixels = QImage(); // a failed read may have left part of a row
            else if (onCanvasPart != pixels.rect())
                pixels = img::copyRect(pixels, onCanvasPart);
            else
                pixels.detach();
        }
        if (pixels.isNull()) {
            withoutPixels << sub->name;
            pixels = bitmapFor(cw, ch);
            if (pixels.isNull()) {
                *message = noMemory();
                return false;
            }
            pixels.fill(0);
        }
        fadeBy(pixels, place.opacity);
        sub->leftImage = pixels;
        sub->x = float(std::max(left, 0) / kPsdPixelsPerInch);
        sub->y = float(std::max(top, 0) / kPsdPixelsPerInch);
        sub->width = float(cw / kPsdPixelsPerInch);
        sub->height = float(ch / kPsdPixelsPerInch);
        subLayers.push_back(std::move(sub));
    }

    psddepth::attachDepthMaps(subLayers, kPsdPixelsPerInch);

    if (!hasMerged) {
        merged = composite(W, H, subLayers);
        if (merged.isNull()) {
            *message = noMemory();
            return false;
        }
    }
    group->leftImage = merged;

    const bool wasEmpty = doc.firstLayer == nullptr;
    Layer* owner = group.release();
    doc.insertTopLayerFront(owner);
    // Put in from the last, each at the front: no walk along the list.
    for (auto it = subLayers.rbegin(); it != subLayers.rend(); ++it)
        CVemoDoc::insertSubLayerFront(owner, it->release());
    if (wasEmpty) {
        doc.canvasWidth = float(W / kPsdPixelsPerInch);
        doc.canvasHeight = float(H / kPsdPixelsPerInch);
    }
    QStringList damaged;
    if (!hasMerged)
        damaged << QStringLiteral("文件的合成图像已损坏，已由图层重新合成");
    if (!withoutPixels.isEmpty())
        damaged << QStringLiteral("以下图层的数据已损坏，导入时没有像素：%1").arg(withoutPixels.join(QStringLiteral("、")));
    *message = damaged.join(QStringLiteral("；"));
    return true;
}
