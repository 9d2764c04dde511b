#pragma once
// Conversions between profiles through littleCMS. Making one costs a few
// milliseconds, so they are kept (a handful, most recently used first) and
// shared; applying one keeps no state between calls (no pixel cache), so
// the print's worker threads may share a transform.

#include <memory>

#include "colour/profile.h"

namespace colour {

// How pixels lie in memory.
enum class Layout {
    Argb32,         // QImage's ARGB32/RGB32: bytes B, G, R, A; alpha left as it is
    Rgb8,           // R, G, B
    Cmyk8,          // C, M, Y, K; 0 is no ink (TIFF's separated pixels)
    InvertedCmyk8,  // C, M, Y, K; 255 is no ink (Adobe's CMYK JPEG)
    Grey8OfArgb32,  // the blue byte of B, G, R, A as the grey (a grey photo decoded as ARGB32)
    Rgb16,          // R, G, B in 16 bits each
    Cmyk16,         // C, M, Y, K in 16 bits each
};

class Transform {
public:
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // pixels from in to out; in may be out when both layouts take four bytes.
    void apply(const void* in, void* out, int pixels) const;

    // Null when littleCMS cannot link the two (a damaged profile, a layout
    // that does not fit a profile's colour space). Black point compensation
    // is never used with the absolute intent, which would undo it.
    static std::shared_ptr<const Transform> get(const Profile& from, Layout in, const Profile& to, Layout out,
                                                Intent intent, bool blackPointCompensation);

private:
    explicit Transform(void* handle) : m_handle(handle) {}
    void* m_handle;
};

// What a press receives: its CMYK profile and the intent the pixels are
// converted at. A null profile means plain sRGB pixels.
struct Press {
    Profile profile;
    Intent intent = Intent::Perceptual;
    bool isCmyk() const { return !profile.isNull(); }
    // sRGB to the press's ink, in the given layouts (Cmyk8 or InvertedCmyk8 out).
    std::shared_ptr<const Transform> fromSrgb(Layout in, Layout out) const;
};

// Reads a press's profile from a file and checks it (CMYK, convertible
// from sRGB at press->intent); press->profile stays null on an error.
ProfileError loadPress(const QString& path, Press* press);

} // namespace colour
