/*
 * Produces export pictures in two ways. Whole bitmaps are rendered in memory for the anaglyph, the
 * side-by-side pair and a single view. Files are streamed block by block through a row sink, so
 * memory stays bounded whatever the picture's size. Each streaming export builds ScaledDraw
 * objects from the view placements and gives streamPicture a row-drawing function. streamPicture
 * splits each block into bands for the workers, passes finished blocks to the sink in order and
 * asks whether to stop between blocks. Failures become Results carrying the user's message; an
 * empty message means the user stopped.
 */
#include "view/exports.h"

#include <QSize>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "model/rowsink.h"

#include "model/encoder.h"
#include "model/imaging.h"
#include "model/layer.h"
#include "model/vemodoc.h"
#include "view/render.h"

namespace exports {

namespace {

// The bitmap an export renders into. Rendering covers every pixel, so it is
// cleared only when asked (an anaglyph of a project without layers stays transparent).
QImage canvasBitmap(const CVemoDoc& doc, double dpi, int widthFactor, QString* message, bool clear = false)
{
    // An empty canvas size gives no bitmap and, when the caller asked for one, the reason from
    // canvasSizeProblem.
    const QSize size = canvasPixelSize(doc, dpi);
    if (size.isEmpty()) {
        if (message)
            *message = canvasSizeProblem(doc, dpi);
        return {};
    }
    QImage picture;
    // widthFactor is 2 for the side-by-side pair. The width check keeps width times factor within
    // int, and a failed allocation leaves the picture null.
    if (size.width() > 0 && size.height() > 0 && size.width() <= INT_MAX / widthFactor)
        picture = QImage(size.width() * widthFactor, size.height(), QImage::Format_ARGB32);
    // Filling with 0 makes every pixel fully transparent.
    if (!picture.isNull() && clear)
        picture.fill(0);
    // A null picture here means either the width overflowed or the allocation failed; both are
    // reported as lack of memory.
    if (picture.isNull()) {
        if (message)
            *message = QString::fromUtf8(kNoMemory);
        return {};
    }
    // Tags the picture with the export dpi in both directions.
    img::setDpi(picture, dpi, dpi);
    return picture;
}

// The shared exit for a failed render: the picture is dropped and the failure is reported as lack
// of memory.
QImage failed(QString* message)
{
    if (message)
        *message = QString::fromUtf8(kNoMemory);
    return {};
}

// Stops at the first pixel whose alpha is below 255; an empty picture counts as opaque.
bool isOpaque(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((row[x] >> 24) != 0xFF)
                return false;
    }
    return true;
}

// Turns a writer's success flag into a Result; a failure carries the write-failed message.
Result written(bool ok)
{
    return ok ? Result{true, {}} : Result{false, QString::fromUtf8(kWriteFailed)};
}

} // namespace

QImage anaglyphPicture(const CVemoDoc& doc, QString* message, const render::Progress& progress, AnaglyphMethod method)
{
    // The bitmap is cleared only when the project has no first layer.
    QImage picture = canvasBitmap(doc, kAnaglyphDpi, 1, message, !doc.firstLayer);
    if (picture.isNull())
        return {};
    if (!RenderAnaglyph(doc, render::RenderTarget::of(picture, kAnaglyphDpi, kAnaglyphDpi), progress, method))
        return failed(message);
    return picture;
}

QImage pairPicture(const CVemoDoc& doc, QString* message, const render::Progress& progress)
{
    QImage picture = canvasBitmap(doc, kPairDpi, 2, message);
    if (picture.isNull())
        return {};
    // Each view is rendered straight into its half of the pair.
    const render::RenderTarget whole = render::RenderTarget::of(picture, kPairDpi, kPairDpi);
    // The pair bitmap is twice the view width, so each half is exactly one view wide.
    const int half = picture.width() / 2;
    // Each half reports on a doubled scale so that the bar runs once across both renders. E.g. the
    // right half at 5 of 10 reports 15 of 20. Without a callback there is no progress.
    auto halfProgress = [&](int offset) -> render::Progress {
        if (!progress)
            return {};
        return [&progress, offset](int done, int total) { progress(offset * total + done, 2 * total); };
    };
    // The left view fills columns 0 to half−1 and the right view the rest; the right render is
    // skipped once the left one fails.
    if (!RenderComposite(doc, true, whole.columns(0, half), halfProgress(0))
        || !RenderComposite(doc, false, whole.columns(half, half), halfProgress(1)))
        return failed(message);
    return picture;
}

