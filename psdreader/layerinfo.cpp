#include "psdreader/layerrecord.h"
#include "psdreader/reader.h"
#include "psdreader/sections.h"
#include "psdreader/status.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace lamelo {

namespace {

// Describes where a channel's samples are, from its compression field on.
Plane channelPlane(Reader& r, uint64_t offset, uint64_t length, int32_t width, int32_t height,
                   const Header& header)
{
    Plane p;
    p.width = width;
    p.height = height;
    if (width == 0 || height == 0)
        return p; // nothing to decode; writers store 0 or 2 bytes
    if (length < 2)
        fail(LAMELO_ERR_LAYER_INFO);
    r.seek(offset);
    const uint16_t compression = r.u16();
    const uint64_t end = offset + length;
    const uint64_t rowBytes = planeRowBytes(width, header.depth);
    p.dataOffset = offset + 2;
    p.dataEnd = end;
    switch (compression) {
    case 0:
        if (rowBytes * uint64_t(height) > length - 2)
            fail(LAMELO_ERR_LAYER_INFO);
        p.dataEnd = p.dataOffset + rowBytes * uint64_t(height);
        break;
    case 1: {
        const uint64_t table = uint64_t(height) * (header.large ? 4 : 2);
        if (table > length - 2)
            fail(LAMELO_ERR_LAYER_INFO);
        p.countsOffset = offset + 2;
        p.dataOffset = p.countsOffset + table;
        break;
    }
    case 2:
    case 3:
        break;
    default:
        fail(LAMELO_ERR_LAYER_INFO);
    }
    p.compression = static_cast<Compression>(compression);
    p.present = true;
    return p;
}

// The mask's plane from the channel at offset, if it fits the rectangle.
bool placeMask(Reader& r, uint64_t offset, uint64_t length, const MaskGeometry& geometry, Layer& layer,
               const Header& header)
{
    try {
        layer.mask.plane = channelPlane(r, offset, length, geometry.width, geometry.height, header);
    } catch (const Failure&) {
        return false;
    }
    layer.mask.left = geometry.left;
    layer.mask.top = geometry.top;
    layer.mask.defaultColor = geometry.defaultColor;
    layer.hasMask = true;
    return true;
}

void placeChannels(Reader& r, LayerRecord& rec, uint64_t& offset, const Header& header)
{
    Layer& layer = rec.layer;
    const int colorPlanes = colorPlaneCount(header.mode);
    // With a vector mask beside it, the pixel mask is the "real" one, most
    // often in channel -3; some writers put it in -2.
    const bool real = rec.realMask.present;
    const MaskGeometry& pixelMask = real ? rec.realMask : rec.mask;
    bool realChannel = false;
    for (const ChannelInfo& c : rec.channels)
        realChannel = realChannel || c.id == -3;
    const int16_t maskChannel = real && realChannel ? -3 : -2;

    for (const ChannelInfo& c : rec.channels) {
        if (c.length > r.end() - offset)
            fail(LAMELO_ERR_LAYER_INFO);
        const bool color = c.id >= 0 && c.id < colorPlanes;
        if (layer.placeholder) {
            // nothing of it is handed out
        } else if (c.id == maskChannel && pixelMask.enabled && !layer.hasMask) {
            // A mask that does not fit its rectangle is left off; the
            // layer's own pixels are still good.
            if (!placeMask(r, offset, c.length, pixelMask, layer, header) && real && maskChannel == -2)
                placeMask(r, offset, c.length, rec.mask, layer, header);
        } else if (color || c.id == -1) {
            Plane& plane = color ? layer.color[static_cast<size_t>(c.id)] : layer.alpha;
            if (!plane.present && !layer.damaged) {
                try {
                    plane = channelPlane(r, offset, c.length, layer.width, layer.height, header);
                } catch (const Failure&) {
                    layer.damaged = true;
                }
            }
        }
        offset += c.length;
    }
}

// A fill layer whose file stores no pixels for it is drawn from its
// settings, over its vector mask's bounds (the canvas without one), and
// clipped by its masks.
void settleDrawnFill(Layer& layer, const Header& header)
{
    if (layer.fill.kind == FillSettings::Kind::None || layer.placeholder)
        return;
    const int count = colorPlaneCount(header.mode);
    bool stored = !layer.damaged && layer.width > 0 && layer.height > 0;
    for (int c = 0; c < count; ++c)
        stored = stored && layer.color[size_t(c)].present;
    if (stored)
        return;
    int32_t left = 0, top = 0, right = header.width, bottom = header.height;
    const VectorMask& v = layer.vector;
    if (layer.hasVectorMask && !v.invert && !v.startFilled && !v.paths.empty()) {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const VectorPath& p : v.paths) {
            for (const VectorKnot& k : p.knots) {
                for (const auto& [x, y] : {std::pair{k.inX, k.inY}, std::pair{k.x, k.y}, std::pair{k.outX, k.outY}}) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
            }
        }
        left = int32_t(std::clamp(std::floor(x0), 0.0, double(header.width)));
        top = int32_t(std::clamp(std::floor(y0), 0.0, double(header.height)));
        right = int32_t(std::clamp(std::ceil(x1), 0.0, double(header.width)));
        bottom = int32_t(std::clamp(std::ceil(y1), 0.0, double(header.height)));
    }
    if (right <= left || bottom <= top)
        return;
    layer.drawnFill = true;
    layer.damaged = false;
    layer.left = left;
    layer.top = top;
    layer.width = right - left;
    layer.height = bottom - top;
    layer.color = {};
    layer.alpha = Plane{};
}

