#pragma once
// ICC colour profiles as the program meets them: embedded in photographs,
// chosen for a press, and the sRGB working space everything is drawn in.
// A profile is its exact bytes (what files embed) plus what littleCMS makes
// of them; a null profile stands for "none given".

#include <QByteArray>
#include <QString>

namespace colour {

enum class Space { Rgb, Cmyk, Grey, Other };

// The rendering intents of ICC, in the order of their ICC numbers.
enum class Intent { Perceptual, Relative, Saturation, Absolute };
// "perceptual", "relative", "saturation", "absolute"; false for anything else.
bool intentFromName(const QString& name, Intent* out);
QString intentName(Intent intent);

enum class ProfileError {
    None,
    Unreadable,   // the file could not be read
    NotIcc,       // not an ICC profile (or one littleCMS cannot open)
    NotCmyk,      // a good profile, but not of a CMYK press
    Damaged,      // opens, but no conversion can be made with it
};

class Profile {
public:
    Profile() = default;
    // Checks that littleCMS opens the bytes; null with *error otherwise.
    static Profile fromBytes(const QByteArray& bytes, ProfileError* error = nullptr);
    // Profiles are small; a file past 64 MB is not one.
    static Profile fromFile(const QString& path, ProfileError* error = nullptr);
    // The working space: littleCMS's sRGB, made once.
    static const Profile& srgb();

    bool isNull() const { return m_bytes.isEmpty(); }
    Space space() const { return m_space; }
    const QByteArray& bytes() const { return m_bytes; }
    // The profile's own name, as its description tag gives it.
    QString description() const;

private:
    QByteArray m_bytes;
    Space m_space = Space::Other;
};

// A press profile must be CMYK and convertible from sRGB at the intent.
ProfileError checkPressProfile(const Profile& profile, Intent intent);

// Where the user's words are made: English for the command line, Chinese
// for the program. `what` names the profile (its path).
QString profileErrorText(ProfileError error, const QString& what);
QString profileErrorTextZh(ProfileError error, const QString& what);

} // namespace colour