QImage viewPicture(const CVemoDoc& doc, bool showLeft, double dpi, QString* message, const render::Progress& progress)
{
    QImage picture = canvasBitmap(doc, dpi, 1, message);
    if (picture.isNull())
        return {};
    if (!RenderComposite(doc, showLeft, render::RenderTarget::of(picture, dpi, dpi), progress))
        return failed(message);
    return picture;
}

bool writeJpeg(const QImage& picture, const QString& path)
{
    // Without a JPEG encoder, or with a null picture, nothing is written and false is returned.
    const QByteArray encoder = findEncoder("image/jpeg");
    if (encoder.isEmpty() || picture.isNull())
        return false;
    // Only a fully opaque ARGB32 picture is re-read as RGB32, where the alpha byte is ignored;
    // anything else goes to the encoder as it is.
    if (picture.format() == QImage::Format_ARGB32 && isOpaque(picture)) {
        // The same pixels read as RGB32: no converted copy of a picture that
        // may be hundreds of megabytes.
        QImage opaque(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
                      QImage::Format_RGB32);
        // The wrapper shares the picture's buffer and carries over its resolution, which a QImage
        // built on raw bits does not take from the source.
        opaque.setDotsPerMeterX(picture.dotsPerMeterX());
        opaque.setDotsPerMeterY(picture.dotsPerMeterY());
        return img::encodeFile(opaque, path, encoder, kJpegQuality);
    }
    return img::encodeFile(picture, path, encoder, kJpegQuality);
}

namespace {

// Rows are made a block at a time: a few megabytes, whatever the picture's size.
constexpr qsizetype kBlockBytes = 16 << 20;
// Blocks are split into bands of this many rows for the workers; it is also the smallest block
// height.
constexpr int kBandRows = 32;
// The background every streamed row starts from.
constexpr QRgb kOpaqueBlack = 0xFF000000u;

// Draws rows y0 … y1 − 1 of the picture into rows bytesPerLine apart.
using DrawRows = std::function<void(QRgb* rows, qsizetype bytesPerLine, int y0, int y1)>;

// The user's message for a sink that failed: a file that could not be
// written, or a picture too large for the format, which an export (unlike a
// print, which may switch to TIFF) reports as the picture not fitting.
Result sinkFailed(const lenticular::RowSink& sink)
{
    // The sink's message is matched by prefix against the write-failed text; any other message is
    // taken as the picture being too big.
    if (sink.message().startsWith(QString::fromUtf8(kWriteFailed)))
        return {false, QString::fromUtf8(kWriteFailed)};
    return {false, QString::fromUtf8(kNoMemory)};
}

// Makes a picture block by block, each block's bands on every core, and
// hands the blocks to the sink in order. The sink writes beside the target
// and takes its name only when everything was written; a stopped export
// leaves no file (and any previous one as it was).
Result streamPicture(lenticular::RowSink* sink, QSize size, double dpi, int drawsPerPixel, const DrawRows& draw,
                     const render::Progress& progress, const Stop& stop)
{
    // A missing sink is reported as a write failure.
    if (!sink)
        return {false, QString::fromUtf8(kWriteFailed)};
    if (size.width() <= 0 || size.height() <= 0)
        return {false, QString::fromUtf8(kNoMemory)};
    // begin receives the full size and dpi before any rows, and every later write relies on it
    // having succeeded.
    if (!sink->begin(size.width(), size.height(), dpi))
        return sinkFailed(*sink);
    const qsizetype rowBytes = qsizetype(size.width()) * 4;
    // The block height is as many rows as fit in 16 MiB, at least kBandRows and at most the
    // picture height. E.g. a width of 10000 gives 40000-byte rows and 419 rows per block.
    const int blockRows = int(std::clamp<qsizetype>(kBlockBytes / rowBytes, kBandRows, size.height()));
    std::vector<QRgb> block;
    // The single block buffer is reused for every block; failing to get it ends the export as lack
    // of memory.
    try {
        block.resize(size_t(size.width()) * size_t(blockRows));
    } catch (const std::bad_alloc&) {
        return {false, QString::fromUtf8(kNoMemory)};
    }
    // The worker count is judged from the work in one block: its pixels times the draws each pixel
    // needs.
    const int workers = render::workersFor(double(size.width()) * blockRows * std::max(drawsPerPixel, 1));
    for (int y = 0; y < size.height(); y += blockRows) {
        // The stop check runs before each block, so a stop takes effect within one block.
        // Returning with no message marks it as the user's choice, and finish is never called.
        if (stop && stop())
            return {false, {}};
        const int rows = std::min(blockRows, size.height() - y);
        // Each band draws into its own slice of the block, offset by b0 rows; y + b0 gives the
        // corresponding picture row.
        const bool drawn = render::forEachBand(rows, kBandRows, workers, [&](int b0, int b1) {
            draw(block.data() + size_t(b0) * size_t(size.width()), rowBytes, y + b0, y + b1);
            return true;
        });
        // A false result from forEachBand is reported as lack of memory.
        if (!drawn)
            return {false, QString::fromUtf8(kNoMemory)};
        // The sink receives the rows top to bottom, one whole block per call.
        if (!sink->write(block.data(), rowBytes, rows))
            return sinkFailed(*sink);
        // Progress counts rows handed to the sink, e.g. 419 of 1000 after the first block in the
        // example above.
        if (progress)
            progress(y + rows, size.height());
    }
    // Only a successful finish completes the file.
    if (!sink->finish())
        return sinkFailed(*sink);
    return {true, {}};
}

// Fills count rows of width pixels with opaque black, stepping by bytesPerLine, which may be
// larger than width × 4.
void clearRows(QRgb* rows, qsizetype bytesPerLine, int width, int count)
{
    for (int i = 0; i < count; ++i)
        std::fill_n(reinterpret_cast<QRgb*>(reinterpret_cast<uchar*>(rows) + i * bytesPerLine), width, kOpaqueBlack);
}

// Picks a streaming writer from the path's MIME type; only PNG, JPEG and BMP get a sink, and
// anything else gets none.
std::unique_ptr<lenticular::RowSink> sinkForPath(const QString& path)
{
    const QByteArray mime = mimeTypeForPath(path);
    if (mime == "image/png")
        return lenticular::openPng(path);
    if (mime == "image/jpeg")
        return lenticular::openJpeg(path);
    if (mime == "image/bmp")
        return lenticular::openBmp(path);
    return nullptr;
}

Result ranOutOfMemory() { return {false, QString::fromUtf8(kNoMemory)}; }

} // namespace

