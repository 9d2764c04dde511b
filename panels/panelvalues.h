#pragma once
// Numbers as the layer panels show them: the display unit and the two
// display formats. Typed numbers are read against model/limits.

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

} // namespace panelvalues
