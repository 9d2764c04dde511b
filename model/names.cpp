/*
 * Shortens a name to kMaxNameUnits UTF-16 units.
 */
#include "model/names.h"

QString fitName(const QString& name)
{
    if (name.size() <= kMaxNameUnits)
        return name;
    int n = kMaxNameUnits;
    // A pair split at the cut is dropped whole, leaving 126 units.
    if (name.at(n - 1).isHighSurrogate() && name.at(n).isLowSurrogate())
        --n;
    return name.left(n);
}
