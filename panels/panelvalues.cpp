/*
 * Gives an inch in the display unit and formats floats: 1.5 shows as 1.5000 and as 1.5.
 */
#include "panels/panelvalues.h"

namespace panelvalues {

float unitFactor(int unit)
{
    switch (unit) {
    case Unit::Centimetre: return 2.54f;
    case Unit::Millimetre: return 25.4f;
    default: return 1.0f;
    }
}

QString formatFixed4(float value)
{
    return QString::asprintf("%.4f", double(value));
}

QString formatSignificant(float value)
{
    return QString::asprintf("%.6g", double(value));
}

} // namespace panelvalues
