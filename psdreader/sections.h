#pragma once

#include "psdreader/document.h"
#include "psdreader/source.h"

#include <cstdint>

namespace lamelo {

// The five sections of a PSD file, in file order. Each reads its section
// starting at pos, fills its part of the document, returns where the next
// section starts, and throws its own status when the section is damaged.

// File header (the first 26 bytes).
Header readHeader(const Source& source);
// Colour mode data: the palette of indexed images.
uint64_t readColorModeData(const Source& source, uint64_t pos, Document& doc);
// Image resources: the caption.
uint64_t readImageResources(const Source& source, uint64_t pos, Document& doc);
// Layer and mask information: layer records and where their channels are.
uint64_t readLayerAndMaskInfo(const Source& source, uint64_t pos, Document& doc);
// Image data: where the planes of the merged image are.
void readImageData(const Source& source, uint64_t pos, Document& doc);

// Limits of the format: canvas and layer sides.
inline int32_t maxSide(bool large)
{
    return large ? 300000 : 30000;
}

} // namespace lamelo
