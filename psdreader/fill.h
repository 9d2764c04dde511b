#pragma once

#include "psdreader/descriptor.h"
#include "psdreader/document.h"

#include <cstddef>
#include <cstdint>

namespace lamelo {

// The settings of a solid colour (SoCo) or gradient (GdFl) fill block's
// descriptor; kind None when they are not understood.
FillSettings readFillSettings(const DescValue& descriptor, bool gradient);

// One row of a fill over a width x height rectangle, as straight B,G,R,A.
// Gradients are laid over the rectangle as psd-tools lays them: the
// gradient spans the rectangle along its angle, scaled by its scale.
void fillRow(const FillSettings& fill, int32_t width, int32_t height, int32_t y, uint8_t* bgra);

} // namespace lamelo
