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

// The file dialog that picks a press's profile.
inline const char* const kProfileCaption = "选择印刷机的 CMYK 颜色配置文件";
inline const char* const kProfileFilter = "ICC 颜色配置文件(*.icc;*.icm)|*.icc;*.icm|所有文件(*.*)|*.*|";

// The intents as the program names them, in Intent order.
QString intentLabel(Intent intent);

} // namespace colour
