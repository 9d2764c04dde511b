#include "psdreader/reader.h"
#include "psdreader/sections.h"
#include "psdreader/status.h"

namespace lamelo {

namespace {

// Which channel of the merged image is its transparency, or -1.
int transparencyChannel(const Document& doc)
{
    const Header& h = doc.header;
    const int colorPlanes = colorPlaneCount(h.mode);
    const int extras = int(h.channels) - colorPlanes;
    if (extras <= 0 || h.mode == ColorMode::Multichannel)
        return -1;
    const int said = doc.transparencyExtra >= 0 && doc.transparencyExtra < extras ? doc.transparencyExtra : -1;
    if (doc.mergedHasAlpha)
        return colorPlanes + (said >= 0 ? said : 0);
    if (said >= 0)
        return colorPlanes + said;
    // Some writers mark it nowhere: an unnamed extra channel of a layered
    // document is its transparency (named ones are selections or spot inks).
    if (!doc.extraChannelsNamed && !doc.layers.empty())
        return colorPlanes;
    return -1;
}

} // namespace

void readImageData(const Source& source, uint64_t pos, Document& doc)
{
    const Header& h = doc.header;
    Reader r(source, pos, source.size(), LAMELO_ERR_IMAGE_DATA);
    const uint16_t compression = r.u16();
    const int colorPlanes = colorPlaneCount(h.mode);
    const int alphaChannel = transparencyChannel(doc);
    const uint64_t rowBytes = planeRowBytes(h.width, h.depth);
    const uint64_t planeBytes = rowBytes * uint64_t(h.height);
    const uint64_t channels = h.channels;
    // Channels past the last one handed out need no place.
    const uint64_t needed = uint64_t(alphaChannel >= 0 ? alphaChannel + 1 : colorPlanes);

    // The planes of every channel follow each other; the counts of an RLE
    // image come first, for all channels.
    std::vector<Plane> planes(static_cast<size_t>(needed));
    switch (compression) {
    case 0:
        if (needed * planeBytes > r.remaining())
            fail(LAMELO_ERR_IMAGE_DATA);
        for (uint64_t c = 0; c < needed; ++c) {
            planes[c].dataOffset = r.pos() + c * planeBytes;
            planes[c].dataEnd = planes[c].dataOffset + planeBytes;
        }
        break;
    case 1: {
        const uint64_t countSize = h.large ? 4 : 2;
        const uint64_t table = channels * uint64_t(h.height) * countSize;
        if (table > r.remaining())
            fail(LAMELO_ERR_IMAGE_DATA);
        const uint64_t tableStart = r.pos();
        uint64_t data = tableStart + table;
        for (uint64_t c = 0; c < needed; ++c) {
            uint64_t planeLength = 0;
            for (int32_t y = 0; y < h.height; ++y)
                planeLength += h.large ? r.u32() : r.u16();
            planes[c].countsOffset = tableStart + c * uint64_t(h.height) * countSize;
            planes[c].dataOffset = data;
            planes[c].dataEnd = data + planeLength;
            data += planeLength;
        }
        if (data > r.end())
            fail(LAMELO_ERR_IMAGE_DATA);
        break;
    }
    case 2:
    case 3:
        // One stream for all channels; where each later plane starts is
        // found when the stream is checked.
        for (Plane& p : planes) {
            p.dataOffset = r.pos();
            p.dataEnd = r.end();
        }
        break;
    default:
        fail(LAMELO_ERR_IMAGE_DATA);
    }

    for (Plane& p : planes) {
        p.compression = static_cast<Compression>(compression);
        p.width = h.width;
        p.height = h.height;
    }
    for (int c = 0; c < colorPlanes; ++c) {
        doc.mergedColor[static_cast<size_t>(c)] = planes[static_cast<size_t>(c)];
        doc.mergedColor[static_cast<size_t>(c)].present = true;
    }
    if (alphaChannel >= 0) {
        doc.mergedAlpha = planes[static_cast<size_t>(alphaChannel)];
        doc.mergedAlpha.present = true;
        doc.mergedAlphaChannel = alphaChannel;
    }
}

} // namespace lamelo
