/*
 * Both keyers edit 32-bit ARGB pictures in place through the raw row pointer that writableRows
 * gives. They step by bytesPerLine / 4, because rows may be padded beyond the width.
 * keyTransparent keys every pixel whose masked value matches the masked top-left pixel and then
 * trims the runs left in each row. keyBlue makes two passes: it first folds every blue pixel into
 * the running mean, then keys against the final mean. KeyTransparent and KeyBlue choose which of a
 * layer's pictures to pass.
 */
#include "view/keying.h"

#include "model/layer.h"

namespace keying {

namespace {

QRgb* writableRows(QImage& image)
{
    if (image.isNull() || image.format() != QImage::Format_ARGB32)
        return nullptr;
    // Detaches a picture shared with a copy (an undo copy, a frame), so only
    // this layer's picture changes.
    return reinterpret_cast<QRgb*>(image.bits());
}

inline void maskAlpha(QRgb& p, uint32_t mask)
{
    // Only the alpha byte is ANDed with mask, and the colour stays. For example, alpha 0xFF with
    // 0x50 gives 0x50, and alpha 0x80 with 0x50 gives 0.
    p &= 0x00FFFFFFu | (mask << 24);
}

void keyTransparentRow(QRgb* p, int width, QRgb key)
{
    int l = 0;   // length of the current run of non-zero pixels that began after a transparent one
    for (int i = 0; i < width; ++i) {
        // A matching pixel is zeroed before the run checks below, so p[i] == 0 covers both keyed
        // pixels and pixels that were already zero.
        if ((p[i] & kKeyMask) == key)
            p[i] = 0;
        if (i > 0) {
            if (p[i] == 0) {
                if (p[i - 1] != 0) {
                    // A run ended at i − 1: fade its end, or drop it as a speck.
                    if (l > 5) {
                        // l > 5 means the run has at least six pixels, so i − 2 still lies inside
                        // it.
                        maskAlpha(p[i - 1], 0x50);
                        maskAlpha(p[i - 2], 0xA0);
                    } else {
                        // The loop clears from the run's first pixel to i, which is already zero.
                        // For example, a run at 3 and 4 has l = 2 when i = 5 is reached, so pixels
                        // 3 to 5 are cleared. A run that begins at x = 0 never gets l set, so it
                        // is neither faded nor cleared.
                        for (int j = i - l; j <= i; ++j)
                            p[j] = 0;
                    }
                }
                l = 0;
                continue;
            }
            if (l > 0) {
                ++l;
            } else if (p[i - 1] == 0) {
                l = 1;
                continue;
            }
        }
        // At the run's second pixel its start is faded: the first pixel to 0x50 and the second to
        // 0xA0.
        if (l == 2) {
            maskAlpha(p[i], 0xA0);
            if (i >= 1)
                maskAlpha(p[i - 1], 0x50);
        }
    }
}

} // namespace

bool keyTransparent(QImage& image)
{
    QRgb* const first = writableRows(image);
    if (!first)
        return false;
    // The key keeps the top-left pixel's whole alpha byte and the top three bits of each colour.
    const QRgb key = first[0] & kKeyMask;
    const int width = image.width();
    const qsizetype stride = image.bytesPerLine() / 4;
    for (int y = 0; y < image.height(); ++y)
        keyTransparentRow(first + y * stride, width, key);
    return true;
}

int blueAlpha(float d, float strength)
{
    // Because d ≤ strength, a is at least 255, and only its low byte is returned. d = strength
    // gives 255. d = 20 with strength 40 gives 382.5, which truncates to 382 and keeps 126.
    const long double a = 255.0L - (static_cast<long double>(d) - strength) * 255.0L / strength;
    return int(static_cast<long long>(a) & 0xFF);
}

bool keyBlue(QImage& image, float& blueStrength)
{
    QRgb* const first = writableRows(image);
    if (!first)
        return false;
    const int width = image.width(), height = image.height();
    const qsizetype stride = image.bytesPerLine() / 4;

    // This pass only reads pixels. Each blue pixel moves the mean halfway toward its d: a mean of
    // 0 followed by d = 30 gives 15.
    for (int y = 0; y < height; ++y) {
        const QRgb* p = first + y * stride;
        int x = 0;
        // Four pixels at a time: the measures are independent, only the
        // running mean is sequential.
        for (; x + 4 <= width; x += 4) {
            // All four measures are computed first, and the updates still run left to right, so
            // the mean equals the one-pixel loop's.
            const BlueMeasure m0 = blueMeasure(p[x]), m1 = blueMeasure(p[x + 1]);
            const BlueMeasure m2 = blueMeasure(p[x + 2]), m3 = blueMeasure(p[x + 3]);
            if (m0.isBlue())
                blueStrength = float((blueStrength + m0.d()) * 0.5);
            if (m1.isBlue())
                blueStrength = float((blueStrength + m1.d()) * 0.5);
            if (m2.isBlue())
                blueStrength = float((blueStrength + m2.d()) * 0.5);
            if (m3.isBlue())
                blueStrength = float((blueStrength + m3.d()) * 0.5);
        }
        for (; x < width; ++x) {
            const BlueMeasure m = blueMeasure(p[x]);
            if (m.isBlue())
                blueStrength = float((blueStrength + m.d()) * 0.5);
        }
    }

    const float strength = blueStrength;
    for (int y = 0; y < height; ++y) {
        QRgb* p = first + y * stride;
        for (int x = 0; x < width; ++x) {
            const BlueMeasure m = blueMeasure(p[x]);
            if (!m.isBlue())
                continue;
            const float d = m.d();
            // Only pixels with d above 10 are keyed; a NaN d also fails this test.
            if (!(d > 10))
                continue;
            // A negative v, or a d above the mean, makes the pixel fully transparent. Otherwise
            // only its alpha is replaced.
            if (m.v < 0 || strength < d)
                p[x] = 0;
            else
                p[x] = (p[x] & 0x00FFFFFFu) | (uint32_t(blueAlpha(d, strength)) << 24);
        }
    }
    return true;
}

} // namespace keying

bool KeyTransparent(int which, Layer& layer)
{
    // Any which other than -1 or 1 gives no picture and returns false.
    QImage* image = which == -1 ? &layer.leftImage : which == 1 ? &layer.rightImage : nullptr;
    if (!image || image->isNull())
        return false;
    return keying::keyTransparent(*image);
}

void KeyBlue(Layer& layer)
{
    // The mean starts at zero on each call and is carried from the left picture into the right
    // one.
    float blueStrength = 0.0f;
    // The right picture is keyed only when keying the left one succeeded.
    if (layer.leftImage.isNull() || !keying::keyBlue(layer.leftImage, blueStrength))
        return;
    if (!layer.rightImage.isNull())
        keying::keyBlue(layer.rightImage, blueStrength);
}
