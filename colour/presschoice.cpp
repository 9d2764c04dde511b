/*
 * Reads and writes the last print choice in QSettings under three Print/ keys, and turns that
 * choice into a loaded Press with a message in Chinese for the user.
 */
#include "colour/presschoice.h"

#include <QFileInfo>
#include <QSettings>

namespace colour {

namespace {
const char* const kColour = "Print/Colour";
const char* const kProfile = "Print/PressProfile";
const char* const kIntent = "Print/Intent";
} // namespace

PressChoice PressChoice::load()
{
    QSettings settings;
    PressChoice c;
    // Any value other than exactly "CMYK", including a missing key, means RGB.
    c.cmyk = settings.value(QString::fromLatin1(kColour)).toString() == QLatin1String("CMYK");
    c.profilePath = settings.value(QString::fromLatin1(kProfile)).toString();
    // An unknown or missing intent name falls back to perceptual.
    if (!intentFromName(settings.value(QString::fromLatin1(kIntent)).toString(), &c.intent))
        c.intent = Intent::Perceptual;
    return c;
}

void PressChoice::save() const
{
    QSettings settings;
    settings.setValue(QString::fromLatin1(kColour), cmyk ? QStringLiteral("CMYK") : QStringLiteral("RGB"));
    settings.setValue(QString::fromLatin1(kProfile), profilePath);
    settings.setValue(QString::fromLatin1(kIntent), intentName(intent));
}

bool PressChoice::press(Press* out, QString* message) const
{
    // Checked first so that an empty path gets its own message instead of a file error.
    if (profilePath.isEmpty()) {
        *message = QStringLiteral("请先选择印刷机的 CMYK 颜色配置文件！");
        return false;
    }
    out->intent = intent;
    const ProfileError error = loadPress(profilePath, out);
    *message = profileErrorTextZh(error, QFileInfo(profilePath).fileName());
    return error == ProfileError::None;
}

QString intentLabel(Intent intent)
{
    switch (intent) {
    case Intent::Perceptual:
        // Perceptual falls through to the final return, which also covers any value outside the
        // four.
        break;
    case Intent::Relative:
        return QStringLiteral("相对比色");
    case Intent::Saturation:
        return QStringLiteral("饱和度");
    case Intent::Absolute:
        return QStringLiteral("绝对比色");
    }
    return QStringLiteral("可感知");
}

} // namespace colour
