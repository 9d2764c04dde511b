#include "model/imageimport.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "colour/workingspace.h"
#include "model/filekinds.h"
#include "model/imageheader.h"
#include "model/imaging.h"
#include "model/mpo.h"
#include "model/names.h"
#include "model/pixelbudget.h"
#include "model/projectfile.h"
#include "model/psdimport.h"
#include "model/vemodoc.h"

namespace {

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

void tell(const ImportQuestions& ask, const QString& message, const QString& title = {})
{
    if (ask.inform && !message.isEmpty())
        ask.inform(message, title);
}

// A picture that comes in sets *error only to tell that its colour profile
// could not be used.
QImage decodePhoto(const QString& path, QString* error)
{
    img::DecodeReport report;
    QImage image = img::decodeFile(path, &report);
    if (!image.isNull()) {
        const QString notice = colour::toWorkingSpace(image, path);
        if (error)
            *error = notice;
        return image;
    }
    if (error)
        *error = report.overBudget    ? pixelbudget::tooLargeText(report.claimed)
               : report.tooShort    ? QStringLiteral("\"%1\"").arg(path) + pixelbudget::shortFileText(report.claimed)
               : report.outOfMemory ? text(importText::kNoMemory)
                                      : text(importText::kDropFailed).arg(path);
    return image;
}

// A project must open again once saved: pictures that would take the
// document past the budget its load checks are refused here, from the
// header where there is one, before they are decoded.
bool admitted(const CVemoDoc& doc, QSize adding, QString* error, int pictures = 1)
{
    if (pixelbudget::admits(pixelbudget::heldBy(doc), pictures * pixelbudget::pictureBytes(adding)))
        return true;
    if (error)
        *error = pixelbudget::tooLargeText(adding);
    return false;
}

// Files store whole dots per metre, so 300 dpi comes back as 299.9994;
// the 1/100 dpi it was meant to be gives whole-inch canvases.
double fileDpi(double dpi) { return std::max(0.01, std::round(dpi * 100) / 100); }

bool loadTemplateInto(CVemoDoc& doc, const QString& path, const ImportQuestions& ask)
{
    const LoadResult r = loadTemplate(doc, path);
    tell(ask, r.message);
    return true;
}

bool isPhotoPath(const QString& path)
{
    const FileKind kind = fileKindOf(path);
    return kind == FileKind::Picture || kind == FileKind::StereoPair;
}

// A stereo camera's file: both pictures, or a refusal. NotAPair leaves the
// file to the ordinary photo import.
mpo::Outcome readStereoFile(const QString& path, QImage* left, QImage* right, QString* error)
{
    const bool named = fileKindOf(path) == FileKind::StereoPair;
    const QString ending = pathEnding(path, 4);
    if (!named && ending != QLatin1String(".jpg") && pathEnding(path, 5) != QLatin1String(".jpeg"))
        return mpo::Outcome::NotAPair;
    QString message;
    bool noMemory = false;
    const mpo::Outcome outcome = mpo::readStereoPair(path, named, left, right, &message, &noMemory);
    if (outcome == mpo::Outcome::Refused && error)
        *error = message.isEmpty() ? text(importText::kNoMemory) : message;
    return outcome;
}

bool importPsdInto(CVemoDoc& doc, const QString& path, const ImportQuestions& ask)
{
    QString message;
    const bool ok = importPsd(doc, path, &message);
    tell(ask, message);
    return ok;
}

} // namespace

QString pairQuestionText(const QString& first, const QString& second)
{
    static const QString head = QStringLiteral("是否需要把");
    static const QString middle = QStringLiteral("做为");
    static const QString tail = QStringLiteral("的右图导入！");
    return head + QStringLiteral("  \"") + second + QStringLiteral("\" ") + middle + QStringLiteral(" \"") + first
         + QStringLiteral("\" ") + tail;
}

