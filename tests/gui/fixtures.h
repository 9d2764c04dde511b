#pragma once
// Small layers and images made in the tests.

#include <QImage>
#include <QRectF>
#include <QString>

class CVemoDoc;
struct Layer;

// w x h, every pixel (x, y) a colour of its own: 0xFF000000 | x << 12 | y.
QImage coordImage(int w, int h);
QImage solidImage(int w, int h, QRgb argb);

// A top-level layer appended to the project, kind 1.
Layer* addTop(CVemoDoc& doc, const QString& name, const QRectF& inches, const QImage& left = QImage(),
              const QImage& right = QImage());
// A sub-layer appended to the owner.
Layer* addSub(Layer* owner, const QString& name, const QRectF& inches, const QImage& left = QImage());
