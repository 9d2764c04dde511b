#include "psdreader/reader.h"
#include "psdreader/sections.h"
#include "psdreader/status.h"
#include "psdreader/text.h"

namespace lamelo {

namespace {

constexpr uint16_t kCaptionResource = 1008;
constexpr uint16_t kAlphaNames = 1006;
constexpr uint16_t kUnicodeAlphaNames = 1045;
constexpr uint16_t kAlphaIdentifiers = 1053;
constexpr uint16_t kIccProfile = 1039;

bool isResourceSignature(uint32_t s)
{
    // "8BIM", and the signatures of older and third-party writers.
    return s == 0x3842494D || s == 0x4D655361 /* MeSa */ || s == 0x41674867 /* AgHg */
        || s == 0x50485554 /* PHUT */ || s == 0x44435352 /* DCSR */;
}

} // namespace

uint64_t readImageResources(const Source& source, uint64_t pos, Document& doc)
{
    Reader r(source, pos, source.size(), LAMELO_ERR_IMAGE_RESOURCES);
    uint64_t length = r.u32();
    if (!r.has(length))
        fail(LAMELO_ERR_IMAGE_RESOURCES);
    Reader block(source, r.pos(), r.pos() + length, LAMELO_ERR_IMAGE_RESOURCES);
    while (block.remaining() > 0) {
        if (!isResourceSignature(block.u32()))
            fail(LAMELO_ERR_IMAGE_RESOURCES);
        uint16_t id = block.u16();
        uint8_t nameLength = block.u8();
        // The name with its length byte is padded to an even size.
        block.skip(nameLength + ((nameLength + 1) & 1));
        uint64_t size = block.u32();
        if (!block.has(size))
            fail(LAMELO_ERR_IMAGE_RESOURCES);
        uint64_t next = block.pos() + size;
        if (id == kCaptionResource && size > 0) {
            uint8_t captionLength = block.u8();
            if (captionLength > size - 1)
                fail(LAMELO_ERR_IMAGE_RESOURCES);
            doc.caption = legacyToUtf8(block.take(captionLength), captionLength);
        } else if (id == kAlphaNames || id == kUnicodeAlphaNames) {
            doc.extraChannelsNamed = doc.extraChannelsNamed || size > 0;
        } else if (id == kAlphaIdentifiers) {
            // One 32-bit id per extra channel; 0 marks the transparency.
            for (uint64_t i = 0; i + 4 <= size; i += 4) {
                if (block.u32() == 0 && doc.transparencyExtra < 0)
                    doc.transparencyExtra = int32_t(i / 4);
            }
        } else if (id == kIccProfile && size > 0) {
            doc.iccProfileOffset = block.pos();
            doc.iccProfileSize = size;
        }
        block.seek(next);
        // Data is padded to an even size; the padding may be missing at the end.
        if ((size & 1) && block.remaining() > 0)
            block.skip(1);
    }
    return block.end();
}

} // namespace lamelo