// Streams a red-cyan JPEG at kAnaglyphDpi whatever the path's extension.
Result exportAnaglyph(const CVemoDoc& doc, const QString& path, const render::Progress& progress,
                      AnaglyphMethod method, const Stop& stop)
{
    const QSize size = canvasPixelSize(doc, kAnaglyphDpi);
    if (size.isEmpty())
        return {false, canvasSizeProblem(doc, kAnaglyphDpi)};
    try {
        const auto leftPlacements = viewPlacements(doc, true);
        const auto rightPlacements = viewPlacements(doc, false);
        const render::ScaledDraw left(leftPlacements, size.width(), size.height(), kAnaglyphDpi, kAnaglyphDpi);
        const render::ScaledDraw right(rightPlacements, size.width(), size.height(), kAnaglyphDpi, kAnaglyphDpi);
        // The weight for the worker count is the placements of both views plus a constant.
        const int draws = int(leftPlacements.size() + rightPlacements.size() + 3);
        auto sink = lenticular::openJpeg(path);
        return streamPicture(sink.get(), size, kAnaglyphDpi, draws,
                             [&](QRgb* rows, qsizetype bpl, int y0, int y1) {
                                 const int count = y1 - y0;
                                 // Rows start opaque black, so a project without layers gives a
                                 // black picture.
                                 clearRows(rows, bpl, size.width(), count);
                                 if (!doc.firstLayer)
                                     return;
                                 // The right view is drawn into its own scratch rows, packed width
                                 // × 4 bytes apart, and then mixed row by row into the left rows
                                 // in place.
                                 std::vector<QRgb> scratch(size_t(size.width()) * size_t(count), kOpaqueBlack);
                                 left.drawRows(reinterpret_cast<uchar*>(rows), bpl, y0, y1);
                                 right.drawRows(reinterpret_cast<uchar*>(scratch.data()), qsizetype(size.width()) * 4, y0, y1);
                                 for (int i = 0; i < count; ++i)
                                     combineAnaglyphRow(reinterpret_cast<QRgb*>(reinterpret_cast<uchar*>(rows) + i * bpl),
                                                        scratch.data() + size_t(i) * size_t(size.width()), size.width(),
                                                        method);
                             },
                             progress, stop);
    } catch (const std::bad_alloc&) {
        return ranOutOfMemory();
    }
}

