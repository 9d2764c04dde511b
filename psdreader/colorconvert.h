#pragma once

#include "psdreader/document.h"

#include <cstddef>
#include <cstdint>

namespace lamelo {

// What a plane's samples mean: float colour is linear light, float alpha
// and masks are plain coverage.
enum class Samples { Color, Coverage };

// Stored samples to 8 bits: 16-bit big-endian rounded (v * 255 / 65535);
// 32-bit big-endian floats clamped to 0..1 and, for colour, given the sRGB
// curve (how Photoshop turns 32-bit documents to 8-bit by default); 1-bit
// rows unpacked with 0 as white. For 8-bit rows returns src unchanged, else
// fills dst and returns it.
const uint8_t* toEightBit(const uint8_t* src, int depth, size_t width, uint8_t* dst,
                          Samples samples = Samples::Color);

// The merged image of a document with transparency is stored blended onto
// white; takes the white back out of one colour row in place. Both rows are
// as stored (16-bit samples big-endian), so no precision is lost first.
void removeWhiteMatte(uint8_t* row, const uint8_t* alpha, int depth, size_t width);

// One row of 8-bit planes to straight B,G,R,A pixels. color holds the planes
// of the mode (gray/index: 1, RGB: 3, CMYK: 4, the way PSD stores CMYK, 255
// meaning no ink); alpha may be null for opaque. CMYK becomes RGB without
// colour management: R = (1 - C)(1 - K). Lab goes through convertLabRow.
void convertRow(ColorMode mode, const uint8_t* const* color, const uint8_t* alpha,
                const uint8_t* palette, size_t width, uint8_t* bgra);

// One row of stored Lab planes (8 or 16 bits, taken as D50) to sRGB B,G,R,A,
// from the stored samples so that 16-bit files keep their precision.
void convertLabRow(const uint8_t* const* stored, int depth, const uint8_t* alpha, size_t width, uint8_t* bgra);

} // namespace lamelo
