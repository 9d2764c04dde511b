#include "psdreader/reader.h"
#include "psdreader/sections.h"
#include "psdreader/status.h"

namespace lamelo {

void readImageData(const Source& source, uint64_t pos, Document& doc)
{
    const Header& h = doc.header;
    Reader r(source, pos, source.size(), LAMELO_ERR_IMAGE_DATA);
    const uint16_t compression = r.u16();
    const int colorPlanes = colorPlaneCount(h.mode);
    const bool alpha = doc.mergedHasAlpha && h.channels > colorPlanes;
    const uint64_t rowBytes = planeRowBytes(h.width, h.depth);
    const uint64_t planeBytes = rowBytes * uint64_t(h.height);
    const uint64_t channels = h.channels;

    // The planes of every channel follow each other; the counts of an RLE
    // image come first, for all channels.
    std::array<Plane, kMaxColorPlanes + 1> planes{};
    switch (compression) {
    case 0:
        if (channels * planeBytes > r.remaining())
            fail(LAMELO_ERR_IMAGE_DATA);
        for (uint64_t c = 0; c < planes.size(); ++c) {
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
        for (uint64_t c = 0; c < channels; ++c) {
            uint64_t planeLength = 0;
            for (int32_t y = 0; y < h.height; ++y)
                planeLength += h.large ? r.u32() : r.u16();
            if (c < planes.size()) {
                planes[c].countsOffset = tableStart + c * uint64_t(h.height) * countSize;
                planes[c].dataOffset = data;
                planes[c].dataEnd = data + planeLength;
            }
            data += planeLength;
        }
        if (data > r.end())
            fail(LAMELO_ERR_IMAGE_DATA);
        break;
    }
    case 2:
    case 3:
        for (uint64_t c = 0; c < planes.size(); ++c) {
            planes[c].dataOffset = r.pos();
            planes[c].dataEnd = r.end();
            planes[c].skipBytes = c * planeBytes;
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
    if (alpha) {
        doc.mergedAlpha = planes[static_cast<size_t>(colorPlanes)];
        doc.mergedAlpha.present = true;
    }
}

} // namespace lamelo
