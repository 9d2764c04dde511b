#pragma once
// The project file holds the same typed values as the panels, so it keeps
// to the same limits: a file written by an older program (an LPI of -5, a
// canvas of no width) opens with those values put back in range and says
// so, and what is written is always in range, so it opens again unchanged.

#include <QString>

#include <cstdint>

#include "model/limits.h"

class CVemoDoc;

namespace storedvalues {

// Brings the settings and every layer's depth, place, size and depth-map
// depths into range (a value that is not a number takes the field's
// fallback). The message names what was out of range; empty when nothing was.
QString bringIntoRange(CVemoDoc& doc, bool settings);

// A value as the file stores it: in range.
float stored(limits::Field field, float value);
int32_t stored(limits::Field field, int32_t value);

} // namespace storedvalues
