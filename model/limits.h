#pragma once
// The one table of every number a user can type: its range, whether it is
// whole, and how a message names it. The panels, the dialogs, vemo-cli and
// the project file all ask here, so a value is valid in one place exactly
// when it is valid in every other.

#include <QByteArray>
#include <QString>

namespace limits {

enum class Field {
    CanvasWidth,
    CanvasHeight,
    Lpi,
    Unit,
    Zoom,        // percent
    LayerX,
    LayerY,
    LayerWidth,
    LayerHeight,
    Depth,
    MapNear,
    MapFar,
    PrintDpi,
    Frames,
    Phase,
    TestLpi,
    TestRange,
    TestWidth,
};

// Lengths are kept in inches and shown in the panels' unit.
enum class Kind { Length, Number, Whole };

struct Limit {
    Field field;
    const char* name;      // as a Chinese message names it
    const char* english;   // as vemo-cli names it
    Kind kind;
    double min, max;       // both allowed
    double fallback;       // what a stored value that is not a number becomes
    const char* suffix;    // after each bound in a message ("%"), or null
};

const Limit& limitOf(Field field);

// Finite, within the range, and whole where the field is whole.
bool allowed(Field field, double value);
// The nearest allowed value; the fallback for NaN.
double bounded(Field field, double value);

// "LPI 必须在 1 到 1000 之间"; lengths in the display unit (0 inch, 1 cm,
// 2 mm): "画布宽度必须在 0.254 到 1270 厘米之间".
QString message(Field field, int unit = 0);
// "--lpi takes a number from 1 to 1000" (lengths in inches).
QString cliMessage(Field field, const QString& option);

// Length of the plain decimal number (sign, digits, point, exponent) at
// s[i]; 0 when there is none. No "inf", "nan" or hex, which the C library
// would also take.
int numberLength(const QByteArray& s, int i);
// The whole text (spaces around it aside) as one plain decimal number.
bool parseNumber(const QString& text, double* value);

enum class Reading { Ok, NotANumber, OutOfRange };
// A typed text: the whole text (spaces around it aside) one plain decimal
// number ("inf", "nan", hex and trailing letters are not), whole for whole
// fields, within the range. Lengths are read in the display unit and
// returned in inches. *value is set only for Ok.
Reading read(Field field, const QString& text, double* value, int unit = 0);
// Why a reading was refused: the message, after "请输入一个数字。" or
// "请输入一个整数。" when it was not a number at all.
QString refusal(Field field, Reading reading, int unit = 0);

} // namespace limits
