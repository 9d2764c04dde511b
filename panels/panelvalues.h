#pragma once
// Numbers as the layer panels show and read them: the display unit, the
// two display formats, and the two ways a typed text becomes a number.

#include <QString>

namespace panelvalues {

// Display units, as the grating panel's drop-down lists them.
namespace Unit {
constexpr int Inch = 0;
constexpr int Centimetre = 1;
constexpr int Millimetre = 2;
} // namespace Unit

// What an inch is in the unit: 1, 2.54 or 25.4. An unknown unit shows inches.
float unitFactor(int unit);

// Four decimals, as the layer value panel shows positions and sizes.
QString formatFixed4(float value);
// Six significant digits, as the grating panel shows its numbers.
QString formatSignificant(float value);

// The number at the start of a text, read as far as the text looks like a
// number ("1.5cm" gives 1.5); 0 when it does not start with one or when the
// number does not fit a float.
float leadingNumber(const QString& text);

// Strict readings for fields that refuse what is not a number: the whole
// text (spaces around it aside) must be one. False leaves *value alone.
bool parseFloatField(const QString& text, float* value);
bool parseIntField(const QString& text, int* value);

} // namespace panelvalues
