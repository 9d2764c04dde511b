#pragma once
// CMYK JPEGs from a print workflow come in through the CMYK profile they
// embed. Qt's reader turns CMYK into RGB by a formula that knows no press,
// so these are decoded again as inks (Adobe's inverted inks where the file
// has Adobe's marker, as Photoshop writes them) and converted to sRGB.

#include <QImage>
#include <QString>

#include "colour/profile.h"

namespace colour {

// ARGB32 in sRGB (relative colorimetric with black point compensation);
// null when the file is not a CMYK JPEG, cannot be decoded, or the profile
// cannot convert.
QImage decodeCmykJpeg(const QString& path, const Profile& profile);

} // namespace colour
