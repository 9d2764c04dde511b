#pragma once

#include "psdreader/document.h"
#include "psdreader/source.h"

#include <cstdint>

namespace lamelo {

// Decode straight into the caller's buffer of width * height * 4 bytes,
// one row of every plane at a time, so memory stays a few rows whatever the
// picture's size. Damage throws; the buffer may then be partly written.
void renderLayer(const Source& source, const Document& doc, const Layer& layer, uint8_t* out);
// The merged image comes with its white matte removed where it is
// transparent, as it looked before it was saved.
void renderMerged(const Source& source, const Document& doc, uint8_t* out);

} // namespace lamelo
