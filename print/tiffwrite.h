#pragma once
// TIFF output for print files: Qt has no TIFF writer, and print files need
// their resolution stored and must not be left half-written.

#include <QString>

class QImage;

namespace tiffwrite {

// Writes an 8-bit RGB TIFF (LZW, in strips) with dpi in its resolution
// tags. The file is written aside and renamed; false leaves no file.
bool writeRgb(const QImage& image, const QString& path, double dpi);

} // namespace tiffwrite
