/*
 * Brings an imported photo into sRGB. It reads the profile the file embeds. For a CMYK profile it
 * decodes the file again as inks and swaps in that image. For an RGB profile, or a grey profile
 * when every pixel is grey, it converts the ARGB32 pixels in place through a cached transform,
 * with rows split into pieces of kRowsPerPiece across parallel::forEach. A profile it cannot use
 * yields the user's notice and leaves the pixels as decoded. tagSrgb marks images with the working
 * space for Qt's writers.
 */
#include "colour/workingspace.h"

#include <QColorSpace>
#include <QFileInfo>

#include <algorithm>

#include "colour/cmykjpeg.h"
#include "colour/embedded.h"
#include "colour/transform.h"
#include "base/parallel.h"

namespace colour {

namespace {

constexpr int kRowsPerPiece = 64;

// Whether every pixel has R = G = B: a grey profile only describes those.
bool isGrey(const QImage& image)
{
    // Returns at the first pixel whose channels differ, so a colour photo is usually rejected
    // within its first rows.
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qRed(row[x]) != qGreen(row[x]) || qGreen(row[x]) != qBlue(row[x]))
                return false;
    }
    return true;
}

} // namespace

QString unusableProfileNotice(const QString& fileName)
{
    return QStringLiteral("“%1”的颜色配置文件已损坏或无法使用，照片按 sRGB 导入。").arg(fileName);
}

void tagSrgb(QImage& image)
{
    // Built once: Qt's reading of littleCMS's sRGB bytes, or Qt's built-in sRGB if those bytes do
    // not give a valid colour space.
    static const QColorSpace srgb = [] {
        const QColorSpace cs = QColorSpace::fromIccProfile(Profile::srgb().bytes());
        return cs.isValid() ? cs : QColorSpace(QColorSpace::SRgb);
    }();
    image.setColorSpace(srgb);
}

QString toWorkingSpace(QImage& image, const QString& path)
{
    if (image.isNull() || (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32))
        return {};
    const EmbeddedProfile embedded = embeddedProfile(path);
    // No profile bytes and no damage flag: the decoded pixels already count as sRGB, and there is
    // no notice.
    if (embedded.bytes.isEmpty() && !embedded.damaged)
        return {};
    const QString notice = unusableProfileNotice(QFileInfo(path).fileName());
    const Profile profile = Profile::fromBytes(embedded.bytes);
    // Bytes littleCMS cannot open give the notice instead of a conversion.
    if (profile.isNull())
        return notice;
    if (profile.space() == Space::Cmyk) {
        QImage converted = decodeCmykJpeg(path, profile);
        // A null or differently sized second decode is not taken; the first decode stays, with the
        // notice.
        if (converted.isNull() || converted.size() != image.size())
            return notice;
        // The second decode takes the first decode's resolution, so the photo's print size does
        // not change.
        converted.setDotsPerMeterX(image.dotsPerMeterX());
        converted.setDotsPerMeterY(image.dotsPerMeterY());
        image = converted;
        return {};
    }
    Layout layout;
    if (profile.space() == Space::Rgb)
        layout = Layout::Argb32;
    else if (profile.space() == Space::Grey && isGrey(image))
        layout = Layout::Grey8OfArgb32;
    else
        return notice;
    const auto transform = Transform::get(profile, layout, Profile::srgb(), Layout::Argb32, Intent::Relative, true);
    if (!transform)
        return notice;
    const int pieces = (image.height() + kRowsPerPiece - 1) / kRowsPerPiece;
    uchar* bits = image.bits();   // detached once here, not from the workers
    const qsizetype stride = image.bytesPerLine();
    const int width = image.width(), height = image.height();
    parallel::forEach(pieces, [&](int i) {
        // Each row is converted in place; this is allowed because both layouts take four bytes per
        // pixel. Pieces cover disjoint rows, so no two workers write the same bytes.
        for (int y = i * kRowsPerPiece; y < std::min(height, (i + 1) * kRowsPerPiece); ++y)
            transform->apply(bits + y * stride, bits + y * stride, width);
    });
    return {};
}

} // namespace colour
