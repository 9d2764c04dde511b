#include "psdreader/loader.h"

#include "psdreader/colorprofile.h"
#include "psdreader/planedecoder.h"
#include "psdreader/sections.h"
#include "psdreader/status.h"

#include <exception>

namespace lamelo {

bool layerHasPixels(const Document& doc, const Layer& layer)
{
    if (layer.placeholder || layer.damaged || layer.width == 0 || layer.height == 0)
        return false;
    if (layer.drawnFill)
        return true;
    const int count = colorPlaneCount(doc.header.mode);
    for (int c = 0; c < count; ++c) {
        if (!layer.color[size_t(c)].present)
            return false;
    }
    return true;
}

namespace {

// Whether the plane holds what its rectangle needs.
bool planeIsSound(const Source& source, const Plane& plane, const Header& header)
{
    try {
        checkPlane(source, plane, header, LAMELO_ERR_LAYER_INFO, Check::Extents);
        return true;
    } catch (const Failure& f) {
        if (f.status == LAMELO_ERR_OUT_OF_MEMORY)
            throw;
        return false;
    }
}

// A layer whose planes do not fit its rectangle keeps its record but loses
// its pixels (a mask that does not fit only itself); damage inside the
// compressed rows of a layer shows when it is decoded, once, on demand.
void checkLayerPlanes(const Source& source, Document& doc)
{
    const Header& h = doc.header;
    const int count = colorPlaneCount(h.mode);
    for (Layer& layer : doc.layers) {
        if (!layerHasPixels(doc, layer))
            continue;
        if (layer.hasMask && !planeIsSound(source, layer.mask.plane, h))
            layer.hasMask = false;
        if (layer.drawnFill)
            continue;
        for (int c = 0; c < count && !layer.damaged; ++c)
            layer.damaged = !planeIsSound(source, layer.color[size_t(c)], h);
        if (!layer.damaged)
            layer.damaged = !planeIsSound(source, layer.alpha, h);
    }
}

// The merged image is decoded whole when the file opens, so that damage in
// it is known before anyone asks for it.
void checkMergedImage(const Source& source, Document& doc)
{
    std::vector<Plane*> planes;
    for (int c = 0; c < colorPlaneCount(doc.header.mode); ++c)
        planes.push_back(&doc.mergedColor[size_t(c)]);
    if (doc.mergedAlpha.present) {
        planes.resize(size_t(doc.mergedAlphaChannel), nullptr);
        planes.push_back(&doc.mergedAlpha);
    }
    checkMergedPlanes(source, planes, doc.header, LAMELO_ERR_IMAGE_DATA);
}

bool anyLayerHasPixels(const Document& doc)
{
    for (const Layer& layer : doc.layers) {
        if (layerHasPixels(doc, layer))
            return true;
    }
    return false;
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
        checkLayerPlanes(source, doc);
        doc.profile = ProfileTransform::forDocument(source, doc);
        // A merged image cut short or damaged costs only itself while a
        // layer still has pixels to hand out.
        try {
            readImageData(source, pos, doc);
            checkMergedImage(source, doc);
        } catch (const Failure& f) {
            if (f.status == LAMELO_ERR_OUT_OF_MEMORY || !anyLayerHasPixels(doc))
                throw;
            doc.mergedMissing = true;
            doc.mergedColor = {};
            doc.mergedAlpha = {};
        }
        return LAMELO_OK;
    } catch (const Failure& f) {
        return f.status;
    } catch (const std::exception&) { // allocation failures
        return LAMELO_ERR_OUT_OF_MEMORY;
    }
}

} // namespace lamelo
