#pragma once

#include <string>

// Writes a 6000 x 9000 RGB PSD with three RLE layers and an RLE merged
// image: a photo-like background over the whole canvas, a cut-out figure
// hanging off the left edge, and a flat-coloured title. False on failure.
bool writeBigPsd(const std::string& path);
