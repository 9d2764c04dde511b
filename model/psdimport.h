#pragma once
// A layered PSD file becomes one group layer holding the merged image, with
// a sub-layer for every PSD layer that has pixels on the canvas.

#include <QString>

class CVemoDoc;

// PSD pixels become inches at this fixed resolution.
constexpr double kPsdPixelsPerInch = 300.0;

// False with *message set ("Psd文件打开失败,错误号%d（reason）", "内存不足！")
// when nothing was added. True when imported; *message then names the layers
// whose data was damaged and came without pixels, or stays empty. Does not
// mark the project changed.
bool importPsd(CVemoDoc& doc, const QString& path, QString* message);
