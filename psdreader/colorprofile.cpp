/*
 * Builds a littleCMS transform from a document's ICC profile to sRGB and applies it to rows
 * already laid out by convertRow. forDocument picks the profile bytes, checks the profile's colour
 * space against the document mode, and returns null on any failure, so callers keep the stored
 * colours. convert then replaces the B, G, R of each row, chunk by chunk.
 */
#include "psdreader/colorprofile.h"

#include <lcms2.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace lamelo {

namespace {

// Profiles are a few kilobytes to a few megabytes; more is no profile.
constexpr uint64_t kMaxProfileBytes = 64u << 20;
// Pixels per chunk in convert; the scratch arrays take 4 and 3 bytes per pixel on the stack.
constexpr size_t kChunkPixels = 1024;

const char* const kDebianCmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

std::vector<uint8_t> readWholeFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file over the limit counts as unreadable and yields an empty vector.
    return bytes.size() <= kMaxProfileBytes ? bytes : std::vector<uint8_t>();
}

std::vector<uint8_t> defaultCmykProfile()
{
    // A variable that is set but names an unreadable or empty file falls through to the system
    // path.
    if (const char* chosen = std::getenv("LAMELO_CMYK_PROFILE"); chosen && *chosen) {
        std::vector<uint8_t> bytes = readWholeFile(chosen);
        if (!bytes.empty())
            return bytes;
    }
    return readWholeFile(kDebianCmykProfile);
}

// Closes the profile when forDocument returns by any path; a transform, once created, does not
// need its profiles kept open.
struct Profile {
    cmsHPROFILE handle = nullptr;
    ~Profile()
    {
        if (handle)
            cmsCloseProfile(handle);
    }
};

} // namespace

std::shared_ptr<const ProfileTransform> ProfileTransform::forDocument(const Source& source, const Document& doc)
{
    const ColorMode mode = doc.header.mode;
    if (mode != ColorMode::Rgb && mode != ColorMode::Cmyk && mode != ColorMode::Grayscale)
        return nullptr;
    std::vector<uint8_t> icc;
    if (doc.iccProfileSize > 0 && doc.iccProfileSize <= kMaxProfileBytes) {
        icc.resize(size_t(doc.iccProfileSize));
        // A failed read empties icc, so a CMYK document still gets the default profile.
        if (!source.read(doc.iccProfileOffset, icc.data(), icc.size()))
            icc.clear();
    }
    if (icc.empty() && mode == ColorMode::Cmyk)
        icc = defaultCmykProfile();
    if (icc.empty())
        return nullptr;

    Profile in, out;
    in.handle = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    out.handle = cmsCreate_sRGBProfile();
    if (!in.handle || !out.handle)
        return nullptr;
    const cmsColorSpaceSignature space = cmsGetColorSpace(in.handle);
    cmsUInt32Number inFormat = 0;
    switch (mode) {
    case ColorMode::Rgb:
        // TYPE_BGRA_8 matches the B,G,R,A layout, and its extra channel, alpha, is not converted.
        inFormat = space == cmsSigRgbData ? TYPE_BGRA_8 : 0; // read from the row convertRow made
        break;
    case ColorMode::Cmyk:
        // The reversed CMYK type reads 255 as no ink, as PSD stores it.
        inFormat = space == cmsSigCmykData ? TYPE_CMYK_8_REV : 0;
        break;
    default:
        inFormat = space == cmsSigGrayData ? TYPE_GRAY_8 : 0;
        break;
    }
    if (!inFormat)
        return nullptr; // a profile of another colour space than the pixels
    // Output is plain BGR into scratch, so the caller's alpha bytes are never written.
    cmsHTRANSFORM transform = cmsCreateTransform(in.handle, inFormat, out.handle, TYPE_BGR_8,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
    if (!transform)
        return nullptr;
    return std::shared_ptr<const ProfileTransform>(new ProfileTransform(transform, mode));
}

ProfileTransform::~ProfileTransform()
{
    cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
}

void ProfileTransform::convert(const uint8_t* const* color, size_t width, uint8_t* bgra) const
{
    // In chunks, so the scratch rows stay small whatever the width.
    uint8_t cmyk[kChunkPixels * 4];
    uint8_t bgr[kChunkPixels * 3];
    for (size_t x0 = 0; x0 < width; x0 += kChunkPixels) {
        // The last chunk may be short: width 2500 gives chunks of 1024, 1024 and 452.
        const size_t n = std::min(kChunkPixels, width - x0);
        const void* input = nullptr;
        switch (mode_) {
        case ColorMode::Rgb:
            // RGB is read from the bgra row itself, which is overwritten only after cmsDoTransform
            // has filled bgr.
            input = bgra + 4 * x0;
            break;
        case ColorMode::Cmyk:
            // Gathers the four planes into interleaved C, M, Y, K for the transform.
            for (size_t i = 0; i < n; ++i) {
                for (size_t c = 0; c < 4; ++c)
                    cmyk[4 * i + c] = color[c][x0 + i];
            }
            input = cmyk;
            break;
        default:
            input = color[0] + x0;
            break;
        }
        cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), input, bgr, cmsUInt32Number(n));
        for (size_t i = 0; i < n; ++i) {
            uint8_t* p = bgra + 4 * (x0 + i);
            p[0] = bgr[3 * i];
            p[1] = bgr[3 * i + 1];
            p[2] = bgr[3 * i + 2];
        }
    }
}

} // namespace lamelo
