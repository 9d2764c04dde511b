#pragma once

#include "psdreader/document.h"
#include "psdreader/source.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace lamelo {

// Turns a document's colours into sRGB through its embedded ICC profile
// (image resource 1039): RGB, CMYK and grayscale, relative colorimetric with
// black point compensation, by littleCMS. CMYK without a profile goes
// through the default CMYK profile: the file named by LAMELO_CMYK_PROFILE,
// else Debian's /usr/share/color/icc/ghostscript/default_cmyk.icc (a SWOP
// press profile) when installed, else the plain formula R = (1 - C)(1 - K).
// Lab keeps its exact CIE formula; indexed, bitmap, duotone and
// multichannel documents are shown as stored.
class ProfileTransform {
public:
    // Null when the document's colours are shown as stored (no profile, or
    // one that cannot be read: a bad profile never costs the pixels).
    static std::shared_ptr<const ProfileTransform> forDocument(const Source& source, const Document& doc);
    ~ProfileTransform();
    ProfileTransform(const ProfileTransform&) = delete;
    ProfileTransform& operator=(const ProfileTransform&) = delete;

    // One row: color holds the 8-bit planes of the mode (CMYK as PSD stores
    // it, 255 meaning no ink), bgra the row convertRow made of them, whose
    // blue, green and red are replaced; alpha stays.
    void convert(const uint8_t* const* color, size_t width, uint8_t* bgra) const;

private:
    ProfileTransform(void* transform, ColorMode mode) : transform_(transform), mode_(mode) {}
    void* transform_; // cmsHTRANSFORM
    ColorMode mode_;
};

} // namespace lamelo
