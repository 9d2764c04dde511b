// The nine C exports over the decoder. One file is open at a time.
#include "psdreader/lamelo.h"

#include "psdreader/openfile.h"

#include <cstring>
#include <memory>

using lamelo::OpenFile;

namespace {

// The one open file; every export reads through it and treats null as nothing open.
std::unique_ptr<OpenFile> g_open;

// Buffer sizes are 16-bit quantities for the name functions.
size_t effectiveSize(int32_t size)
{
    // Negative sizes are reinterpreted as well: −1 counts as 65535 and 65536 counts as 0.
    return static_cast<size_t>(static_cast<uint32_t>(size) & 0xFFFFu);
}

const lamelo::Layer* layerAt(int32_t index)
{
    if (!g_open || index < 0 || size_t(index) >= g_open->doc.layers.size())
        return nullptr;
    return &g_open->doc.layers[size_t(index)];
}

int32_t copyText(const std::string& text, char* buffer, int32_t size)
{
    // The terminator needs room too: a 5-byte text needs a size of at least 6, and a text that
    // does not fit leaves the buffer untouched.
    if (!buffer || text.size() >= effectiveSize(size))
        return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 1;
}

bool lengthMatches(int32_t width, int32_t height, int32_t length)
{
    // A 64-bit product keeps large rectangles from overflowing; a 100 × 50 layer needs exactly
    // 20000.
    return length >= 0 && uint64_t(width) * uint64_t(height) * 4 == uint64_t(length);
}

} // namespace

extern "C" {

int32_t OpenPsd(const char* path)
{
    // The previous file is released first, so after any failure below nothing is open.
    g_open.reset();
    std::unique_ptr<lamelo::Source> source;
    int status = lamelo::FileSource::open(path, source);
    if (status != LAMELO_OK)
        return status;
    return lamelo::openSource(std::move(source), g_open);
}

int32_t GetPsdSize(int32_t* width, int32_t* height)
{
    if (!g_open || !width || !height)
        return 0;
    *width = g_open->doc.header.width;
    *height = g_open->doc.header.height;
    return 1;
}

int32_t GetPsdName(char* buffer, int32_t size)
{
    if (!g_open)
        return 0;
    return copyText(g_open->doc.caption, buffer, size);
}

int32_t GetPsdImage(unsigned char* buffer, int32_t length)
{
    if (!g_open || !buffer)
        return 0;
    const lamelo::Header& h = g_open->doc.header;
    // A merged image that could not be read whole is refused before the buffer is written.
    if (g_open->doc.mergedMissing || !lengthMatches(h.width, h.height, length))
        return 0;
    return lamelo::readMergedImage(*g_open, buffer) ? 1 : 0;
}

int32_t GetLayerCount(void)
{
    return g_open ? static_cast<int32_t>(g_open->doc.layers.size()) : 0;
}

int32_t GetLayerName(int32_t index, char* buffer, int32_t size)
{
    const lamelo::Layer* layer = layerAt(index);
    if (!layer)
        return 0;
    return copyText(layer->name, buffer, size);
}

int32_t GetLayerSize(int32_t index, int32_t* left, int32_t* top, int32_t* width, int32_t* height)
{
    const lamelo::Layer* layer = layerAt(index);
    if (!layer || !left || !top || !width || !height)
        return 0;
    // Placeholders keep their position but report 0 × 0.
    const bool empty = layer->placeholder;
    *left = layer->left;
    *top = layer->top;
    *width = empty ? 0 : layer->width;
    *height = empty ? 0 : layer->height;
    return 1;
}

int32_t GetLayerData(int32_t index, unsigned char* buffer, int32_t length)
{
    const lamelo::Layer* layer = layerAt(index);
    // Pixels are checked before length, so a layer without pixels returns 0 whatever the length.
    if (!layer || !buffer || !lamelo::layerHasPixels(g_open->doc, *layer))
        return 0;
    if (!lengthMatches(layer->width, layer->height, length))
        return 0;
    return lamelo::readLayerImage(*g_open, *layer, buffer) ? 1 : 0;
}

int32_t ClosePsd(void)
{
    // Resetting an empty pointer does nothing, so closing with nothing open also returns 1.
    g_open.reset();
    return 1;
}

int32_t HasPsdImage(void)
{
    return g_open && !g_open->doc.mergedMissing ? 1 : 0;
}

// GetLayerInfo hands out the enum values themselves, so the two lists must stay equal, and a
// mismatch stops the build.
static_assert(int(lamelo::LayerKind::Pixels) == LAMELO_LAYER_PIXELS && int(lamelo::LayerKind::Group) == LAMELO_LAYER_GROUP
                  && int(lamelo::LayerKind::GroupEnd) == LAMELO_LAYER_GROUP_END
                  && int(lamelo::LayerKind::Adjustment) == LAMELO_LAYER_ADJUSTMENT,
              "layer kinds of the interface");

int32_t GetLayerInfo(int32_t index, int32_t* kind, int32_t* visible, int32_t* opacity, int32_t* parent,
                     int32_t* pixels)
{
    const lamelo::Layer* layer = layerAt(index);
    if (!layer)
        return 0;
    if (kind)
        *kind = static_cast<int32_t>(layer->kind);
    if (visible)
        *visible = layer->hidden ? 0 : 1;
    // Two 0..255 opacities multiplied and scaled back with rounding: 255 and 128 give (32640 +
    // 127) / 255 = 128.
    if (opacity)
        *opacity = (layer->opacity * layer->fillOpacity + 127) / 255;
    if (parent)
        *parent = layer->parent;
    if (pixels)
        *pixels = lamelo::layerHasPixels(g_open->doc, *layer) ? 1 : 0;
    return 1;
}

} // extern "C"
