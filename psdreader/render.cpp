#include "psdreader/render.h"

#include "psdreader/colorconvert.h"
#include "psdreader/colorprofile.h"
#include "psdreader/fill.h"
#include "psdreader/planedecoder.h"
#include "psdreader/status.h"
#include "psdreader/vectormask.h"

#include <cstring>
#include <memory>
#include <vector>

namespace lamelo {

namespace {

// Rows of the user mask, followed along as the layer's rows go by.
class MaskRows {
public:
    MaskRows(const Source& source, const Document& doc, const Layer& layer)
        : mask_(layer.mask), header_(doc.header), layerLeft_(layer.left), layerTop_(layer.top),
          width_(size_t(layer.width)), row_(size_t(layer.width))
    {
        if (mask_.plane.present) {
            decoder_ = std::make_unique<PlaneDecoder>(source, mask_.plane, header_, LAMELO_ERR_LAYER_INFO);
            scratch_.resize(size_t(mask_.plane.width));
        }
    }

    // Mask values under layer row y, the default colour outside the mask.
    const uint8_t* row(int32_t y)
    {
        std::fill(row_.begin(), row_.end(), mask_.defaultColor);
        const int64_t my = int64_t(layerTop_) + y - mask_.top;
        if (!decoder_ || my < 0 || my >= mask_.plane.height)
            return row_.data();
        // Layer rows only go down, so the mask rows are read in order once.
        while (decoded_ <= my) {
            last_ = decoder_->nextRow();
            ++decoded_;
        }
        const uint8_t* m = toEightBit(last_, header_.depth, scratch_.size(), scratch_.data(), Samples::Coverage);
        // Columns where layer and mask overlap.
        const int64_t from = std::max<int64_t>(0, int64_t(mask_.left) - layerLeft_);
        const int64_t to = std::min<int64_t>(int64_t(width_),
                                             int64_t(mask_.left) + mask_.plane.width - layerLeft_);
        for (int64_t x = from; x < to; ++x)
            row_[size_t(x)] = m[x + layerLeft_ - mask_.left];
        return row_.data();
    }

private:
    const LayerMask& mask_;
    const Header& header_;
    int32_t layerLeft_;
    int32_t layerTop_;
    size_t width_;
    std::vector<uint8_t> row_;
    std::vector<uint8_t> scratch_;
    std::unique_ptr<PlaneDecoder> decoder_;
    int64_t decoded_ = 0;
    const uint8_t* last_ = nullptr;
};

// The masks multiply a row of the layer's own alpha (null: opaque); the
// result is in scratch, or a itself when there is no mask.
const uint8_t* maskedAlpha(const uint8_t* a, MaskRows* mask, VectorCoverage* vector, int32_t y, size_t w,
                           uint8_t* scratch)
{
    for (const uint8_t* m : {mask ? mask->row(y) : nullptr, vector ? vector->row(y) : nullptr}) {
        if (!m)
            continue;
        for (size_t x = 0; x < w; ++x) {
            const unsigned t = unsigned(a ? a[x] : 255) * m[x] + 128;
            scratch[x] = static_cast<uint8_t>((t + (t >> 8)) >> 8);
        }
        a = scratch;
    }
    return a;
}

struct PlaneSet {
    const std::array<Plane, kMaxColorPlanes>& color;
    const Plane& alpha;
    int32_t width;
    int32_t height;
};

void renderPlanes(const Source& source, const Document& doc, const PlaneSet& set, MaskRows* mask,
                  VectorCoverage* vector, bool unmatte, int status, uint8_t* out)
{
    const Header& h = doc.header;
    const int count = colorPlaneCount(h.mode);
    const auto w = size_t(set.width);
    std::vector<std::unique_ptr<PlaneDecoder>> decoders;
    for (int c = 0; c < count; ++c)
        decoders.push_back(std::make_unique<PlaneDecoder>(source, set.color[size_t(c)], h, status));
    std::unique_ptr<PlaneDecoder> alpha;
    if (set.alpha.present)
        alpha = std::make_unique<PlaneDecoder>(source, set.alpha, h, status);
    // Indices are no colours, and Lab's white is no top value in every
    // plane; float documents keep the matte (there is no top value either).
    unmatte = unmatte && alpha && h.mode != ColorMode::Indexed && h.mode != ColorMode::Lab
        && (h.depth == 8 || h.depth == 16);

    // 8-bit rows for other depths, and copies of rows that get changed;
    // other rows are used where the decoder left them.
    const auto rowBytes = static_cast<size_t>(planeRowBytes(set.width, h.depth));
    std::vector<uint8_t> eight(h.depth != 8 ? w * (kMaxColorPlanes + 1) : 0);
    std::vector<uint8_t> unmatted(unmatte ? rowBytes * kMaxColorPlanes : 0);
    std::vector<uint8_t> alphaRow(mask || vector ? w : 0);
    auto eightBitRow = [&](size_t plane) { return eight.empty() ? nullptr : eight.data() + plane * w; };
    const uint8_t* rows[kMaxColorPlanes] = {};
    const uint8_t* stored[kMaxColorPlanes] = {};
    for (int32_t y = 0; y < set.height; ++y) {
        const uint8_t* alphaStored = alpha ? alpha->nextRow() : nullptr;
        const uint8_t* a = nullptr;
        if (alphaStored)
            a = toEightBit(alphaStored, h.depth, w, eightBitRow(kMaxColorPlanes), Samples::Coverage);
        for (int c = 0; c < count; ++c) {
            stored[c] = decoders[size_t(c)]->nextRow();
            if (unmatte) {
                uint8_t* copy = unmatted.data() + size_t(c) * rowBytes;
                std::memcpy(copy, stored[c], rowBytes);
                removeWhiteMatte(copy, alphaStored, h.depth, w);
                stored[c] = copy;
            }
            if (h.mode != ColorMode::Lab)
                rows[c] = toEightBit(stored[c], h.depth, w, eightBitRow(size_t(c)));
        }
        a = maskedAlpha(a, mask, vector, y, w, alphaRow.data());
        uint8_t* line = out + size_t(y) * w * 4;
        if (h.mode == ColorMode::Lab)
            convertLabRow(stored, h.depth, a, w, line);
        else
            convertRow(h.mode, rows, a, doc.palette.data(), w, line);
        if (doc.profile)
            doc.profile->convert(rows, w, line);
    }
}

// A fill the file stores no pixels for, drawn from its settings.
void renderFill(const Layer& layer, MaskRows* mask, VectorCoverage* vector, uint8_t* out)
{
    const auto w = size_t(layer.width);
    std::vector<uint8_t> alpha(w);
    for (int32_t y = 0; y < layer.height; ++y) {
        uint8_t* line = out + size_t(y) * w * 4;
        fillRow(layer.fill, layer.width, layer.height, y, line);
        for (size_t x = 0; x < w; ++x)
            alpha[x] = line[4 * x + 3];
        const uint8_t* a = maskedAlpha(alpha.data(), mask, vector, y, w, alpha.data());
        for (size_t x = 0; x < w; ++x)
            line[4 * x + 3] = a[x];
    }
}

} // namespace

void renderLayer(const Source& source, const Document& doc, const Layer& layer, uint8_t* out)
{
    std::unique_ptr<MaskRows> mask;
    if (layer.hasMask)
        mask = std::make_unique<MaskRows>(source, doc, layer);
    // Photoshop stores a shape or fill layer's pixels already cut to its
    // outline; other layers' pixels are stored whole and the outline hides
    // what lies outside it, as it clips a fill drawn here.
    std::unique_ptr<VectorCoverage> vector;
    if (layer.hasVectorMask && (!layer.filled || layer.drawnFill))
        vector = std::make_unique<VectorCoverage>(layer.vector, layer.left, layer.top, layer.width);
    if (layer.drawnFill) {
        renderFill(layer, mask.get(), vector.get(), out);
        return;
    }
    renderPlanes(source, doc, {layer.color, layer.alpha, layer.width, layer.height}, mask.get(), vector.get(),
                 false, LAMELO_ERR_LAYER_INFO, out);
}

void renderMerged(const Source& source, const Document& doc, uint8_t* out)
{
    renderPlanes(source, doc, {doc.mergedColor, doc.mergedAlpha, doc.header.width, doc.header.height},
                 nullptr, nullptr, true, LAMELO_ERR_IMAGE_DATA, out);
}

} // namespace lamelo
