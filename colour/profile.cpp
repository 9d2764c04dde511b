/*
 * Holds an ICC profile as its raw bytes plus its colour space; littleCMS is used only to check and
 * classify the bytes, and each later use opens them again. Also names the intents for settings and
 * command lines, builds a reproducible sRGB profile once, checks that a CMYK profile can turn sRGB
 * into ink, and words the errors in English and Chinese.
 */
#include "colour/profile.h"

#include <QFile>

#include <lcms2.h>

#include "colour/transform.h"

namespace colour {

namespace {

// Files larger than 64 MiB are rejected as not ICC before they are read.
constexpr qint64 kMaxProfileBytes = 64 << 20;

// Every space other than RGB, CMYK and grey, Lab for example, is Other.
Space spaceOf(cmsHPROFILE h)
{
    switch (cmsGetColorSpace(h)) {
    case cmsSigRgbData:
        return Space::Rgb;
    case cmsSigCmykData:
        return Space::Cmyk;
    case cmsSigGrayData:
        return Space::Grey;
    default:
        return Space::Other;
    }
}

// Serialises a profile and closes any non-null handle it is given, so a caller can pass in a
// freshly created one. The MD5 profile ID is computed first so that it is written into the saved
// header; an empty array means failure.
QByteArray saved(cmsHPROFILE h)
{
    QByteArray bytes;
    cmsUInt32Number size = 0;
    // The first call, with a null buffer, only asks for the size.
    if (h && cmsMD5computeID(h) && cmsSaveProfileToMem(h, nullptr, &size) && size > 0) {
        bytes.resize(qsizetype(size));
        if (!cmsSaveProfileToMem(h, bytes.data(), &size))
            bytes.clear();
    }
    if (h)
        cmsCloseProfile(h);
    return bytes;
}

// littleCMS stamps a new profile with the time it was made; a fixed date
// (and so a fixed profile ID) makes the same picture give the same file,
// whenever and wherever it is written.
QByteArray makeSrgb()
{
    QByteArray bytes = saved(cmsCreate_sRGBProfile());
    // Under 128 bytes there is no complete header to patch.
    if (bytes.size() < 128)
        return {};
    static const char kDate[12] = {0x07, char(0xE8), 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};   // 2024-01-01 00:00:00
    // The 12 bytes at offset 24 are the header's creation date; opening and saving again computes
    // the ID over the fixed date.
    bytes.replace(24, 12, QByteArray(kDate, 12));
    return saved(cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size())));
}

} // namespace

bool intentFromName(const QString& name, Intent* out)
{
    // Case-insensitive, so "RELATIVE" matches relative.
    for (Intent i : {Intent::Perceptual, Intent::Relative, Intent::Saturation, Intent::Absolute})
        if (name.compare(intentName(i), Qt::CaseInsensitive) == 0) {
            *out = i;
            return true;
        }
    return false;
}

QString intentName(Intent intent)
{
    switch (intent) {
    case Intent::Perceptual:
        // Perceptual shares the fallback return below, which also covers values outside the enum.
        break;
    case Intent::Relative:
        return QStringLiteral("relative");
    case Intent::Saturation:
        return QStringLiteral("saturation");
    case Intent::Absolute:
        return QStringLiteral("absolute");
    }
    return QStringLiteral("perceptual");
}

Profile Profile::fromBytes(const QByteArray& bytes, ProfileError* error)
{
    auto failWith = [error](ProfileError e) {
        if (error)
            *error = e;
        return Profile();
    };
    // The header alone is 128 bytes and says "acsp" at 36.
    if (bytes.size() < 132 || bytes.mid(36, 4) != "acsp")
        return failWith(ProfileError::NotIcc);
    // littleCMS then parses the whole profile; a failure here is also reported as NotIcc.
    cmsHPROFILE h = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
    if (!h)
        return failWith(ProfileError::NotIcc);
    // Only the bytes and the space are kept; the handle is closed at once.
    Profile p;
    p.m_bytes = bytes;
    p.m_space = spaceOf(h);
    cmsCloseProfile(h);
    if (error)
        *error = ProfileError::None;
    return p;
}

