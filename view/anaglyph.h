#pragma once
// How the two views are mixed into a red-cyan picture. Every method sees the
// left view through the red filter and the right view through the cyan one;
// they differ in how much colour survives and how much leaks into the wrong eye.

#include <QRgb>
#include <QString>
#include <QStringList>

enum class AnaglyphMethod {
    Gray,        // red = luminance of the left, green and blue = luminance of the right
    Color,       // red from the left, green and blue from the right
    HalfColor,   // red = luminance of the left, green and blue from the right
    Dubois,      // Dubois' least-squares projection for red-cyan glasses
};

namespace anaglyph {

// The names the command line and saved settings use: gray, color, half-color, dubois.
QString methodName(AnaglyphMethod method);
bool parseMethod(const QString& name, AnaglyphMethod* method);
QStringList methodNames();

// The luminance the grey and half-colour methods reduce a view to:
// (0.114 B + 0.587 G) + 0.299 R in double precision, truncated.
inline int luminance(QRgb p)
{
    return int((0.114 * double(p & 0xFF) + 0.587 * double((p >> 8) & 0xFF)) + 0.299 * double((p >> 16) & 0xFF));
}

QRgb grayPixel(QRgb left, QRgb right);
QRgb colorPixel(QRgb left, QRgb right);
QRgb halfColorPixel(QRgb left, QRgb right);
QRgb duboisPixel(QRgb left, QRgb right);

// Dubois' published red-cyan matrices (rows: output red, green, blue;
// columns: input red, green, blue). The least-squares fit is made on light
// intensities, so they act on linear sRGB values, and the sum is clamped to
// [0, 1] before it is encoded back.
extern const double kDuboisLeft[3][3];
extern const double kDuboisRight[3][3];

// Mixes one row of each view, in place in the left row; alpha becomes 255.
void mixRow(QRgb* left, const QRgb* right, int width, AnaglyphMethod method);

// The method the red-cyan view and its export use in the program; grey
// until the user picks another one.
AnaglyphMethod preferredMethod();
void setPreferredMethod(AnaglyphMethod method);

} // namespace anaglyph