Layer* importImage(CVemoDoc& doc, const QString& path, const std::function<bool(const QString&)>& askSplit, QString* error)
{
    // Decode first, so that a file that cannot be read leaves the project as it was.
    const imageheader::Info header = imageheader::readFile(path);
    if (header.valid() && !admitted(doc, header.size, error))
        return nullptr;
    QImage stereoLeft, stereoRight;
    const mpo::Outcome stereo = readStereoFile(path, &stereoLeft, &stereoRight, error);
    if (stereo == mpo::Outcome::Refused)
        return nullptr;
    const bool isPair = stereo == mpo::Outcome::Found;
    QImage decoded = isPair ? stereoLeft : decodePhoto(path, error);
    if (decoded.isNull())
        return nullptr;
    if (isPair && !admitted(doc, decoded.size(), error, 2))
        return nullptr;
    const bool hadLayers = doc.firstLayer != nullptr;

    QImage left = decoded, right = stereoRight;
    if (!isPair && decoded.width() > 2 * decoded.height() && askSplit
        && askSplit(path + text(importText::kSplitQuestion))) {
        const int half = decoded.width() / 2;
        left = img::create(half, decoded.height());
        right = img::create(half, decoded.height());
        if (left.isNull() || right.isNull()) {
            if (error)
                *error = text(importText::kNoMemory);
            return nullptr;
        }
        // Plain copies of the columns, unscaled; the halves keep the default resolution of a new bitmap.
        for (int y = 0; y < decoded.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(decoded.constScanLine(y));
            std::copy(src, src + half, reinterpret_cast<QRgb*>(left.scanLine(y)));
            std::copy(src + half, src + 2 * half, reinterpret_cast<QRgb*>(right.scanLine(y)));
        }
    }

    Layer* layer = CVemoDoc::newLayer();
    layer->name = fitName(fileNameOf(path));
    layer->kind = isPair ? LayerKind::Pair : LayerKind::Single;
    layer->depth = 0;
    layer->leftImage = left;
    layer->rightImage = right;
    doc.insertTopLayerFront(layer);

    const double w = left.width(), h = left.height();
    if (!hadLayers) {
        doc.canvasWidth = float(w / fileDpi(img::dpiX(left)));
        doc.canvasHeight = float(h / fileDpi(img::dpiY(left)));
        layer->x = layer->y = 0;
        layer->width = doc.canvasWidth;
        layer->height = doc.canvasHeight;
    } else {
        layer->x = 0;
        layer->width = doc.canvasWidth;
        layer->height = float(doc.canvasWidth * h / w);
        layer->y = float((doc.canvasHeight - layer->height) * 0.5);
    }
    return layer;
}

bool attachRightImage(const QString& path, Layer& layer, QString* message)
{
    QString notice;
    const QImage image = decodePhoto(path, &notice);
    if (image.isNull() || image.size() != layer.leftImage.size()) {
        if (message)
            *message = image.isNull() ? notice : text(importText::kSizeMismatch);
        return false;
    }
    layer.rightImage = image;
    layer.kind = LayerKind::Pair;
    if (message)
        *message = notice;
    return true;
}

bool replaceImage(const QString& path, int which, Layer& layer, QString* message)
{
    layer.kind |= LayerKind::Edited;
    QString error;
    const QImage image = decodePhoto(path, &error);
    if (image.isNull()) {
        *message = error;
        return false;
    }
    if (image.width() != layer.leftImage.width() || image.height() != layer.leftImage.height()) {
        *message = text(importText::kReplaceMismatch);
        return false;
    }
    (which == -1 ? layer.leftImage : layer.rightImage) = image;
    *message = error;
    return true;
}

bool importFiles(CVemoDoc& doc, const QStringList& paths, const ImportQuestions& ask)
{
    bool touched = false;
    Layer* firstPhoto = nullptr;
    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        const FileKind kind = fileKindOf(path);
        // Two photos may become one stereo pair: the second is asked about,
        // not imported. A template or PSD file in second place is imported as
        // what it is: it could never be a right image.
        if (i == 1 && paths.size() == 2 && firstPhoto && isPhotoPath(path)) {
            if (ask.pair && ask.pair(paths[0], path)) {
                QString error;
                if (!admitted(doc, firstPhoto->leftImage.size(), &error))
                    tell(ask, error);
                else if (!attachRightImage(path, *firstPhoto, &error))
                    tell(ask, error, text(importText::kPairTitle));
                else
                    tell(ask, error);
                return true;
            }
            QString error;
            importImage(doc, path, ask.split, &error);
            tell(ask, error);
            return true;
        }
        if (kind == FileKind::Template) {
            touched |= loadTemplateInto(doc, path, ask);
        } else if (kind == FileKind::Psd) {
            touched |= importPsdInto(doc, path, ask);
        } else {
            QString error;
            Layer* layer = importImage(doc, path, ask.split, &error);
            tell(ask, error);   // a failure, or a profile that could not be used
            // A stereo camera's file is a pair already: no right image to ask for.
            if (i == 0 && layer && layer->kind == LayerKind::Single)
                firstPhoto = layer;
            touched |= layer != nullptr;
        }
    }
    return touched;
}

bool importDropped(CVemoDoc& doc, const QStringList& paths, const ImportQuestions& ask)
{
    bool touched = false;
    for (const QString& path : paths) {
        const FileKind kind = fileKindOf(path);
        if (isPhotoPath(path)) {
            QString error;
            if (!importImage(doc, path, ask.split, &error)) {
                tell(ask, error.isEmpty() ? text(importText::kDropFailed).arg(path) : error);
                break;
            }
            tell(ask, error);
            touched = true;
        } else if (kind == FileKind::Template) {
            touched |= loadTemplateInto(doc, path, ask);
        } else if (kind == FileKind::Psd) {
            touched |= importPsdInto(doc, path, ask);
        }
    }
    return touched;
}
