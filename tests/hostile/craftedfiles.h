#pragma once
// Small hostile files: a few hundred bytes each whose headers claim
// gigabytes of pixels, a canvas no printer could draw, or a tree that
// takes a naive loader quadratic time. Made here rather than stored, so
// the suite, the memory-capped command-line run and the fuzz seeds share them.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace crafted {

// A w × h JPEG claim over a 16 × 16 picture's data; cut 16 bytes into the
// scan (a decoder fills the missing rows) unless whole is true.
QByteArray jpegBomb(int w, int h, bool whole = false);
// An honest JPEG of one colour.
QByteArray jpeg(int w, int h);
// A 24-bit BMP header claiming w × h, with a few bytes of pixels.
QByteArray bmpBomb(int w, int h);
// A GIF whose screen and only frame claim w × h.
QByteArray gifBomb(int w, int h);
// A PNG header (no pixels worth the name) claiming w × h, 8-bit grey.
QByteArray pngGreyBomb(int w, int h);
// A stereo file: a small honest left picture, then a whole right bomb.
QByteArray mpoWithBombRight();

// One layer item list per picture block, in the project file's own layout.
struct LayerSpec {
    QString name;
    QString owner;            // empty: a top-level layer
    QByteArray leftPicture;   // empty: none
    float width = 1, height = 1;
};
QByteArray project(float canvasWidth, float canvasHeight, const QVector<LayerSpec>& layers);
QByteArray templateFile(const QVector<LayerSpec>& layers);
// A top-level layer followed by `count` sub-layers without pictures.
QByteArray manySubLayers(int count);

struct File {
    QString name;
    QByteArray bytes;
};
// Every crafted file of the suite and the fuzz seeds, by name.
QVector<File> all();

} // namespace crafted
