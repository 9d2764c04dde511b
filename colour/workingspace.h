#pragma once
// Photographs come into the working space, sRGB, on import: the profile the
// file embeds is converted from (relative colorimetric with black point
// compensation, so a wide-gamut photo keeps its hues and its blacks); a file
// without one is taken as sRGB. A CMYK JPEG is decoded again as inks for
// its CMYK profile.

#include <QImage>
#include <QString>

namespace colour {

// image: the file's pixels as decoded (ARGB32). Converted in place on every
// core. Returns the user's notice when the file's profile could not be used
// (damaged, or of another colour space than the pixels): the picture then
// comes in as decoded, taken as sRGB. Empty otherwise.
QString toWorkingSpace(QImage& image, const QString& path);

// The notice, for the file name given.
QString unusableProfileNotice(const QString& fileName);

// Marks a picture as sRGB for Qt's writers, which then embed the profile.
void tagSrgb(QImage& image);

} // namespace colour