Result exportPair(const CVemoDoc& doc, const QString& path, const render::Progress& progress, const Stop& stop)
{
    const QSize view = canvasPixelSize(doc, kPairDpi);
    if (view.isEmpty())
        return {false, canvasSizeProblem(doc, kPairDpi)};
    // The pair is twice the view width, so a view wider than INT_MAX / 2 is refused as lack of
    // memory.
    if (view.width() > INT_MAX / 2)
        return ranOutOfMemory();
    try {
        const auto leftPlacements = viewPlacements(doc, true);
        const auto rightPlacements = viewPlacements(doc, false);
        const render::ScaledDraw left(leftPlacements, view.width(), view.height(), kPairDpi, kPairDpi);
        const render::ScaledDraw right(rightPlacements, view.width(), view.height(), kPairDpi, kPairDpi);
        // The weight for the worker count is the placements of both views plus a constant.
        const int draws = int(leftPlacements.size() + rightPlacements.size() + 2);
        auto sink = lenticular::openJpeg(path);
        // Each view is drawn straight into its half of the rows.
        return streamPicture(sink.get(), QSize(view.width() * 2, view.height()), kPairDpi, draws,
                             [&](QRgb* rows, qsizetype bpl, int y0, int y1) {
                                 // The clear covers both halves. The right view starts
                                 // view.width() pixels into each row and uses the same row stride
                                 // bpl.
                                 clearRows(rows, bpl, view.width() * 2, y1 - y0);
                                 left.drawRows(reinterpret_cast<uchar*>(rows), bpl, y0, y1);
                                 right.drawRows(reinterpret_cast<uchar*>(rows + view.width()), bpl, y0, y1);
                             },
                             progress, stop);
    } catch (const std::bad_alloc&) {
        return ranOutOfMemory();
    }
}

// Streams one view to PNG, JPEG or BMP, chosen by the path; an optional proof is applied to each
// band after it is drawn.
Result exportView(const CVemoDoc& doc, bool showLeft, double dpi, const QString& path, const render::Progress& progress,
                  const Stop& stop, const colour::Proof* proof)
{
    // The sink is opened before the size is checked, so an unsupported file type is reported ahead
    // of a canvas problem.
    auto sink = sinkForPath(path);
    if (!sink)
        return {false, QString::fromUtf8(kWriteFailed)};
    const QSize size = canvasPixelSize(doc, dpi);
    if (size.isEmpty())
        return {false, canvasSizeProblem(doc, dpi)};
    try {
        const auto placements = viewPlacements(doc, showLeft);
        const render::ScaledDraw draw(placements, size.width(), size.height(), dpi, dpi);
        // The weight for the worker count is one draw per placement plus one.
        return streamPicture(sink.get(), size, dpi, int(placements.size() + 1),
                             [&](QRgb* rows, qsizetype bpl, int y0, int y1) {
                                 clearRows(rows, bpl, size.width(), y1 - y0);
                                 draw.drawRows(reinterpret_cast<uchar*>(rows), bpl, y0, y1);
                                 // The proof works in place on the drawn band, before the rows
                                 // reach the sink.
                                 if (proof)
                                     proof->apply(rows, bpl, size.width(), y1 - y0);
                             },
                             progress, stop);
    } catch (const std::bad_alloc&) {
        return ranOutOfMemory();
    }
}

// A which of 1 means the right picture; any other value means the left one.
Result exportLayerImage(const Layer* layer, int which, const QString& path, const colour::Proof* proof)
{
    if (!layer)
        return {false, QString::fromUtf8(kNoLayerSelected)};
    const QImage& picture = which == 1 ? layer->rightImage : layer->leftImage;
    // A side without a picture counts as success, and nothing is written.
    if (picture.isNull())
        return {true, {}};
    // Without a proof, the layer's picture goes to saveLayerImage unchanged.
    if (!proof)
        return written(saveLayerImage(path, which, *layer));
    // The proof works on its own ARGB32 copy, so the layer's picture is left as it was; a null
    // result is treated as lack of memory.
    QImage proofed = picture.copy().convertToFormat(QImage::Format_ARGB32);
    if (proofed.isNull())
        return ranOutOfMemory();
    proof->apply(proofed);
    const QByteArray mime = mimeTypeForPath(path);
    // The format comes from the path; an unknown MIME type gives a write failure.
    return written(!mime.isEmpty() && img::encodeFile(proofed, path, mime));
}

} // namespace exports
