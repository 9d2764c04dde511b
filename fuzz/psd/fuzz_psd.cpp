// Opens the input as a PSD and reads the merged image and every layer, as
// the PSD import does.
#include "psdreader/openfile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {
// The import allocates these buffers itself; here they are kept small so the
// fuzzer's memory limit only trips on the decoder's own allocations.
constexpr uint64_t kMaxBuffer = 64u << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<lamelo::OpenFile> file;
    if (lamelo::openSource(std::make_unique<lamelo::MemorySource>(data, size), file) != 0)
        return 0;
    std::vector<uint8_t> pixels;
    const lamelo::Header& h = file->doc.header;
    const uint64_t merged = uint64_t(h.width) * uint64_t(h.height) * 4;
    if (merged <= kMaxBuffer) {
        pixels.resize(merged);
        lamelo::readMergedImage(*file, pixels.data());
    }
    for (const lamelo::Layer& layer : file->doc.layers) {
        const uint64_t bytes = uint64_t(layer.width) * uint64_t(layer.height) * 4;
        if (!lamelo::layerHasPixels(file->doc, layer) || bytes > kMaxBuffer)
            continue;
        pixels.resize(bytes);
        lamelo::readLayerImage(*file, layer, pixels.data());
    }
    return 0;
}
