#pragma once
// Layer names as every file of ours can carry them. The template reader is
// the stricter of the two (256 bytes: 127 UTF-16 units and the terminator),
// so a name made anywhere is cut to that before it enters the project.

#include <QString>

constexpr int kMaxNameUnits = 127;

// The name cut to kMaxNameUnits UTF-16 units, never between the two halves
// of a surrogate pair.
QString fitName(const QString& name);