Profile Profile::fromFile(const QString& path, ProfileError* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = ProfileError::Unreadable;
        return {};
    }
    // A file that is too large is reported as NotIcc rather than Unreadable.
    if (file.size() > kMaxProfileBytes) {
        if (error)
            *error = ProfileError::NotIcc;
        return {};
    }
    const QByteArray bytes = file.readAll();
    // A read error after a successful open counts as Unreadable, even when some bytes came.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = ProfileError::Unreadable;
        return {};
    }
    return fromBytes(bytes, error);
}

const Profile& Profile::srgb()
{
    // Made once by C++ static initialisation; when makeSrgb fails, fromBytes gets empty bytes and
    // srgb() is a null profile.
    static const Profile p = fromBytes(makeSrgb());
    return p;
}

QString Profile::description() const
{
    if (isNull())
        return {};
    cmsHPROFILE h = cmsOpenProfileFromMem(m_bytes.constData(), cmsUInt32Number(m_bytes.size()));
    if (!h)
        return {};
    QString text;
    // A first call with no buffer returns the length needed, terminating zero included, so n = 1
    // means an empty description.
    const cmsUInt32Number n = cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", nullptr, 0);
    if (n > 1) {
        QByteArray utf8(qsizetype(n), '\0');
        cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", utf8.data(), n);
        // The query gives single-byte text, which is read as Latin-1 and trimmed.
        text = QString::fromLatin1(utf8.constData()).trimmed();
    }
    cmsCloseProfile(h);
    return text;
}

ProfileError checkPressProfile(const Profile& profile, Intent intent)
{
    if (profile.isNull())
        return ProfileError::NotIcc;
    if (profile.space() != Space::Cmyk)
        return ProfileError::NotCmyk;
    // A trial transform from 8-bit sRGB to 8-bit CMYK with the chosen intent; a profile that
    // parsed but gives no transform is called Damaged.
    Press press{profile, intent};
    if (!press.fromSrgb(Layout::Rgb8, Layout::Cmyk8))
        return ProfileError::Damaged;
    return ProfileError::None;
}

// None gives an empty text; what is put into the text as given.
QString profileErrorText(ProfileError error, const QString& what)
{
    switch (error) {
    case ProfileError::None:
        return {};
    case ProfileError::Unreadable:
        return QStringLiteral("cannot read the colour profile %1").arg(what);
    case ProfileError::NotIcc:
        return QStringLiteral("%1 is not an ICC colour profile").arg(what);
    case ProfileError::NotCmyk:
        return QStringLiteral("%1 is not a CMYK profile (a press profile is CMYK)").arg(what);
    case ProfileError::Damaged:
        return QStringLiteral("the colour profile %1 is damaged: no conversion from sRGB can be made with it").arg(what);
    }
    // Reached only for a value outside the enum.
    return {};
}

// Chinese wording of profileErrorText, with the same cases, and an empty text for None.
QString profileErrorTextZh(ProfileError error, const QString& what)
{
    switch (error) {
    case ProfileError::None:
        return {};
    case ProfileError::Unreadable:
        return QStringLiteral("无法读取颜色配置文件“%1”！").arg(what);
    case ProfileError::NotIcc:
        return QStringLiteral("“%1”不是 ICC 颜色配置文件！").arg(what);
    case ProfileError::NotCmyk:
        return QStringLiteral("“%1”不是 CMYK 颜色配置文件，请选择印刷机的 CMYK 配置文件！").arg(what);
    case ProfileError::Damaged:
        return QStringLiteral("颜色配置文件“%1”已损坏，无法转换颜色！").arg(what);
    }
    return {};
}

} // namespace colour
