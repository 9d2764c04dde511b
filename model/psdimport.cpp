#include "model/psdimport.h"

#include <QFile>
#include <QStringList>

#include <climits>
#include <memory>

#include "model/imaging.h"
#include "model/names.h"
#include "model/pixelbudget.h"
#include "model/psddepth.h"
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

    // The sizes the file claims are checked against the document's pixel
    // budget before any of them is allocated: a few header bytes can ask for gigabytes.
    qint64 claimed = pixelbudget::heldBy(doc) + pixelbudget::pictureBytes(W, H);
    for (int i = 0; i < count; ++i) {
        int32_t left = 0, top = 0, w = 0, h = 0;
        if (GetLayerSize(i, &left, &top, &w, &h))
            claimed += pixelbudget::pictureBytes(w, h);
    }
    if (claimed > pixelbudget::bytes()) {
        *message = noMemory();
        return false;
    }

    // Everything is made before the project is touched, so that running out
    // of memory leaves it as it was.
    QImage merged = bitmapFor(W, H);
    if (merged.isNull()) {
        *message = noMemory();
        return false;
    }
    // Rows of an ARGB32 image are contiguous (4 x width bytes each).
    GetPsdImage(merged.bits(), int(merged.sizeInBytes()));

    auto group = std::unique_ptr<Layer>(CVemoDoc::newLayer());
    group->name = fitName(caption[0] ? QString::fromUtf8(caption) : fileNameOf(path));
    group->kind = LayerKind::PsdGroup;
    group->x = group->y = 0;
    group->width = float(W / kPsdPixelsPerInch);
    group->height = float(H / kPsdPixelsPerInch);
    group->leftImage = merged;

    std::vector<std::unique_ptr<Layer>> subLayers;
    QStringList withoutPixels; // damaged layers: imported empty, named once
    for (int i = 0; i < count; ++i) {
        int32_t left = 0, top = 0, w = 0, h = 0;
        if (!GetLayerSize(i, &left, &top, &w, &h))
            continue;
        if (w <= 0 || h <= 0 || left >= W || top >= H || qint64(left) + w <= 0 || qint64(top) + h <= 0)
            continue;
        auto sub = std::unique_ptr<Layer>(CVemoDoc::newLayer());
        char name[kTextBuffer] = {};
        GetLayerName(i, name, kTextBuffer);
        sub->name = fitName(QString::fromUtf8(name));
        sub->ownerName = group->name;
        sub->kind = LayerKind::PsdLayer;

        QImage pixels = bitmapFor(w, h);
        if (pixels.isNull()) {
            *message = noMemory();
            return false;
        }
        if (!GetLayerData(i, pixels.bits(), int(pixels.sizeInBytes()))) {
            withoutPixels << sub->name;
            pixels.fill(0); // a failed read may have left part of a row
        }

        if (left < 0 || top < 0 || left + w >= W || top + h >= H) {
            const int cw = std::min(left + w, W) - std::max(left, 0);
            const int ch = std::min(top + h, H) - std::max(top, 0);
            QImage clipped = img::copyRect(pixels, QRect(std::max(-left, 0), std::max(-top, 0), cw, ch));
            if (clipped.isNull()) {
                *message = noMemory();
                return false;
            }
            pixels = clipped;
            left = std::max(left, 0);
            top = std::max(top, 0);
            w = cw;
            h = ch;
        }
        sub->leftImage = pixels;
        sub->x = float(left / kPsdPixelsPerInch);
        sub->y = float(top / kPsdPixelsPerInch);
        sub->width = float(w / kPsdPixelsPerInch);
        sub->height = float(h / kPsdPixelsPerInch);
        subLayers.push_back(std::move(sub));
    }

    psddepth::attachDepthMaps(subLayers, kPsdPixelsPerInch);

    const bool wasEmpty = doc.firstLayer == nullptr;
    Layer* owner = group.release();
    doc.insertTopLayerFront(owner);
    for (auto& sub : subLayers)
        CVemoDoc::appendSubLayer(owner, sub.release());
    if (wasEmpty) {
        doc.canvasWidth = float(W / kPsdPixelsPerInch);
        doc.canvasHeight = float(H / kPsdPixelsPerInch);
    }
    if (!withoutPixels.isEmpty())
        *message = QStringLiteral("以下图层的数据已损坏，导入时没有像素：%1").arg(withoutPixels.join(QStringLiteral("、")));
    return true;
}