// Records run from the bottom of the layer list up: a group's end marker
// comes first, then its content, then the group's own record. Walked from the
// top, each record's parent is the innermost group still open; markers
// without a partner are left alone.
void linkGroups(std::vector<Layer>& layers)
{
    std::vector<int32_t> open;
    for (size_t i = layers.size(); i-- > 0;) {
        Layer& layer = layers[i];
        layer.parent = open.empty() ? -1 : open.back();
        if (layer.kind == LayerKind::Group)
            open.push_back(int32_t(i));
        else if (layer.kind == LayerKind::GroupEnd && !open.empty())
            open.pop_back();
    }
}

// The layer info structure: count, records, then every layer's channel data.
void readLayerInfo(const Source& source, uint64_t begin, uint64_t end, Document& doc)
{
    Reader r(source, begin, end, LAMELO_ERR_LAYER_INFO);
    const int16_t count = r.i16();
    // A negative count says the merged image's first extra channel is its
    // transparency.
    doc.mergedHasAlpha = doc.mergedHasAlpha || count < 0;
    const auto n = static_cast<uint64_t>(std::abs(int32_t(count)));
    if (n * kMinLayerRecordSize > r.remaining())
        fail(LAMELO_ERR_LAYER_INFO);

    std::vector<LayerRecord> records;
    records.reserve(static_cast<size_t>(n));
    for (uint64_t i = 0; i < n; ++i)
        records.push_back(readLayerRecord(r, doc.header));

    uint64_t offset = r.pos();
    for (LayerRecord& rec : records) {
        placeChannels(r, rec, offset, doc.header);
        settleDrawnFill(rec.layer, doc.header);
    }

    doc.layers.clear();
    doc.layers.reserve(records.size());
    for (LayerRecord& rec : records)
        doc.layers.push_back(std::move(rec.layer));
    linkGroups(doc.layers);
}

} // namespace

uint64_t readLayerAndMaskInfo(const Source& source, uint64_t pos, Document& doc)
{
    const bool large = doc.header.large;
    Reader r(source, pos, source.size(), LAMELO_ERR_LAYER_INFO);
    const uint64_t length = r.length(large);
    if (!r.has(length))
        fail(LAMELO_ERR_LAYER_INFO);
    Reader section(r, r.pos(), r.pos() + length);
    if (length == 0)
        return section.end();

    const uint64_t infoLength = section.length(large);
    if (!section.has(infoLength))
        fail(LAMELO_ERR_LAYER_INFO);
    if (infoLength > 0)
        readLayerInfo(source, section.pos(), section.pos() + infoLength, doc);
    section.skip(infoLength);

    // Global layer mask info; writers that stop after the layer info omit it.
    if (section.remaining() >= 4) {
        const uint64_t maskLength = section.u32();
        section.skip(maskLength);
    }

    // Deep documents keep their layers in a tagged block instead.
    TaggedBlock block;
    while (nextTaggedBlock(section, large, block)) {
        const bool layers = (block.key == fourCC("Lr16") && doc.header.depth == 16)
            || (block.key == fourCC("Lr32") && doc.header.depth == 32) || block.key == fourCC("Layr");
        if (layers && doc.layers.empty() && block.end > block.begin)
            readLayerInfo(source, block.begin, block.end, doc);
        // Deep documents say here that the merged image has transparency.
        if (block.key == fourCC("Mtrn") || block.key == fourCC("Mt16") || block.key == fourCC("Mt32"))
            doc.mergedHasAlpha = true;
    }
    return section.end();
}

} // namespace lamelo
