#pragma once
// The press the user chose last for print files, kept between sessions:
// RGB or CMYK, the CMYK profile's path and the rendering intent. The view's
// print colour preview shows the same press.

#include <QString>

#include "colour/transform.h"

namespace colour {

struct PressChoice {
    bool cmyk = false;
    QString profilePath;
    Intent intent = Intent::Perceptual;

    static PressChoice load();
    void save() const;
    // The profile read and checked; *message in the user's words when it
    // cannot be used (none chosen, unreadable, not CMYK, damaged).
    bool press(Press* out, QString* message) const;
};

// The intents as the program names them, in Intent order.
QString intentLabel(Intent intent);

} // namespace colour
