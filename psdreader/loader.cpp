#include "psdreader/loader.h"

#include "psdreader/planedecoder.h"
#include "psdreader/sections.h"
#include "psdreader/status.h"

#include <exception>

namespace lamelo {

bool layerHasPixels(const Document& doc, const Layer& layer)
{
    if (layer.placeholder || layer.width == 0 || layer.height == 0)
        return false;
    const int count = colorPlaneCount(doc.header.mode);
    for (int c = 0; c < count; ++c) {
        if (!layer.color[size_t(c)].present)
            return false;
    }
    return true;
}

namespace {

void checkPlanes(const Source& source, const Document& doc)
{
    const Header& h = doc.header;
    const int count = colorPlaneCount(h.mode);
    for (const Layer& layer : doc.layers) {
        if (!layerHasPixels(doc, layer))
            continue;
        for (int c = 0; c < count; ++c)
            checkPlane(source, layer.color[size_t(c)], h, LAMELO_ERR_LAYER_INFO);
        checkPlane(source, layer.alpha, h, LAMELO_ERR_LAYER_INFO);
        if (layer.hasMask)
            checkPlane(source, layer.mask.plane, h, LAMELO_ERR_LAYER_INFO);
    }
    for (int c = 0; c < count; ++c)
        checkPlane(source, doc.mergedColor[size_t(c)], h, LAMELO_ERR_IMAGE_DATA);
    checkPlane(source, doc.mergedAlpha, h, LAMELO_ERR_IMAGE_DATA);
}

} // namespace

int loadDocument(const Source& source, Document& doc)
{
    try {
        if (source.size() == 0)
            return LAMELO_ERR_EMPTY_FILE;
        doc = Document{};
        doc.header = readHeader(source);
        uint64_t pos = 26;
        pos = readColorModeData(source, pos, doc);
        pos = readImageResources(source, pos, doc);
        pos = readLayerAndMaskInfo(source, pos, doc);
        readImageData(source, pos, doc);
        checkPlanes(source, doc);
        return LAMELO_OK;
    } catch (const Failure& f) {
        return f.status;
    } catch (const std::exception&) { // allocation failures
        return LAMELO_ERR_OUT_OF_MEMORY;
    }
}

} // namespace lamelo
