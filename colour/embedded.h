#pragma once
// The ICC profile a picture file carries: JPEG's APP2 "ICC_PROFILE" markers
// (a large profile is split over several, numbered), PNG's iCCP chunk
// (deflated) and TIFF's ICC tag. Only the file's head is read, up to the
// pixels, except in a TIFF, where libtiff finds the tag.

#include <QByteArray>
#include <QString>

namespace colour {

struct EmbeddedProfile {
    QByteArray bytes;       // empty when the file carries none
    bool damaged = false;   // it carries one that cannot be put together (pieces missing, bad deflate)
};

EmbeddedProfile embeddedProfile(const QString& path);

} // namespace colour
