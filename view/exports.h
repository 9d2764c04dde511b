#pragma once
// What the export commands write: a layer's stored picture, the red-cyan
// anaglyph of the canvas (150 dpi, JPEG quality 100) and the two views side
// by side (300 dpi, left view on the left, JPEG quality 100). Each file
// carries its resolution. Failures come back as the user's message.

#include <QImage>
#include <QString>

#include <functional>

#include "colour/proof.h"
#include "view/anaglyph.h"
#include "view/scaledraw.h"

class CVemoDoc;
struct Layer;

namespace exports {

constexpr double kAnaglyphDpi = 150.0;
constexpr double kPairDpi = 300.0;
constexpr int kJpegQuality = 100;

inline const char* const kNoLayerSelected = "必须先选定一个图层,才能导出！";
inline const char* const kNoMemory = "内存不足！";
inline const char* const kWriteFailed = "文件保存失败！";

struct Result {
    bool ok = false;
    QString message;   // empty when ok, and when the export was stopped
};

// Asked between blocks of rows: true stops the export, which then writes
// nothing and comes back not ok with an empty message.
using Stop = std::function<bool()>;

// The pictures themselves; a null image with *message set when memory ran out.
QImage anaglyphPicture(const CVemoDoc& doc, QString* message, const render::Progress& progress = {},
                       AnaglyphMethod method = AnaglyphMethod::Gray);
QImage pairPicture(const CVemoDoc& doc, QString* message, const render::Progress& progress = {});
QImage viewPicture(const CVemoDoc& doc, bool showLeft, double dpi, QString* message,
                   const render::Progress& progress = {});

// The exports below are made a block of rows at a time and streamed to the
// file (written beside it and renamed when complete), so their memory does
// not grow with the picture's size, and a failure leaves any previous file as it was.
Result exportAnaglyph(const CVemoDoc& doc, const QString& path, const render::Progress& progress = {},
                      AnaglyphMethod method = AnaglyphMethod::Gray, const Stop& stop = {});
Result exportPair(const CVemoDoc& doc, const QString& path, const render::Progress& progress = {},
                  const Stop& stop = {});
// One whole view at any resolution, encoded by the path's ending; with a
// proof, as the press will print it.
Result exportView(const CVemoDoc& doc, bool showLeft, double dpi, const QString& path,
                  const render::Progress& progress = {}, const Stop& stop = {}, const colour::Proof* proof = nullptr);
// which: -1 the left picture, 1 the right picture, at its own size and
// resolution, encoded by the path's ending. A layer without that picture
// writes nothing and is not an error (ok with nothing written).
Result exportLayerImage(const Layer* layer, int which, const QString& path, const colour::Proof* proof = nullptr);

// Writes a picture as JPEG at quality 100; opaque pictures are written
// without an intermediate copy.
bool writeJpeg(const QImage& picture, const QString& path);

} // namespace exports
