/*
 * Implements the red-cyan methods as per-pixel functions and applies one of them along a row.
 * Grey, colour and half-colour work on the 8-bit values directly. Dubois decodes both views to
 * linear light through sRGB tables built on first use, applies the two matrices and encodes the
 * result back. A name table links each method to its settings name, and the program-wide preferred
 * method is kept in an atomic.
 */
#include "view/anaglyph.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace anaglyph {

const double kDuboisLeft[3][3] = {
    {0.437, 0.449, 0.164},
    {-0.062, -0.062, -0.024},
    {-0.048, -0.050, -0.017},
};
const double kDuboisRight[3][3] = {
    {-0.011, -0.032, -0.007},
    {0.377, 0.761, 0.009},
    {-0.026, -0.093, 1.234},
};

namespace {

struct Names {
    AnaglyphMethod method;
    const char* name;
};
constexpr Names kNames[] = {
    {AnaglyphMethod::Gray, "gray"},
    {AnaglyphMethod::Color, "color"},
    {AnaglyphMethod::HalfColor, "half-color"},
    {AnaglyphMethod::Dubois, "dubois"},
};

// It is stored as an int in an atomic so that reading and setting the preference from different
// threads does not race.
std::atomic<int> g_preferred{int(AnaglyphMethod::Gray)};

// sRGB decoding of each 8-bit value, and an encoding table fine enough
// (1/4096 steps) that every 8-bit result is the correctly rounded one
// to within one level.
constexpr int kEncodeSteps = 4096;

struct SrgbTables {
    std::array<double, 256> linear{};
    std::array<uint8_t, kEncodeSteps + 1> encoded{};
    SrgbTables()
    {
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            linear[size_t(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        for (int i = 0; i <= kEncodeSteps; ++i) {
            const double l = double(i) / kEncodeSteps;
            const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
            encoded[size_t(i)] = uint8_t(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
        }
    }
};

const SrgbTables& srgb()
{
    // Built once on first use; C++11 makes a function-local static's initialisation thread-safe.
    static const SrgbTables tables;
    return tables;
}

inline QRgb opaque(int r, int g, int b)
{
    // Alpha is forced to 255; the channel arguments must lie in 0–255.
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// The pixel function is a template argument, so each method gets its own loop that calls it
// directly.
template <QRgb (*Pixel)(QRgb, QRgb)>
void mixWith(QRgb* left, const QRgb* right, int width)
{
    for (int x = 0; x < width; ++x)
        left[x] = Pixel(left[x], right[x]);
}

} // namespace

QString methodName(AnaglyphMethod method)
{
    for (const Names& n : kNames)
        if (n.method == method)
            return QString::fromLatin1(n.name);
    // A value missing from the table falls back to the first name, gray.
    return QString::fromLatin1(kNames[0].name);
}

bool parseMethod(const QString& name, AnaglyphMethod* method)
{
    // On no match, *method is left untouched and false is returned; the match is exact and
    // case-sensitive.
    for (const Names& n : kNames) {
        if (name == QLatin1String(n.name)) {
            *method = n.method;
            return true;
        }
    }
    return false;
}

QStringList methodNames()
{
    QStringList out;
    for (const Names& n : kNames)
        out << QString::fromLatin1(n.name);
    return out;
}

QRgb grayPixel(QRgb left, QRgb right)
{
    // E.g. a pure red left pixel gives red 76 (0.299 × 255 = 76.245, truncated).
    const int yr = luminance(right);
    return opaque(luminance(left), yr, yr);
}

QRgb colorPixel(QRgb left, QRgb right)
{
    return opaque(qRed(left), qGreen(right), qBlue(right));
}

QRgb halfColorPixel(QRgb left, QRgb right)
{
    return opaque(luminance(left), qGreen(right), qBlue(right));
}

QRgb duboisPixel(QRgb left, QRgb right)
{
    const SrgbTables& t = srgb();
    const double l[3] = {t.linear[size_t(qRed(left))], t.linear[size_t(qGreen(left))], t.linear[size_t(qBlue(left))]};
    const double r[3] = {t.linear[size_t(qRed(right))], t.linear[size_t(qGreen(right))],
                         t.linear[size_t(qBlue(right))]};
    int out[3];
    for (int c = 0; c < 3; ++c) {
        double v = 0;
        for (int k = 0; k < 3; ++k)
            v += kDuboisLeft[c][k] * l[k] + kDuboisRight[c][k] * r[k];
        // The clamped sum selects the encoding entry, so 0.5 becomes index 2048 of the 4096 steps.
        out[c] = t.encoded[size_t(std::lround(std::clamp(v, 0.0, 1.0) * kEncodeSteps))];
    }
    return opaque(out[0], out[1], out[2]);
}

void mixRow(QRgb* left, const QRgb* right, int width, AnaglyphMethod method)
{
    switch (method) {
    case AnaglyphMethod::Color: mixWith<colorPixel>(left, right, width); return;
    case AnaglyphMethod::HalfColor: mixWith<halfColorPixel>(left, right, width); return;
    case AnaglyphMethod::Dubois: mixWith<duboisPixel>(left, right, width); return;
    // Gray, and any value outside the enum, falls through to the grey mix.
    case AnaglyphMethod::Gray: break;
    }
    mixWith<grayPixel>(left, right, width);
}

AnaglyphMethod preferredMethod()
{
    return AnaglyphMethod(g_preferred.load());
}

void setPreferredMethod(AnaglyphMethod method)
{
    g_preferred.store(int(method));
}

} // namespace anaglyph
