#pragma once

#include "psdreader/document.h"
#include "psdreader/source.h"

#include <cstdint>
#include <memory>

namespace lamelo {

// A loaded document with the bytes it was loaded from.
struct OpenFile {
    std::unique_ptr<Source> source;
    Document doc;
};

// Loads from any source; 0 and out set, or a negative status.
int openSource(std::unique_ptr<Source> source, std::unique_ptr<OpenFile>& out);

// Decoding into caller buffers; false when the bytes changed since loading.
bool readMergedImage(const OpenFile& file, uint8_t* out);
bool readLayerImage(const OpenFile& file, const Layer& layer, uint8_t* out);

} // namespace lamelo
