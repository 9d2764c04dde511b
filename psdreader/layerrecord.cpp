#include "psdreader/layerrecord.h"

#include "psdreader/sections.h"
#include "psdreader/status.h"
#include "psdreader/text.h"
#include "psdreader/fill.h"
#include "psdreader/vectormask.h"

#include <cstdlib>

namespace lamelo {

namespace {

// Blocks whose length field is 8 bytes in large documents.
bool hasWideLength(uint32_t key)
{
    switch (key) {
    case fourCC("LMsk"): case fourCC("Lr16"): case fourCC("Lr32"): case fourCC("Layr"):
    case fourCC("Mt16"): case fourCC("Mt32"): case fourCC("Mtrn"): case fourCC("Alph"):
    case fourCC("FMsk"): case fourCC("lnk2"): case fourCC("FEid"): case fourCC("FXid"):
    case fourCC("PxSD"):
        return true;
    default:
        return false;
    }
}

// Adjustment layers change what lies below them and store no pixels. Fill
// layers (solid colour, gradient, pattern) are not among them: their
// rendered pixels are stored like any layer's.
bool isAdjustmentKey(uint32_t key)
{
    switch (key) {
    case fourCC("brit"):
    case fourCC("levl"): case fourCC("curv"): case fourCC("expA"): case fourCC("vibA"):
    case fourCC("hue "): case fourCC("hue2"): case fourCC("blnc"): case fourCC("blwh"):
    case fourCC("phfl"): case fourCC("mixr"): case fourCC("clrL"): case fourCC("nvrt"):
    case fourCC("post"): case fourCC("thrs"): case fourCC("grdm"): case fourCC("selc"):
        return true;
    default:
        return false;
    }
}

// Width and height of a stored rectangle. An inverted one (as empty fill
// layers store theirs: bottom above top) holds no pixels and is empty; one
// wider than any document is refused.
void rectangleSize(int32_t top, int32_t left, int32_t bottom, int32_t right,
                   int32_t& width, int32_t& height)
{
    const int64_t w = int64_t(right) - left;
    const int64_t h = int64_t(bottom) - top;
    const int64_t limit = maxSide(true);
    if (w > limit || h > limit || w < -limit || h < -limit)
        fail(LAMELO_ERR_LAYER_INFO);
    const bool empty = w <= 0 || h <= 0;
    width = empty ? 0 : static_cast<int32_t>(w);
    height = empty ? 0 : static_cast<int32_t>(h);
}

void readMaskRectangle(Reader& r, MaskGeometry& m)
{
    const int32_t top = r.i32();
    const int32_t left = r.i32();
    const int32_t bottom = r.i32();
    const int32_t right = r.i32();
    rectangleSize(top, left, bottom, right, m.width, m.height);
    m.left = left;
    m.top = top;
    m.present = true;
}

// The mask record as files store it: rectangle, default colour, flags;
// then, in records of 36 bytes or more, the pixel mask of a layer that also
// has a vector mask (flags, default colour, rectangle); then the mask
// parameters when flag bit 4 says so.
void readMaskData(Reader& r, LayerRecord& rec)
{
    const uint64_t length = r.u32();
    if (!r.has(length))
        fail(LAMELO_ERR_LAYER_INFO);
    const uint64_t end = r.pos() + length;
    Reader data(r, r.pos(), end);
    if (length >= 18) {
        readMaskRectangle(data, rec.mask);
        rec.mask.defaultColor = data.u8();
        const uint8_t flags = data.u8();
        rec.mask.enabled = !(flags & 0x02); // bit 1: mask disabled
        if (length >= 36) {
            const uint8_t realFlags = data.u8();
            rec.realMask.defaultColor = data.u8();
            readMaskRectangle(data, rec.realMask);
            rec.realMask.enabled = !(realFlags & 0x02);
        }
        // Density and feather (flag bit 4) come last; nothing after them is
        // needed.
    }
    r.seek(end);
}

void readName(Reader& r, Layer& layer)
{
    const uint8_t length = r.u8();
    layer.name = legacyToUtf8(r.take(length), length);
    // Length byte and text are padded to a multiple of four; some writers pad
    // less, so never step past the extra data for it.
    const uint64_t pad = (4 - (uint64_t(length) + 1) % 4) % 4;
    r.skip(pad < r.remaining() ? pad : r.remaining());
}

// Layers whose content is a fill; their pixels are rendered and stored.
bool isFillKey(uint32_t key)
{
    switch (key) {
    case fourCC("SoCo"): case fourCC("GdFl"): case fourCC("PtFl"): case fourCC("vscg"):
        return true;
    default:
        return false;
    }
}

void readLayerBlocks(Reader& r, const Header& header, Layer& layer)
{
    TaggedBlock block;
    while (nextTaggedBlock(r, header.large, block)) {
        Reader data(r, block.begin, block.end);
        if (block.key == fourCC("luni")) {
            const uint64_t count = data.u32();
            if (count > data.remaining() / 2)
                fail(LAMELO_ERR_LAYER_INFO);
            const auto n = static_cast<size_t>(count);
            layer.name = utf16beToUtf8(data.take(n * 2), n);
        } else if (block.key == fourCC("lsct") || block.key == fourCC("lsdk")) {
            // Section divider: 1 open folder, 2 closed folder, 3 end of group.
            const uint32_t type = data.u32();
            if (type >= 1 && type <= 3) {
                layer.placeholder = true;
                layer.kind = type == 3 ? LayerKind::GroupEnd : LayerKind::Group;
            }
        } else if (isAdjustmentKey(block.key)) {
            layer.placeholder = true;
            if (layer.kind == LayerKind::Pixels)
                layer.kind = LayerKind::Adjustment;
        } else if (block.key == fourCC("iOpa") && data.remaining() >= 1) {
            layer.fillOpacity = data.u8();
        } else if (isFillKey(block.key)) {
            layer.filled = true;
            // Settings of a solid colour or gradient, after a version field.
            const bool gradient = block.key == fourCC("GdFl");
            DescValue settings;
            if ((gradient || block.key == fourCC("SoCo")) && data.remaining() >= 4 && data.u32() == 16
                && readDescriptor(data, settings))
                layer.fill = readFillSettings(settings, gradient);
        } else if ((block.key == fourCC("vmsk") || block.key == fourCC("vsms")) && !layer.hasVectorMask) {
            layer.hasVectorMask = readVectorMask(data, header.width, header.height, layer.vector);
        }
    }
}

} // namespace

bool nextTaggedBlock(Reader& r, bool large, TaggedBlock& block)
{
    for (int pad = 0; pad < 4; ++pad) {
        if (r.remaining() < 12)
            return false;
        const uint64_t at = r.pos();
        const uint32_t signature = r.u32();
        if (signature == fourCC("8BIM") || signature == fourCC("8B64")) {
            block.key = r.u32();
            const bool wide = large && hasWideLength(block.key);
            if (wide && r.remaining() < 8)
                return false;
            uint64_t length = r.length(wide);
            // Writers that round lengths up to four bytes sometimes count
            // padding the range does not hold after its last block.
            if (!r.has(length) && length - r.remaining() <= 3)
                length = r.remaining();
            if (!r.has(length))
                fail(r.status());
            block.begin = r.pos();
            block.end = r.pos() + length;
            r.skip(length);
            return true;
        }
        if (pad == 3 || (r.seek(at), r.u8()) != 0)
            return false;
    }
    return false;
}

LayerRecord readLayerRecord(Reader& r, const Header& header)
{
    LayerRecord rec;
    Layer& layer = rec.layer;
    const int32_t top = r.i32();
    const int32_t left = r.i32();
    const int32_t bottom = r.i32();
    const int32_t right = r.i32();
    rectangleSize(top, left, bottom, right, layer.width, layer.height);
    layer.left = left;
    layer.top = top;

    const uint16_t channelCount = r.u16();
    if (channelCount > 56)
        fail(LAMELO_ERR_LAYER_INFO);
    rec.channels.resize(channelCount);
    for (ChannelInfo& c : rec.channels) {
        c.id = r.i16();
        c.length = r.length(header.large);
    }

    if (r.u32() != fourCC("8BIM"))
        fail(LAMELO_ERR_LAYER_INFO);
    r.skip(4); // blend mode key
    layer.opacity = r.u8();
    r.skip(1); // clipping
    layer.hidden = r.u8() & 0x02;
    r.skip(1); // filler

    const uint64_t extraLength = r.u32();
    if (!r.has(extraLength))
        fail(LAMELO_ERR_LAYER_INFO);
    Reader extra(r, r.pos(), r.pos() + extraLength);
    readMaskData(extra, rec);
    const uint64_t blendRanges = extra.u32();
    extra.skip(blendRanges);
    readName(extra, layer);
    readLayerBlocks(extra, header, layer);
    r.skip(extraLength);
    return rec;
}

} // namespace lamelo
