/*
 * Parses the fixed 26-byte file header and checks it, calling fail with LAMELO_ERR_HEADER on any
 * value it does not read. colorPlaneCount, which tells how many colour planes each mode has, is
 * also used to require that the channel count covers those planes.
 */
#include "psdreader/reader.h"
#include "psdreader/sections.h"
#include "psdreader/status.h"

namespace lamelo {

// Bitmap, grayscale, indexed, multichannel and duotone fall to the default of one plane.
int colorPlaneCount(ColorMode mode)
{
    switch (mode) {
    case ColorMode::Rgb:
    case ColorMode::Lab:
        return 3;
    case ColorMode::Cmyk:
        return 4;
    default:
        return 1;
    }
}

Header readHeader(const Source& source)
{
    // The header holds the signature, version, six reserved bytes, channels, height, width, depth
    // and mode, 26 bytes in all.
    if (source.size() < 26)
        fail(LAMELO_ERR_HEADER);
    Reader r(source, 0, 26, LAMELO_ERR_HEADER);
    if (r.u32() != 0x38425053) // "8BPS"
        fail(LAMELO_ERR_HEADER);
    Header h;
    uint16_t version = r.u16();
    if (version != 1 && version != 2)
        fail(LAMELO_ERR_HEADER);
    // Version 2 is the large format, which allows larger sides through maxSide.
    h.large = version == 2;
    r.skip(6); // reserved
    h.channels = r.u16();
    uint32_t height = r.u32();
    uint32_t width = r.u32();
    h.depth = r.u16();
    uint16_t mode = r.u16();

    const auto limit = static_cast<uint32_t>(maxSide(h.large));
    // Only 1 to 56 channels are accepted.
    if (h.channels < 1 || h.channels > 56)
        fail(LAMELO_ERR_HEADER);
    if (width < 1 || height < 1 || width > limit || height > limit)
        fail(LAMELO_ERR_HEADER);
    h.width = static_cast<int32_t>(width);
    h.height = static_cast<int32_t>(height);
    // Depths each mode is written with; float samples only for RGB and gray.
    const bool common = h.depth == 8 || h.depth == 16;
    bool accepted = false;
    // Each mode accepts only its own depths: bitmap only 1, indexed only 8, and a mode missing
    // from the list fails.
    switch (static_cast<ColorMode>(mode)) {
    case ColorMode::Bitmap:
        accepted = h.depth == 1;
        break;
    case ColorMode::Grayscale:
    case ColorMode::Rgb:
        accepted = common || h.depth == 32;
        break;
    case ColorMode::Cmyk:
    case ColorMode::Lab:
    case ColorMode::Multichannel: // shown as gray from its first channel
    case ColorMode::Duotone:      // its pixels are a gray ramp through the inks
        accepted = common;
        break;
    case ColorMode::Indexed:
        accepted = h.depth == 8;
        break;
    default:
        break;
    }
    if (!accepted)
        fail(LAMELO_ERR_HEADER);
    h.mode = static_cast<ColorMode>(mode);
    // All of the mode's colour planes must be present: an RGB header with 2 channels fails.
    if (h.channels < colorPlaneCount(h.mode))
        fail(LAMELO_ERR_HEADER);
    return h;
}

} // namespace lamelo
