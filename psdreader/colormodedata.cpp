/*
 * Reads the colour mode data section at pos and returns the position after it. For indexed
 * documents its length must equal the palette size exactly and its bytes fill doc.palette; for
 * other modes it is skipped.
 */
#include "psdreader/reader.h"
#include "psdreader/sections.h"
#include "psdreader/status.h"

namespace lamelo {

uint64_t readColorModeData(const Source& source, uint64_t pos, Document& doc)
{
    Reader r(source, pos, source.size(), LAMELO_ERR_COLOR_MODE_DATA);
    uint64_t length = r.u32();
    if (!r.has(length))
        fail(LAMELO_ERR_COLOR_MODE_DATA);
    if (doc.header.mode == ColorMode::Indexed) {
        if (length != doc.palette.size())
            fail(LAMELO_ERR_COLOR_MODE_DATA);
        r.bytes(doc.palette.data(), doc.palette.size());
    } else {
        // Duotone specifications and the like: not needed for the pixels.
        r.skip(length);
    }
    return r.pos();
}

} // namespace lamelo
