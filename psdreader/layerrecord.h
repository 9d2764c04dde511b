#pragma once

#include "psdreader/document.h"
#include "psdreader/reader.h"

#include <cstdint>
#include <vector>

namespace lamelo {

struct ChannelInfo {
    int16_t id = 0;
    uint64_t length = 0; // bytes of channel data, compression field included
};

// Where a mask lies and what it shows outside itself.
struct MaskGeometry {
    bool present = false;
    bool enabled = false;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t defaultColor = 255;
};

struct LayerRecord {
    Layer layer;
    std::vector<ChannelInfo> channels;
    // The mask rectangles; their planes are filled in with the channel data.
    // With both a vector and a pixel mask, the first describes the vector
    // mask and the second ("real") one the pixel mask.
    MaskGeometry mask;
    MaskGeometry realMask;
};

// Smallest possible record: rectangle, channel count, blend signature, key,
// opacity, clipping, flags, filler and extra-data length.
constexpr uint64_t kMinLayerRecordSize = 34;

// Reads one layer record at the reader's position.
LayerRecord readLayerRecord(Reader& r, const Header& header);

// One additional-information block ("8BIM"/"8B64" key length data).
struct TaggedBlock {
    uint32_t key = 0;
    uint64_t begin = 0;
    uint64_t end = 0;
};

// Next tagged block in the reader's range, skipping up to three pad bytes
// before it. False at the end of the range or at bytes that are no block.
bool nextTaggedBlock(Reader& r, bool large, TaggedBlock& block);

constexpr uint32_t fourCC(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16
        | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

} // namespace lamelo
